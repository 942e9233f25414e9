// Fatal messages and the end sequence that every end goes through.
//
// A failure raised while endProcess() closes the files comes back here
// through raiseFatal(): its message is written and the end begins again.
// The file that failed has been released before the failure was raised, so
// each file is closed at most once and the nesting ends after the last one.
#include "system/fatal.h"

#include "system/console_text.h"
#include "system/continue_prompt.h"
#include "system/messages.h"
#include "system/process.h"
#include "system/step_address.h"
#include "system/taken_over.h"

namespace rp {
namespace {

constexpr FatalCode kFirstStartFailure = message::kVersionTooOld;  // no location text, no prompt
constexpr FatalCode kInterrupted = message::kInterrupted;

// " in Zeile Keine Zeilennummer in Modul RULEPORT an Adresse SSSS:OOOO"
void appendLocation(ConsoleText& out, const StepAddress& address) {
  out << messageOfCode(message::kIn) << messageOfCode(message::kLine)
      << messageOfCode(message::kNoLineNumber) << messageOfCode(message::kModule)
      << "RULEPORT" << messageOfCode(message::kAtAddress) << address.text();
}

bool wantsPrompt(const EndState& end) {
  return end.lastError != 0 && end.lastError < kFirstStartFailure && !end.lowLevelFailure &&
         end.interactive;
}

int exitStatus(const EndState& end) {
  if (end.lowLevelFailure) return kExitLowLevel;
  return end.lastError == 0 ? kExitNormal : kExitFailure;
}

}  // namespace

void raiseFatal(Process& p, FatalCode code) {
  const StepAddress address = stepAddress(p.step);
  p.end.lastError = code;

  ConsoleText out;
  out << kConsoleLineEnd << messageOfCode(code);
  if (code < kFirstStartFailure) appendLocation(out, address);
  out << kConsoleLineEnd;
  out.send(p);
  endProcess(p);
}

void stopRun(Process& p) {
  writeConsoleText(p, kConsoleLineEnd);
  raiseFatal(p, message::kStop);
}

void breakRun(Process& p) {
  p.machine.keyboard.clearBuffer();
  p.end.lastError = kInterrupted;
  writeConsoleText(p, messageOfCode(message::kInterrupted));
  endProcess(p);
}

void endProcess(Process& p) {
  if (p.closeFiles != nullptr) p.closeFiles(p);
  if (wantsPrompt(p.end)) showContinuePrompt(p);
  putBackAll(p);
  p.machine.host.exitProcess(exitStatus(p.end));
}

}  // namespace rp
