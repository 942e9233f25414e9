#include <signal.h>
#include <unistd.h>

#include <string_view>

#include "shell/invocation.h"
#include "shell/messages.h"

namespace rp::shell {
namespace {

bool isSwitchC(std::string_view arg) { return arg == "/C" || arg == "/c"; }

}  // namespace

bool takeCommandLine(int argc, char** argv, std::string* commandLine) {
  if (argc != 3 || !isSwitchC(argv[1])) {
    const std::string usage = std::string(message::kUsage) + "\n";
    [[maybe_unused]] const ssize_t ignored = write(STDERR_FILENO, usage.data(), usage.size());
    return false;
  }
  // A reader that went away must not turn a finished copy into a failure.
  signal(SIGPIPE, SIG_IGN);
  commandLine->assign(argv[2]);
  return true;
}

}  // namespace rp::shell
