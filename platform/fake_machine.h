// In-memory fakes of the machine, for tests: a file system with injected
// faults, captured console output, display cells, a scripted keyboard, a
// printer, and a host whose end of process throws ProcessExit.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace rp {

// Thrown by FakeHost::terminate(), which Host::exitProcess() calls, in place
// of the end of the process; nothing is flushed or restored.
struct ProcessExit {
  int status;
};

class FakeFiles final : public Files {
 public:
  enum class Op { kOpen, kCreate, kRead, kWrite, kSeekEnd, kClose };
  struct Call {
    Op op;
    Handle handle;
    size_t size;  // bytes asked for (read, write)
    std::string path;
  };
  struct File {
    std::string data;
    bool readOnly = false;
    bool heldByOther = false;  // another process holds it: sharing violation
    bool characterDevice = false;  // deviceInfo() of its handles says so
  };
  // A fault: the nth call (1-based) of op, counted over the whole run, fails
  // with status. For kWrite a status of success with shortBy > 0 writes
  // shortBy bytes fewer than asked.
  struct Fault {
    Op op;
    int nth;
    Status status;
    size_t shortBy = 0;
  };

  FakeFiles();

  // Paths are full DOS paths ("C:\WORK\RULEPORT.FIL"), compared without
  // regard to case. open() and create() resolve the names they are given
  // as the POSIX side does (see resolve()).
  void addFile(const std::string& path, std::string data);
  void addDirectory(const std::string& path);
  File* file(const std::string& path);  // nullptr when absent
  bool exists(const std::string& path) { return file(path) != nullptr; }
  std::string contents(const std::string& path);

  std::string drive = "C:";             // the current drive; its root holds the files
  std::string workDirectory = "WORK";  // the current directory, as function 47h gives it
  size_t diskFree = SIZE_MAX;           // bytes that writes may still add
  std::vector<Fault> faults;
  std::vector<Call> calls;
  int openHandles() const { return static_cast<int>(handles_.size()); }
  int maxHandles = 20;
  DeviceInfo standardInput{true, true, true};
  DeviceInfo standardOutput{true, true, true};

  int count(Op op) const;

  std::string currentDrive() override { return drive; }
  std::string currentDirectory() override { return workDirectory; }
  Status open(std::string_view path, Access access, Handle* handle) override;
  Status create(std::string_view path, Handle* handle) override;
  Status read(Handle handle, char* buffer, size_t n, size_t* got) override;
  Status write(Handle handle, const char* bytes, size_t n, size_t* written) override;
  Status seekEnd(Handle handle) override;
  Status close(Handle handle) override;
  Status deviceInfo(Handle handle, DeviceInfo* info) override;

 private:
  struct OpenHandle {
    std::string path;
    bool reads;   // opened for reading, or created
    bool writes;  // opened for writing, or created
    size_t position = 0;
  };
  std::optional<Fault> faultFor(Op op, Handle handle, size_t size, std::string_view path);
  bool parentExists(const std::string& key) const;
  // The key of name: its full upper-case path, '/' read as '\', "." and
  // empty components dropped, ".." taken on the path so far (".." of the
  // root is the root), relative to workDirectory unless it begins at the
  // root. kPathNotFound when a directory on the way does not exist,
  // kFileNotFound for an empty name or one holding a zero byte.
  Status resolve(std::string_view name, std::string* key) const;

  std::map<std::string, File> files_;  // by upper-case path
  std::set<std::string> directories_;  // upper-case paths
  std::map<Handle, OpenHandle> handles_;
  Handle nextHandle_ = 5;
};

class FakeConsole final : public Console {
 public:
  std::string output;
  int flushes = 0;
  // Runs before each write: lets a test look at the program's state at the
  // moment a message begins, before the end of the process changes it.
  std::function<void()> beforeWrite;
  void write(std::string_view bytes) override {
    if (beforeWrite) beforeWrite();
    output.append(bytes);
  }
  void flush() override { ++flushes; }
};

class FakeDisplay final : public Display {
 public:
  struct Cell {
    char byte = ' ';
    uint8_t attribute = 7;
  };

  FakeDisplay(int columns = 80, int rows = 25, bool present = true);

  // The bytes of a row, trailing blanks removed.
  std::string row(int r) const;
  const Cell& cell(int r, int c) const { return cells_[index(r, c)]; }
  void fill(char byte);  // every cell, to see what clearing does

