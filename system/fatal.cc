// Placeholder until this piece is written.
#include "system/fatal.h"
#include "system/process.h"
#include <cstdlib>

namespace rp {
void raiseFatal(Process& p, FatalCode code) {
  p.end.lastError = code;
  p.platform.host.exitProcess(1);
}
void stopRun(Process& p) { raiseFatal(p, 0x9006); }
void breakRun(Process& p) { p.platform.host.exitProcess(1); }
void endProcess(Process& p) { p.platform.host.exitProcess(p.end.lastError == 0 ? 0 : 1); }
}  // namespace rp
