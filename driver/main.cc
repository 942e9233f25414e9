// The ruleport executable: the host's --help and --version, else the host's
// machine, the start, the run.
#include <cstdlib>
#include <exception>
#include <string_view>

#include "driver/host_options.h"
#include "driver/run.h"
#include "driver/start.h"
#include "platform/host_machine.h"
#include "system/fatal.h"
#include "system/messages.h"
#include "textio/text_io.h"

namespace {

rp::TextIo* gProcess = nullptr;  // once the machine and the process are made
std::terminate_handler gStandardTerminate = nullptr;

// Until the run begins, the only way to std::terminate() is a resource
// that the machine or the start could not get: memory (for an object, or
// even for the exception that says so), a thread, a descriptor. That is the
// start failure 9802h, shown the way a start failure is and with the
// terminal as it was found; where the process itself could not be made, or
// its end needs memory that is not there, the message is written directly.
[[noreturn]] void startFailedForWantOfResources() {
  static bool ending = false;
  if (gProcess != nullptr && !ending) {
    ending = true;
    rp::raiseFatal(*gProcess, rp::message::kNoTextStoreRoom);
  }
  char text[80];
  size_t n = 0;
  for (std::string_view piece : {std::string_view("\r\n"), rp::messageOfCode(rp::message::kNoTextStoreRoom),
                                 std::string_view("\r\n")}) {
    n += piece.copy(text + n, sizeof text - n);
  }
  rp::endWithoutMemory(std::string_view(text, n), rp::kExitFailure);
}

}  // namespace

int main(int argc, char** argv) {
  // From the first allocation on: the C++ runtime may have found no memory
  // for its own reserve of exceptions, and a bad_alloc then terminates.
  gStandardTerminate = std::set_terminate(startFailedForWantOfResources);
  // Before any piece of the machine is made: nothing on the terminal changes.
  if (std::optional<std::string> text = rp::hostOptionText(rp::hostArguments(argc, argv), rp::hostHelp())) {
    return rp::writeHostOptionText(*text);
  }
  static rp::TextIo process(rp::hostMachine(argc, argv));
  gProcess = &process;
  rp::startRun(process);
  std::set_terminate(gStandardTerminate);
  rp::runProgram(process);
}
