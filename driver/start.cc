// The start of the run. Each piece that the end must put back is taken over
// through system/taken_over.h, which notes it as it happens, so that a
// failure at any point puts back exactly what has been taken so far.
#include "driver/start.h"

#include "system/fatal.h"
#include "system/fatal_code.h"
#include "system/fault_handlers.h"
#include "system/keyboard_check.h"
#include "system/low_level_failure.h"
#include "system/messages.h"
#include "system/taken_over.h"
#include "textio/screen_writer.h"
#include "textio/text_io.h"

namespace rp {
namespace {

bool atLeast(DosVersion version, uint8_t major, uint8_t minor) {
  return version.major > major || (version.major == major && version.minor >= minor);
}

// A console handle is a character device with its console-input or
// console-output bit set; a disk file or any other device is not.
bool isConsole(Files& files, Handle handle) {
  DeviceInfo info;
  Status status = files.deviceInfo(handle, &info);
  return status.ok() && info.characterDevice && (info.consoleInput || info.consoleOutput);
}

}  // namespace

void startRun(TextIo& p) {
  Host& host = p.machine.host;
  p.step = Step::kStart;

  const DosVersion version = host.version();
  // Too old a system for any of what follows: nothing shown, nothing taken.
  if (!atLeast(version, 2, 0)) host.exitProcess(kExitFailure);

  const Host::Memory memory = host.memory();
  if (!memory.stackFits) {
    writeLowLevelText(p, message::kStackOverflow);
    host.exitProcess(kExitLowLevel);
  }
  if (!atLeast(version, 2, 10)) raiseFatal(p, message::kVersionTooOld);

  armFaultHandlers(p);
  readScreenState(p);
  takeOverCursor(p);

  if (!memory.textStoreRoom) raiseFatal(p, message::kNoTextStoreRoom);
  if (!memory.dynamicMemory) raiseFatal(p, message::kMemoryBlocksBroken);

  // Standard output first, then standard input.
  const bool outputIsConsole = isConsole(p.machine.files, kStandardOutput);
  p.end.interactive = outputIsConsole && isConsole(p.machine.files, kStandardInput);

  armKeyboardWatch(p);

  if (!memory.stackReserve) raiseFatal(p, message::kOutOfStack);

  // One run per directory: a second one would write the same files. It
  // ends here, before anything of the run is done, as on a file held by
  // another process.
  const Status hold = host.holdCurrentDirectory();
  if (hold.error == dos::kNotEnoughMemory) raiseFatal(p, message::kNoTextStoreRoom);
  if (!hold.ok()) raiseFatal(p, error::kPermissionDenied);
}

}  // namespace rp
