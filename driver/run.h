// The program flow: the banner, the copy, the conversion and the count.
#pragma once

#include <string>

#include "textio/text.h"

namespace rp {

struct TextIo;

// The whole run: clears the screen, writes the banner, has the filter file
// copied, converts the working copy into the first-line file and the rule
// table with a mark per rule, and writes the count. Does not return: it ends
// through endProcess().
[[noreturn]] void runProgram(TextIo& p);

// Blanks the whole display and puts the cursor at row 1, column 1.
void clearScreen(TextIo& p);
// The command argument: the command-line text without leading blanks, up to
// the first CR or NUL, a-z made upper case. The result is in the text store.
// Error 52 when the host can give the command line only with a character
// changed (Host::commandTail()).
Text readCommandArgument(TextIo& p);
// "copy ", the argument (in quotation marks unless it begins and ends with
// one), " RULEPORT.FIL".
std::string copyCommand(Text argument);

}  // namespace rp
