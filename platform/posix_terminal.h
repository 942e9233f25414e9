// The controlling terminal, as the POSIX display, console, keyboard and host
// share it.
//
// The terminal is changed in three ways while the program runs: the keyboard
// puts it in raw mode, and the display sets a scrolling region and hides the
// cursor. Each change is noted here before it is sent, so that restore() can
// undo all of them from anywhere, a signal handler included, and resume() can
// set them up again after a stop.
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace rp {

// The terminal's pieces of the POSIX machine, each made on its first call.
Console& posixConsole();
Display& posixDisplay();
Keyboard& posixKeyboard();
// argc and argv are those of main(); the first call's count.
Host& posixHost(int argc, char** argv);

}  // namespace rp

namespace rp::terminal {

// The controlling terminal /dev/tty, opened on the first call (read and
// write, O_NOCTTY, O_CLOEXEC); -1 when the process has none, and when
// standard output is a pipe or a socket: another program of the pipeline
// (a pager) may own the terminal, so the program leaves it alone (no
// display, no terminal mode, no key reader; the terminal's own Ctrl+C is
// the break, through SIGINT).
int fd();

// Writes all of bytes to fd, again after EINTR and short writes, and after
// EAGAIN once fd takes more (posix_wait.h; a descriptor inherited
// non-blocking); any other error ends the write silently. To a pipe, a FIFO
// or a socket it waits for room before each piece of at most PIPE_BUF
// bytes, so that it never waits inside write(2): once a signal has asked
// the process to end, it waits at most kEndGraceMs from then on and drops
// what the reader has not taken by that time (a reader that never reads
// cannot keep the run from ending and closing its files).
// Async-signal-safe.
void writeAll(int fd, std::string_view bytes);
constexpr int kEndGraceMs = 5000;

// Raw mode: the terminal's original mode with IXON, ICRNL, INLCR, IGNCR,
// BRKINT, ISTRIP, ICANON, ECHO, ISIG and IEXTEN cleared, one byte per read.
// OPOST is kept, so that a "\n" written by anyone still starts a line. The
// original mode is copied on the first call and is what leaveRawMode() and
// restore() put back, whatever happened in between. Returns false (and
// changes nothing) when there is no terminal, its mode cannot be read, or
// the process is not in the terminal's foreground process group.
bool enterRawMode();
void leaveRawMode();
// Discards what the terminal's input holds: keys typed and not yet read.
void dropInput();

// Notes of what the display has sent (or is about to send).
// top == 0: no scrolling region.
void noteRegion(int top, int bottom);
void noteCursorHidden(bool hidden);

// Puts the terminal back as it was found: the original mode, no scrolling
// region (the cursor stays where it is), normal attributes, the cursor
// visible. The notes stay, for resume(). Async-signal-safe.
void restore();
// Sets up again what restore() undid and, when the program held the
// terminal, asks the display to redraw. Async-signal-safe.
void resume();
// True once after each resume(): the picture on the terminal is no longer
// the display's.
bool takeRedrawRequest();

// The order of the console's and the display's output on the terminal: each
// calls the other's function before it collects anything.
// Sends what the console has collected (posix_console.cc).
void flushConsole();
// Sends what the display has collected, with the terminal's cursor at the
// cursor data, and forgets where the cursor is: the console writes next
// (posix_display.cc).
void settleDisplay();
// The end: sends what the display has collected and leaves the terminal
// with no scrolling region and the cursor visible at the cursor data
// (posix_display.cc).
void finishDisplay();

}  // namespace rp::terminal
