// The POSIX machine: one of each piece, made on the first call.
#include "platform/posix_machine.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/cp437.h"
#include "platform/host_machine.h"
#include "platform/posix_inherited_signals.h"
#include "platform/posix_terminal.h"

namespace rp {
namespace {

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null, so
// that no file opened later (the terminal, a working copy) takes the place
// of a standard stream and is read or written as one.
void openClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int opened;
    do {
      opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    } while (opened < 0 && errno == EINTR);
    // The lowest free descriptor is fd itself; anything else is moved there.
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

}  // namespace

Machine posixMachine(int argc, char** argv) {
  inherited_signals::note();
  openClosedStandardDescriptors();
  noteStartName(argc > 0 ? argv[0] : nullptr);
  Host& host = posixHost(argc, argv);
  return Machine{posixFiles(), posixConsole(), posixDisplay(), posixKeyboard(),
                  posixPrinter(), host};
}

Machine hostMachine(int argc, char** argv) { return posixMachine(argc, argv); }

HostHelp hostHelp() { return HostHelp{"$LPT1, else /dev/lp0", "man ruleport"}; }

void endWithoutMemory(std::string_view text, int status) {
  terminal::restore();
  if (isatty(STDOUT_FILENO) == 1) {
    char glyphs[kMaxGlyphBytes * 64];
    while (!text.empty()) {
      std::string_view piece = text.substr(0, 64);
      text.remove_prefix(piece.size());
      char* end = cp437ToUtf8KeepingControls(piece, glyphs);
      terminal::writeAll(STDOUT_FILENO, std::string_view(glyphs, static_cast<size_t>(end - glyphs)));
    }
  } else {
    terminal::writeAll(STDOUT_FILENO, text);
  }
  _exit(status);
}

std::vector<std::string> hostArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
}
}  // namespace rp
