// The ruleport executable: the POSIX machine, the start, the run.
#include "driver/run.h"
#include "platform/posix_machine.h"
#include "system/process.h"
#include "system/start.h"

int main(int argc, char** argv) {
  static rp::Process process(rp::posixMachine(argc, argv));
  rp::startRun(process);
  rp::runProgram(process);
}
