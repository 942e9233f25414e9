// A process over the in-memory machine, for unit tests: FakeOf<Process> for
// the layer of the fatal end, FakeOf<TextIo> for text I/O and above.
#pragma once

#include <functional>
#include <optional>

#include "platform/fake_machine.h"
#include "system/process.h"

namespace rp {

// Makes the state of the fatal end what a new Process has.
inline void resetState(Process& p) {
  p.end = EndState();
  p.step = Step::kStart;
  p.watch.requests.store(0);
  p.watch.pauseInProgress.store(false);
  p.watch.echoOn = false;
}

template <typename State>
struct FakeOf {
  FakeMachine machine;
  State process{machine.machine()};

  // Makes machine and process what new ones are, keeping the memory they
  // hold: a fuzz target runs each input on the same one, and the text
  // store's half megabyte costs more to get than most inputs take to run.
  void reset() {
    // Copied from a fresh machine, so that the containers keep their room.
    static const FakeMachine fresh;
    machine.files = fresh.files;
    machine.console = fresh.console;
    machine.display = fresh.display;
    machine.keyboard = fresh.keyboard;
    machine.printer = fresh.printer;
    machine.host = fresh.host;
    resetState(process);
  }

  // Runs body; returns the exit status when the process ended inside it,
  // nothing when body returned.
  std::optional<int> run(const std::function<void()>& body) {
    try {
      body();
    } catch (const ProcessExit& exit) {
      return exit.status;
    }
    return std::nullopt;
  }

  // Like run(), and calls look() once: when the process first writes to the
  // console, which is where a fatal message begins, before the end of the
  // process closes the files; or after body when nothing was written.
  std::optional<int> runAndLook(const std::function<void()>& body,
                                const std::function<void()>& look) {
    bool looked = false;
    machine.console.beforeWrite = [&] {
      if (!looked) {
        looked = true;
        look();
      }
    };
    std::optional<int> status = run(body);
    machine.console.beforeWrite = nullptr;
    if (!looked) look();
    return status;
  }
};

using FakeProcess = FakeOf<Process>;

}  // namespace rp
