#include "system/fault_handlers.h"

#include "system/fatal.h"
#include "system/fatal_code.h"
#include "system/low_level_failure.h"
#include "system/messages.h"
#include "system/process.h"
#include "system/taken_over.h"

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

void armFaultHandlers(Process& p) {
  gFaultingProcess = &p;
  takeOverFaults(p, onFault);
}

}  // namespace rp