  bool cursorHidden = false;
  int cursorRow = 1, cursorColumn = 1;
  CursorShape shape;
  int scrolls = 0;
  int bells = 0;
  bool released = false;
  // Where the terminal's cursor stands once others wrote there (the
  // interpreter, the console output): readCursor() gives it when set, else
  // the display's own cursor, which only setCursor() moves.
  int cursorAfterRelease[2] = {0, 0};
  // Runs after each putCells() with its bytes: lets a test press a key while
  // a text is written, as the keyboard interrupt would come then.
  std::function<void(std::string_view bytes)> afterPut;

  bool present() override { return present_; }
  int columns() override { return columns_; }
  int rows() override { return rows_; }
  void putCells(int row, int column, std::string_view bytes, uint8_t attribute) override;
  void scrollUp(int top, int bottom, uint8_t attribute) override;
  void clearRows(int top, int bottom, uint8_t attribute) override;
  void bell() override { ++bells; }
  void setCursor(int row, int column) override;
  void readCursor(int* row, int* column) override;
  CursorShape cursorShape() override { return shape; }
  void hideCursor() override { cursorHidden = true; }
  void showCursor(CursorShape s) override;
  void release() override { released = true; }
  void takeBack(int top, int bottom) override;
  void flush() override {}

 private:
  size_t index(int r, int c) const {
    return static_cast<size_t>((r - 1) * columns_ + (c - 1));
  }
  int columns_, rows_;
  bool present_;
  std::vector<Cell> cells_;
};

class FakeKeyboard final : public Keyboard {
 public:
  // Presses a key now, as the keyboard interrupt would: the handler runs
  // if armed, and a passed-on key goes into the buffer. Between a disarm()
  // and the next arm() the key is another program's: it goes nowhere.
  void press(const KeyEvent& event);
  // Keys the user types while the program waits (in waitForKeyEvent() or
  // readKey()); a wait with none left throws std::logic_error.
  std::deque<KeyEvent> typed;
  // The most keys that one waitForKeyEvent() types: more than one, as the
  // terminal's key reader handles every key of one read before the waiting
  // flow wakes.
  int keysPerWait = 1;
  std::deque<std::string> buffer;  // the keyboard buffer
  bool armed = false;
  int arms = 0, disarms = 0;
  int keysRead = 0;

  void arm(KeyHandler handler, void* context) override;
  void disarm() override;
  void waitForKeyEvent() override;
  void clearBuffer() override { buffer.clear(); }
  void readKey() override;

 private:
  void typeNext();
  KeyHandler handler_ = nullptr;
  void* context_ = nullptr;
  bool handedOver_ = false;
};

class FakePrinter final : public Printer {
 public:
  std::string printed;
  Status failure;  // returned by every write when not ok
  Status write(std::string_view bytes) override;
};

class FakeHost final : public Host {
 public:
  struct Execution {
    std::optional<std::string> program;  // nothing: the system's own interpreter
    std::string command;
  };
  DosVersion dosVersion{6, 22};
  std::optional<std::string> tail = "\r";
  std::vector<std::string> env{"COMSPEC=C:\\COMMAND.COM"};
  Memory mem;
  std::vector<Execution> executions;
  // Runs in place of the program; the default copies nothing and ends 0.
  std::function<Status(const Execution&, int* exitStatus)> onExecute;
  FaultHandler faultHandler = nullptr;
  int exits = 0;

  DosVersion version() override { return dosVersion; }
  std::optional<std::string> commandTail() override { return tail; }
  std::vector<std::string> environment() override { return env; }
  Status execute(std::optional<std::string_view> program, std::string_view commandText,
                 int* exitStatus) override;
  Memory memory() override { return mem; }
  void takeOverFaults(FaultHandler handler) override { faultHandler = handler; }
  void putBackFaults() override { faultHandler = nullptr; }
  bool directoryHeldByOther = false;  // another run holds the current directory
  bool directoryHeld = false;         // this run holds it
  bool holdWithoutResources = false;  // no descriptor or memory to take the hold
  Status holdCurrentDirectory() override;

 protected:
  void terminate(int status) override;
};

// One of each, and the Machine over them.
struct FakeMachine {
  FakeFiles files;
  FakeConsole console;
  FakeDisplay display;
  FakeKeyboard keyboard;
  FakePrinter printer;
  FakeHost host;

  Machine machine() { return Machine{files, console, display, keyboard, printer, host}; }
};

}  // namespace rp
