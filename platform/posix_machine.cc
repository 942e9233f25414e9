// The POSIX machine: one of each piece, made on the first call.
#include "platform/posix_machine.h"

#include "platform/host_machine.h"
#include "platform/posix_terminal.h"

namespace rp {
Platform posixMachine(int argc, char** argv) {
  Host& host = posixHost(argc, argv);
  return Platform{posixFiles(), posixConsole(), posixDisplay(), posixKeyboard(),
                  posixPrinter(), host};
}

Platform hostMachine(int argc, char** argv) { return posixMachine(argc, argv); }
}  // namespace rp
