// What the program needs of the machine, as a handful of small interfaces.
//
// Each host has one side that implements them: POSIX (platform/posix_*) and
// Windows (platform/windows_*), of which platform/host_machine.h gives the
// build's; the in-memory fakes of platform/fake_machine.h stand in for them
// in tests. What every side must do of the files, the display's cells and
// the keys is a contract suite (platform/*_contract_test.cc) run over the
// host's side and the fakes alike. Nothing above platform/ includes a host
// header. Every name that crosses these interfaces is a DOS name, resolved
// onto the host by platform/dos_names.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

namespace rp {

// File services by handle (functions 3Ch, 3Dh, 3Eh, 3Fh, 40h, 42h, 44h, 47h).
class Files {
 public:
  enum class Access { kRead, kWrite };

  virtual ~Files() = default;

  // The current drive as a full path begins with it: its letter, upper
  // case, and a colon ("C:"); on Windows, for a network share that is the
  // current directory, the share ("\\SRV\SHARE"), which is a drive of its
  // own.
  virtual std::string currentDrive() = 0;
  // The current directory of the current drive as function 47h gives it: no
  // drive, no leading or trailing backslash, components joined by '\'
  // ("HOME\ANN"); empty for the root.
  virtual std::string currentDirectory() = 0;

  // Opens an existing file. On success stores its handle in *handle and
  // returns OK. Returns kFileNotFound when it does not exist, kPathNotFound
  // when a directory of the path does not exist (or the drive is not C:),
  // kAccessDenied when access is refused (a directory, a read-only file
  // opened for writing; on a host with other users, for writing also
  // anything but a plain file, and an entry that another user planted in a
  // directory that others may write), kSharingViolation or kLockViolation
  // when another process holds it, kTooManyOpenFiles, or a critical error.
  virtual Status open(std::string_view path, Access access, Handle* handle) = 0;
  // Creates a file with normal attributes (cutting one that exists) and opens
  // it for reading and writing. Errors as for open(), and kCannotMake when
  // the directory takes no new entry.
  virtual Status create(std::string_view path, Handle* handle) = 0;
  // Reads up to n bytes into buffer; *got is 0 at the end of the file.
  virtual Status read(Handle handle, char* buffer, size_t n, size_t* got) = 0;
  // Writes n bytes. A write of zero bytes cuts the file at its position. When
  // the disk is full the call succeeds with *written < n.
  virtual Status write(Handle handle, const char* bytes, size_t n, size_t* written) = 0;
  // Moves the file position to the end of the file.
  virtual Status seekEnd(Handle handle) = 0;
  // Closes the handle; it is free afterwards even when an error is returned.
  virtual Status close(Handle handle) = 0;
  // What the handle is; works for the standard handles too.
  virtual Status deviceInfo(Handle handle, DeviceInfo* info) = 0;
};

// Direct console output (function 06h): bytes to standard output. To a
// terminal each byte is shown as its code page 437 glyph; to anything else
// the bytes go out unchanged. Output may be collected; it reaches standard
// output in order, before the display, the interpreter or the end of the
// process writes anything. Errors are not reported.
class Console {
 public:
  virtual ~Console() = default;
  virtual void write(std::string_view bytes) = 0;
  // Sends what has been collected.
  virtual void flush() = 0;

  // Collects byte as write() of it would, straight into the console's
  // buffer: true. False, with nothing done, when the console has no room
  // there for it or does not collect bytes unchanged: write() it then.
  bool putByte(char byte) {
    if (byteRoom_ == 0) return false;
    --byteRoom_;
    *nextByte_++ = byte;
    return true;
  }

 protected:
  // Where putByte() stores and how many bytes it may store there; a console
  // that collects bytes unchanged sets them, and takes back what putByte()
  // stored before it writes or sends anything itself.
  char* nextByte_ = nullptr;
  size_t byteRoom_ = 0;
};

// The PC text display: cells of a byte and an attribute, rows and columns
// 1-based. It is the controlling terminal on the host. Writes may be
// collected and shown later; flush() shows them.
class Display {
 public:
  struct CursorShape {
    uint8_t start = 6;  // first scan line
    uint8_t end = 7;    // last scan line
  };

