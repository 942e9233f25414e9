#include <signal.h>
#include <unistd.h>

#include <exception>
#include <string_view>

#include "platform/cp437.h"
#include "shell/invocation.h"
#include "shell/messages.h"
#include "shell/posix_temp_file.h"

namespace rp::shell {
namespace {

bool isSwitchC(std::string_view arg) { return arg == "/C" || arg == "/c"; }

// The only way to std::terminate() is memory (or a thread) that could not
// be had. The copy's temporary file goes, one line says why, and the
// command has failed; nothing here asks for memory.
[[noreturn]] void endForWantOfMemory() {
  removePendingTemp();
  std::string_view text = message::kNoMemory;
  char line[kMaxGlyphBytes * 64 + 2];
  size_t n = text.size();
  if (isatty(STDOUT_FILENO) == 1) {
    n = static_cast<size_t>(cp437ToUtf8(text, line) - line);
  } else {
    text.copy(line, text.size());
  }
  line[n++] = '\r';
  line[n++] = '\n';
  [[maybe_unused]] const ssize_t ignored = write(STDOUT_FILENO, line, n);
  _exit(1);
}

}  // namespace

bool takeCommandLine(int argc, char** argv, std::string* commandLine) {
  if (argc != 3 || !isSwitchC(argv[1])) {
    const std::string usage = std::string(message::kUsage) + "\n";
    [[maybe_unused]] const ssize_t ignored = write(STDERR_FILENO, usage.data(), usage.size());
    return false;
  }
  // A reader that went away must not turn a finished copy into a failure.
  signal(SIGPIPE, SIG_IGN);
  std::set_terminate(endForWantOfMemory);
  commandLine->assign(argv[2]);
  return true;
}

}  // namespace rp::shell
