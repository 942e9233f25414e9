// The Windows machine: the platform that ruleport.exe runs on.
//
// Windows is DOS's successor in the terms that matter here: drive letters,
// '\' paths, names found whatever their case, COMSPEC, LPT1 and the DOS
// error numbers (Windows errors 1 to 88 are DOS's extended errors). They are
// used as they are, not emulated.
#pragma once

#include <windows.h>

#include <optional>
#include <string_view>

#include "platform/platform.h"

namespace rp {

// Pieces of the Windows machine, each made on its first call.
Files& windowsFiles();
Console& windowsConsole();
Display& windowsDisplay();
Keyboard& windowsKeyboard();
Printer& windowsPrinter();
Host& windowsHost();
// Runs program (a DOS name, as named; nothing for ruleport-shell.exe beside
// the executable) as "<name>" /C command and waits for it.
Status windowsExecute(std::optional<std::string_view> program, std::string_view command, int* exitStatus);

// Holds the current directory for this process until it ends
// (Host::holdCurrentDirectory()).
Status windowsHoldCurrentDirectory();

// The system's error of a failed call (GetLastError()) in the system's
// terms: Windows errors 1 to 88 are DOS errors as they stand, 19 to 31 the
// critical errors (write-protected 19 ... general failure 31); the few
// later ones that a DOS user knows by another number get it; any other
// is the critical error "general failure".
Status statusFromWindowsError(DWORD error);

// The console, as the display, the keyboard, the console output and the
// host share it.
namespace console {
// Standard output is a pipe (GetFileType), whose other end may be a program
// that reads the console itself (a pager): the display and the keyboard
// then leave the console alone (windows_console.cc).
bool outputIsPipe();
// Sends what direct console output has collected (windows_console.cc).
void flushOutput();
// Shows what the display has collected before console output writes to
// the console (windows_display.cc).
void settleDisplay();
// The end: the display's collected output shown, the cursor visible where
// the output left it (windows_display.cc).
void finishDisplay();
// Puts back the console's output mode and cursor, and its input mode, as
// they were found; safe to call from any thread and from an exception
// handler (windows_display.cc, windows_keyboard.cc).
void restoreDisplay();
void restoreKeyboard();
// Before the process ends: waits (at most a second) until the thread that
// brought the last Ctrl+C or Ctrl+Break event has gone. Under wine a
// process that ends while that thread is still leaving is killed, and its
// exit status lost (windows_keyboard.cc).
void awaitControlEvents();
// The console window changed its size: the display draws its cells again
// (windows_display.cc).
void redrawDisplay();
}  // namespace console

}  // namespace rp
