// The ruleport executable: the POSIX machine, the start, the run.
#include "driver/run.h"
#include "driver/start.h"
#include "platform/posix_machine.h"
#include "textio/text_io.h"

int main(int argc, char** argv) {
  static rp::TextIo process(rp::posixMachine(argc, argv));
  rp::startRun(process);
  rp::runProgram(process);
}
