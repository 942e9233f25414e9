#include "system/fault_handlers.h"

#include "system/fatal.h"
#include "system/fatal_code.h"
#include "system/low_level_failure.h"
#include "system/messages.h"
#include "system/process.h"

namespace rp {
namespace {

// The process whose handlers are in place. A fault handler gets no context
// of its own, so this is the program's one global.
Process* gFaultingProcess = nullptr;

void onFault(Fault fault) {
  Process& p = *gFaultingProcess;
  if (fault == Fault::kDivideError) raiseFatal(p, error::kDivisionByZero);
  failLowLevel(p, message::kStackOverflow);
}

}  // namespace

void takeOverFaults(Process& p) {
  gFaultingProcess = &p;
  p.machine.host.takeOverFaults(onFault);
  p.end.faultsTaken = true;
}

void putBackFaults(Process& p) {
  if (!p.end.faultsTaken) return;
  p.machine.host.putBackFaults();
  p.end.faultsTaken = false;
}

}  // namespace rp
