// The run: banner, copy, set-up, conversion, count line and end, with a
// keyboard check before every step.
#include "driver/run.h"

#include <initializer_list>
#include <string>

#include "driver/command_line.h"
#include "driver/program_identity.h"
#include "driver/run_state.h"
#include "rules/rule_record.h"
#include "rules/rule_table.h"
#include "system/fatal.h"
#include "system/fatal_code.h"
#include "system/keyboard_check.h"
#include "textio/file_opening.h"
#include "textio/file_output.h"
#include "textio/line_input.h"
#include "textio/output_statement.h"
#include "textio/number_text.h"
#include "textio/text_io.h"

namespace rp {

namespace {

constexpr Text kTitle = "RULEPORT - Exporting Eudor filter rules to a CSV table.";
constexpr Text kAuthorCredit = "RULEPORT contributors";
constexpr Text kWorkingCopy = "RULEPORT.FIL";

// Writes the pieces as one screen line; the joined text's room is given
// back afterwards.
void writeJoinedLine(TextIo& p, std::initializer_list<Text> pieces) {
  size_t mark = p.texts.mark();
  TextBuilder line = beginText(p);
  for (Text piece : pieces) appendToText(p, line, piece.data(), piece.size());
  writeTextLine(p, finishText(p, line));
  p.texts.release(mark);
}

Text oneByteText(TextIo& p, char byte) {
  TextBuilder text = beginText(p);
  appendToText(p, text, &byte, 1);
  return finishText(p, text);
}

void convertRecords(TextIo& p, RunState& run) {
  for (;;) {
    checkKeyboard(p, Step::kTestEndOfFile);
    if (atEndOfFile(p, 1)) return;
    checkKeyboard(p, Step::kReadRuleRecord);
    readRuleRecord(p, run.conversion, run.record);
    checkKeyboard(p, Step::kWriteMark);
    writeText(p, "*");
    checkKeyboard(p, Step::kWriteRuleRow);
    writeRuleRow(p, run.conversion, run.record);
    checkKeyboard(p, Step::kAddToCount);
    // From 2^24 on the sum rounds back to 16,777,216: the count stays there.
    run.ruleCount += 1.0f;
  }
}

}  // namespace

void runProgram(TextIo& p) {
  RunState run;

  checkKeyboard(p, Step::kClearScreen);
  clearScreen(p);
  checkKeyboard(p, Step::kWriteTitle);
  writeTextLine(p, kTitle);
  checkKeyboard(p, Step::kSetVersion);
  run.versionText = kProgramVersion;
  checkKeyboard(p, Step::kWriteCredit);
  writeJoinedLine(p, {kAuthorCredit, ", Version ", run.versionText, " vom ", kVersionDate, "."});
  checkKeyboard(p, Step::kWriteHomePage);
  writeJoinedLine(p, {"Siehe auch ", kHomePage});

  checkKeyboard(p, Step::kReadArgument);
  run.commandArgument = readCommandArgument(p);
  checkKeyboard(p, Step::kSetQuote);
  run.conversion.quote = oneByteText(p, '"');
  checkKeyboard(p, Step::kSetSeparator);
  run.conversion.separator = ";";
  checkKeyboard(p, Step::kCopyFilterFile);
  // A copy that failed would leave whatever RULEPORT.FIL an earlier run left
  // behind; converting that in place of the file the user named would be
  // wrong, so a failed copy ends the run as a missing working copy. A break
  // that came while the interpreter ran is the end before that.
  const int copyStatus = runCommandLine(p, copyCommand(run.commandArgument));
  checkKeyboard(p, Step::kCopyFilterFile);
  if (copyStatus != 0) raiseFatal(p, error::kFileNotFound);

  checkKeyboard(p, Step::kOpenWorkingCopy);
  openFile(p, "I", 1, kWorkingCopy);
  checkKeyboard(p, Step::kReadFirstLine);
  run.firstLine = readLine(p, 1);
  run.conversion.recordMark = p.texts.mark();
  checkKeyboard(p, Step::kWriteFirstLineFile);
  writeFirstLineFile(p, run.firstLine);
  checkKeyboard(p, Step::kStartRuleTable);
  startRuleTable(p, run.conversion);
  checkKeyboard(p, Step::kSetCount);
  run.ruleCount = 0.0f;

  convertRecords(p, run);

  checkKeyboard(p, Step::kWriteEndOfMarks);
  writeTextLine(p, "");
  checkKeyboard(p, Step::kWriteCount);
  std::string count = numberText(run.ruleCount);
  writeJoinedLine(p, {withoutBlanks(count), " rules."});
  checkKeyboard(p, Step::kCloseFiles);
  closeAllFiles(p);
  endProcess(p);
}

void clearScreen(TextIo& p) {
  ScreenState& screen = p.screen;
  Display& display = p.machine.display;
  display.clearRows(screen.areaTop, screen.areaBottom, screen.attribute);
  display.clearRows(screen.screenRows, screen.screenRows, screen.attribute);
  screen.cursorRow = 1;
  screen.cursorColumn = 1;
  display.setCursor(1, 1);
}

Text readCommandArgument(TextIo& p) {
  const std::optional<std::string> tail = p.machine.host.commandTail();
  // A name that the system could give only as another name is refused.
  if (!tail) raiseFatal(p, error::kBadFileNameOrNumber);
  Text rest = *tail;
  size_t start = 0;
  while (start < rest.size() && rest[start] == ' ') ++start;
  rest.remove_prefix(start);
  rest = rest.substr(0, rest.find_first_of(Text("\r\0", 2)));

  TextBuilder argument = beginText(p);
  appendToText(p, argument, rest.data(), rest.size());
  for (size_t i = 0; i < argument.length; ++i) {
    char& c = argument.start[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return finishText(p, argument);
}

std::string copyCommand(Text argument) {
  constexpr char kQuote = '"';
  bool enclosed = !argument.empty() && argument.front() == kQuote && argument.back() == kQuote;
  std::string command = "copy ";
  if (enclosed) {
    command.append(argument);
  } else {
    command += kQuote;
    command.append(argument);
    command += kQuote;
  }
  command += " ";
  command.append(kWorkingCopy);
  return command;
}

}  // namespace rp
