// The ruleport executable: the host's --help and --version, else the host's
// machine, the start, the run.
#include "driver/host_options.h"
#include "driver/run.h"
#include "driver/start.h"
#include "platform/host_machine.h"
#include "textio/text_io.h"

int main(int argc, char** argv) {
  // Before any piece of the machine is made: nothing on the terminal changes.
  if (std::optional<std::string> text = rp::hostOptionText(argc, argv, rp::hostHelp())) {
    return rp::writeHostOptionText(*text);
  }
  static rp::TextIo process(rp::hostMachine(argc, argv));
  rp::startRun(process);
  rp::runProgram(process);
}
