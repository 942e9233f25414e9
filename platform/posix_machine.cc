// The POSIX machine: one of each piece, made on the first call.
#include "platform/posix_machine.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host_machine.h"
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
  openClosedStandardDescriptors();
  Host& host = posixHost(argc, argv);
  return Machine{posixFiles(), posixConsole(), posixDisplay(), posixKeyboard(),
                  posixPrinter(), host};
}

Machine hostMachine(int argc, char** argv) { return posixMachine(argc, argv); }

HostHelp hostHelp() { return HostHelp{"$LPT1, else /dev/lp0", "man ruleport"}; }
}  // namespace rp