  virtual ~Display() = default;

  // False when the machine has no display; every other call then does
  // nothing, and columns() and rows() give 80 and 25.
  virtual bool present() = 0;
  // The size of the current text mode, read at the start.
  virtual int columns() = 0;
  virtual int rows() = 0;

  // Stores bytes in the cells of one row from column on, in attribute.
  // REQUIRES: column + bytes.size() - 1 <= columns().
  virtual void putCells(int row, int column, std::string_view bytes, uint8_t attribute) = 0;
  // Scrolls rows top..bottom up by one; row bottom becomes blank in attribute.
  // Rows outside top..bottom are untouched.
  virtual void scrollUp(int top, int bottom, uint8_t attribute) = 0;
  // Blanks rows top..bottom in attribute.
  virtual void clearRows(int top, int bottom, uint8_t attribute) = 0;
  // Sounds the bell.
  virtual void bell() = 0;

  // The BIOS cursor data: where the system's own output goes on. A column of
  // columns() + 1 stands for "behind the last column".
  virtual void setCursor(int row, int column) = 0;
  // Reads the cursor position back from the display (after the interpreter
  // has written to it).
  virtual void readCursor(int* row, int* column) = 0;
  // The cursor shape at the start of the run.
  virtual CursorShape cursorShape() = 0;
  virtual void hideCursor() = 0;
  virtual void showCursor(CursorShape shape) = 0;

  // Hands the display to another program (the interpreter): shows what was
  // collected, the whole screen scrolls, the cursor shows at the cursor data.
  virtual void release() = 0;
  // Takes the display back for the program's own text area rows
  // top..bottom after release().
  virtual void takeBack(int top, int bottom) = 0;
  // Shows what has been collected.
  virtual void flush() = 0;
};

// The keys that the keyboard watch tells apart.
enum class Key : uint8_t {
  kOther,
  kBreak,        // Ctrl+C on the host
  kNumLock,      // Ctrl+S on the host: the pause combination
  kPrintScreen,  // Ctrl+P on the host
  kInsert,
  kF9,
  kCapsLock,
  kScrollLock,
  kShift,
  kCtrl,
  kAlt,
};

struct KeyEvent {
  Key key = Key::kOther;
  bool ctrl = false;       // Ctrl held, as the keyboard state shows it
  bool alt = false;        // Alt held (ESC prefix on the host)
  std::string_view bytes;  // what the key puts into the keyboard buffer
};

// The program's key handler. Returns true when the key goes on to the
// keyboard buffer. It runs on whatever thread or signal handler notices the
// key, so it may touch only lock-free atomics.
using KeyHandler = bool (*)(void* context, const KeyEvent& event);

// The keyboard: the key handler in front of it, and the keyboard buffer of
// the keys that the handler passes on.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Puts handler in front of the keyboard: from now on every key goes
  // through it, and so does every request to end the process from outside
  // (on POSIX SIGINT as Ctrl+Break; SIGTERM, SIGHUP and every other signal
  // that would end the process as Ctrl+Break twice, after which readKey()
  // waits for no key). A request that came while no handler was in front
  // (while the interpreter ran) goes through it here, once. After a
  // disarm(), the keys typed meanwhile are dropped: none of them reaches
  // the handler or the keyboard buffer.
  virtual void arm(KeyHandler handler, void* context) = 0;
  // Takes the handler out and puts back the keyboard as it was before arm().
  // From now on every key typed, its signal keys included (on POSIX Ctrl+C
  // and Ctrl+\ as the terminal's SIGINT and SIGQUIT), belongs to the program
  // that has the keyboard and is noted nowhere. Requests to end sent from
  // outside are kept for the next arm(): they never end the process by
  // themselves.
  virtual void disarm() = 0;
  // Waits until the handler has run at least once since the last call.
  virtual void waitForKeyEvent() = 0;
  // Function 0Ch, AL = 00h: drops the keys in the keyboard buffer, and
  // those typed that the keyboard has not taken in yet (on POSIX what the
  // terminal's input holds).
  virtual void clearBuffer() = 0;
  // Waits for one key in the keyboard buffer and takes it, without echo.
  virtual void readKey() = 0;
};

