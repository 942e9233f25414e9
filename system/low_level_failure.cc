/*
 * Joins two message records into one console text and sends it, then ends the process.
 */
#include "system/low_level_failure.h"

#include "system/console_text.h"
#include "system/fatal.h"
#include "system/messages.h"
#include "system/process.h"

namespace rp {

void writeLowLevelText(Process& p, uint16_t record) {
  ConsoleText text;
  text << messageOfCode(message::kRuntimeError) << messageOfCode(record);
  text.send(p);
}

void failLowLevel(Process& p, uint16_t record) {
  writeLowLevelText(p, record);
  // Set before the end runs, because putBackCursor() reads it to decide whether to move the
  // cursor.
  p.end.lowLevelFailure = true;
  endProcess(p);
}

}  // namespace rp
