// ruleport-shell: the system's command interpreter, run as
// "ruleport-shell /C COMMANDLINE".
#include <signal.h>
#include <unistd.h>

#include <string_view>

#include "shell/interpreter.h"
#include "shell/messages.h"

namespace {

bool isSwitchC(std::string_view arg) { return arg == "/C" || arg == "/c"; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || !isSwitchC(argv[1])) {
    const std::string_view usage = rp::shell::message::kUsage;
    [[maybe_unused]] const ssize_t ignored = write(STDERR_FILENO, usage.data(), usage.size());
    [[maybe_unused]] const ssize_t ignored2 = write(STDERR_FILENO, "\n", 1);
    return 1;
  }
  // A reader that went away must not turn a finished copy into a failure.
  signal(SIGPIPE, SIG_IGN);
  return rp::shell::runCommand(argv[2]);
}
