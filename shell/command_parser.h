// Splitting one interpreter command line into its command word and operands.
//
// The line is the command word, then operands, all separated by blanks (20h)
// and tabs (09h); blanks and tabs at either end are ignored. The command word
// is the run of bytes up to the first blank or tab, taken as it stands.
//
// An operand is either a run of bytes that holds no blank, tab or quotation
// mark, or a quoted name: a quotation mark, any bytes but the quotation mark
// (blanks and tabs included), and a closing quotation mark that is directly
// followed by a blank, a tab or the end of the line. The quotation marks of a
// quoted name are removed; "" is an empty operand.
//
// Every other quotation mark makes the line malformed: one inside or at the
// end of an unquoted run, one that directly follows a closing quotation mark,
// or an opening one that is never closed. There is nothing else to the
// syntax: |, <, >, &, %, *, ?, ^ and every other byte are ordinary bytes of an
// operand. So no operand can carry a quotation mark, and a line whose quoting
// is not plain cannot be read as a different set of operands.
#pragma once

#include <string_view>
#include <vector>

namespace rp::shell {

enum class ParseStatus {
  kOk,
  kStrayQuote,     // a quotation mark where no quoted name may begin or end
  kUnclosedQuote,  // a quoted name that runs to the end of the line
};

struct ParsedLine {
  ParseStatus status = ParseStatus::kOk;
  std::string_view word;                   // empty for a line of blanks only
  std::vector<std::string_view> operands;  // empty unless status is kOk
};

// Splits line as above. The views point into line. Pure: no I/O.
ParsedLine parseCommandLine(std::string_view line);

// True when word is the command word name in any mix of cases (letters a-z
// only; other bytes compare exactly).
bool isCommandWord(std::string_view word, std::string_view name);

}  // namespace rp::shell
