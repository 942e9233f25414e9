// Running a command through the interpreter. While it runs, the keyboard
// watch, the fault handlers and the display belong to the interpreter; they
// are taken back before any failure of the call is raised.
#include "driver/command_line.h"

#include <algorithm>
#include <optional>
#include <string>

#include "system/end_state.h"
#include "system/fatal.h"
#include "system/fatal_code.h"
#include "system/taken_over.h"
#include "textio/screen_writer.h"
#include "textio/text_io.h"

namespace rp {
namespace {

constexpr std::string_view kComspec = "COMSPEC=";

// The value of the first entry that begins with exactly "COMSPEC=", up to
// its zero byte; an empty entry ends the environment. Nothing without one:
// then "\COMMAND.COM", the system's own interpreter, makes the copy.
std::optional<std::string> interpreterPath(Host& host) {
  for (const std::string& entry : host.environment()) {
    if (entry.empty()) break;
    std::string_view bytes(entry.data(), std::min(entry.size(), entry.find('\0')));
    if (bytes.substr(0, kComspec.size()) == kComspec) {
      return std::string(bytes.substr(kComspec.size()));
    }
  }
  return std::nullopt;
}

// Gives the fault handlers and the keyboard back for the time the
// interpreter runs; returns what was taken, handlers and all, for takeBack().
TakenOver handOver(TextIo& p) {
  const TakenOver given = p.end.taken;
  putBackFaults(p);
  putBackKeyboard(p);
  // The interpreter's output begins where the program's stopped.
  Display& display = p.machine.display;
  display.setCursor(p.screen.cursorRow, p.screen.cursorColumn);
  display.release();
  // A redirected screen stream goes through the console: it must be out
  // before the interpreter writes to the same place.
  p.machine.console.flush();
  return given;
}

void takeBack(TextIo& p, const TakenOver& given) {
  if (given.keyHandler != nullptr) takeOverKeyboard(p, given.keyHandler, given.keyContext);

  ScreenState& s = p.screen;
  Display& display = p.machine.display;
  int row = s.cursorRow, column = s.cursorColumn;
  display.readCursor(&row, &column);
  s.cursorRow = std::clamp(row, 1, s.screenRows);
  s.cursorColumn = std::clamp(column, 1, s.screenWidth + 1);
  display.takeBack(s.areaTop, s.areaBottom);
  if (p.end.taken.cursor) display.hideCursor();
  // Left on the last row, below the text area: one line end scrolls the
  // area and puts the cursor in column 1 of its bottom row. A redirected
  // stream does not follow the display's cursor and gets no line end.
  if (s.cursorRow > s.areaBottom && !s.redirected) writeScreenLineEnd(p);

  if (given.faultHandler != nullptr) takeOverFaults(p, given.faultHandler);
}

}  // namespace

int runCommandLine(TextIo& p, Text command) {
  if (command.size() > kMaxCommandLength) raiseFatal(p, error::kIllegalFunctionCall);
  const std::optional<std::string> path = interpreterPath(p.machine.host);

  const TakenOver given = handOver(p);
  int exitStatus = 0;
  const Status status = p.machine.host.execute(path, command, &exitStatus);
  takeBack(p, given);

  if (!status.ok()) {
    bool noMemory = !status.critical && status.error == dos::kNotEnoughMemory;
    raiseFatal(p, noMemory ? error::kOutOfMemory : error::kIllegalFunctionCall);
  }
  return exitStatus;
}

}  // namespace rp