// The standard printer (handle 4).
class Printer {
 public:
  virtual ~Printer() = default;
  // Appends bytes to the printer. Errors are DOS errors or critical errors
  // of a character device.
  virtual Status write(std::string_view bytes) = 0;
};

// What a fault handler of the program is told.
enum class Fault : uint8_t {
  kDivideError,    // division error (SIGFPE)
  kStackOverflow,  // the stack ran out (SIGSEGV on the alternate stack)
};
using FaultHandler = void (*)(Fault fault);

// The rest of the system: version, command line, environment, programs,
// memory checks, fault handlers and the end of the process.
class Host {
 public:
  struct Memory {
    bool stackFits = true;        // the stack fits into the data segment
    bool textStoreRoom = true;    // there is room for the text store
    bool dynamicMemory = true;    // the system answers the memory request
    bool stackReserve = true;     // enough stack is left for the program
  };

  virtual ~Host() = default;

  virtual DosVersion version() = 0;
  // The command-line text: the arguments joined by single blanks, ended by
  // a carriage return. Nothing where the system cannot give it as bytes
  // without changing a character (on Windows, one that the active code page
  // cannot hold) or cannot give the current directory so.
  virtual std::optional<std::string> commandTail() = 0;
  // The environment block, one "NAME=value" entry each, in order.
  virtual std::vector<std::string> environment() = 0;
  // Loads and runs program with the two arguments "/C" and commandText and
  // the program's environment, and waits for it to end. On success stores
  // its exit status. program is a DOS name, run as named (whatever it is
  // called, COMMAND.COM included), or nothing for the system's own
  // interpreter, which "\COMMAND.COM" stands for when the environment names
  // none: the project's interpreter installed beside the executable, never a
  // file in a root directory, which others may have put there. Errors:
  // kFileNotFound, kPathNotFound, kAccessDenied, kBadFormat,
  // kNotEnoughMemory.
  virtual Status execute(std::optional<std::string_view> program, std::string_view commandText,
                         int* exitStatus) = 0;
  // What the start of the run finds of memory and stack.
  virtual Memory memory() = 0;
  // Puts handler in place for the processor's faults, and takes it out.
  virtual void takeOverFaults(FaultHandler handler) = 0;
  virtual void putBackFaults() = 0;
  // Holds the current directory for this process alone until the process
  // ends, so that a second run there cannot write the same files: returns
  // kSharingViolation at once, holding nothing, when another process holds
  // it. Nothing is made in the directory for it. Where the host cannot
  // hold a directory the call succeeds and holds nothing, and the host
  // says so on standard error at the end of the process. With no
  // descriptor or no memory left to take the hold it returns
  // kNotEnoughMemory.
  virtual Status holdCurrentDirectory() = 0;
  // Ends the process with the exit status through terminate(); a
  // terminate() that returns ends it with abort().
  [[noreturn]] void exitProcess(int status) {
    terminate(status);
    std::abort();
  }

 protected:
  // Ends the process: shows what the console and the display have
  // collected, leaves the display as it was found and exits. A fake may
  // throw instead, which goes through exitProcess() to its caller.
  virtual void terminate(int status) = 0;
};

// The machine: one of each.
struct Machine {
  Files& files;
  Console& console;
  Display& display;
  Keyboard& keyboard;
  Printer& printer;
  Host& host;
};

}  // namespace rp
