// The error numbers of failed system calls on files and on the printer.
#pragma once

#include "platform/dos.h"
#include "system/fatal_code.h"

namespace rp {

// The error number of a critical error. characterDevice: the error was
// reported for a character device (the printer) rather than a disk file.
FatalCode criticalErrorNumber(CriticalError error, bool characterDevice);

}  // namespace rp
