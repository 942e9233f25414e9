// A Process over the in-memory machine, for unit tests.
#pragma once

#include <functional>
#include <optional>

#include "platform/fake_machine.h"
#include "system/process.h"

namespace rp {

struct FakeProcess {
  FakeMachine machine;
  Process process{machine.platform()};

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
};

}  // namespace rp
