// The ruleport executable: the host's --help and --version, else the POSIX
// machine, the start, the run.
#include "driver/host_options.h"
#include "driver/run.h"
#include "driver/start.h"
#include "platform/posix_machine.h"
#include "textio/text_io.h"

int main(int argc, char** argv) {
  // Before any piece of the machine is made: nothing on the terminal changes.
  if (std::optional<std::string> text = rp::hostOptionText(argc, argv)) {
    return rp::writeHostOptionText(*text);
  }
  static rp::TextIo process(rp::posixMachine(argc, argv));
  rp::startRun(process);
  rp::runProgram(process);
}
