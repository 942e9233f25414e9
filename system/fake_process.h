// A process over the in-memory machine, for unit tests: FakeOf<Process> for
// the layer of the fatal end, FakeOf<TextIo> for text I/O and above.
#pragma once

#include <functional>
#include <optional>

#include "platform/fake_machine.h"
#include "system/process.h"

namespace rp {

template <typename State>
struct FakeOf {
  FakeMachine machine;
  State process{machine.platform()};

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
