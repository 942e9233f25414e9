#include "shell/command_parser.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace rp::shell {
namespace {

struct Case {
  const char* what;
  std::string line;
  ParseStatus status;
  std::string word;
  std::vector<std::string> operands;
};

const Case kCases[] = {
    {"plain names", "copy a.txt RULEPORT.FIL", ParseStatus::kOk, "copy", {"a.txt", "RULEPORT.FIL"}},
    {"command word kept as typed", "CoPy a b", ParseStatus::kOk, "CoPy", {"a", "b"}},
    {"quoted name with blanks", "copy \"C:\\MY FILES\\A B.TXT\" RULEPORT.FIL", ParseStatus::kOk,
     "copy", {"C:\\MY FILES\\A B.TXT", "RULEPORT.FIL"}},
    {"both names quoted", "copy \"a\" \"b c\"", ParseStatus::kOk, "copy", {"a", "b c"}},
    {"quoted name keeps inner tabs and edge blanks", "copy \" a\tb \" x", ParseStatus::kOk, "copy",
     {" a\tb ", "x"}},
    {"empty quotes are an empty operand", "copy \"\" RULEPORT.FIL", ParseStatus::kOk, "copy",
     {"", "RULEPORT.FIL"}},
    {"tabs and runs of blanks separate", "\t copy\t\ta  \t b \t", ParseStatus::kOk, "copy", {"a", "b"}},
    {"quoted name at the end of the line", "copy a \"b\"", ParseStatus::kOk, "copy", {"a", "b"}},
    {"quoted name followed by a tab", "copy \"a\"\tb", ParseStatus::kOk, "copy", {"a", "b"}},
    {"metacharacters are name bytes", "copy a|b<c>d&e%f%*?^ x;y", ParseStatus::kOk, "copy",
     {"a|b<c>d&e%f%*?^", "x;y"}},
    {"metacharacters inside quotes", "copy \"a & b | c\" \"> d\"", ParseStatus::kOk, "copy",
     {"a & b | c", "> d"}},
    {"other control bytes are name bytes", "copy a\rb c\nd", ParseStatus::kOk, "copy", {"a\rb", "c\nd"}},
    {"extra operands are all returned", "copy a b c", ParseStatus::kOk, "copy", {"a", "b", "c"}},
    {"one operand", "copy a", ParseStatus::kOk, "copy", {"a"}},
    {"no operand", "copy", ParseStatus::kOk, "copy", {}},
    {"empty line", "", ParseStatus::kOk, "", {}},
    {"blanks only", "  \t ", ParseStatus::kOk, "", {}},
    {"quote inside an unquoted name", "copy a\"b c", ParseStatus::kStrayQuote, "copy", {}},
    {"quote at the end of an unquoted name", "copy a\" b", ParseStatus::kStrayQuote, "copy", {}},
    {"bytes after a closing quote", "copy \"a\"b c", ParseStatus::kStrayQuote, "copy", {}},
    {"two quoted names run together", "copy \"a\"\"b\" c", ParseStatus::kStrayQuote, "copy", {}},
    {"a quoted argument that holds a quote pair", "copy \"x\" \"y\" RULEPORT.FIL", ParseStatus::kOk,
     "copy", {"x", "y", "RULEPORT.FIL"}},
    {"an argument with one inner quote", "copy \"a\"b\" RULEPORT.FIL", ParseStatus::kStrayQuote, "copy",
     {}},
    {"an argument beginning with a quote", "copy \"\"a b\" RULEPORT.FIL", ParseStatus::kStrayQuote, "copy",
     {}},
    {"unclosed quote", "copy \"a b", ParseStatus::kUnclosedQuote, "copy", {}},
    {"lone quote at the end", "copy a \"", ParseStatus::kUnclosedQuote, "copy", {}},
    {"quote in the command word stays in the word", "co\"py a b", ParseStatus::kOk, "co\"py", {"a", "b"}},
};

TEST(ParseCommandLine, Cases) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const ParsedLine parsed = parseCommandLine(c.line);
    EXPECT_EQ(parsed.status, c.status);
    EXPECT_EQ(parsed.word, c.word);
    const std::vector<std::string> operands(parsed.operands.begin(), parsed.operands.end());
    EXPECT_EQ(operands, c.operands);
  }
}

TEST(IsCommandWord, MatchesLettersInAnyCase) {
  EXPECT_TRUE(isCommandWord("copy", "copy"));
  EXPECT_TRUE(isCommandWord("COPY", "copy"));
  EXPECT_TRUE(isCommandWord("cOpY", "copy"));
  EXPECT_FALSE(isCommandWord("copy.", "copy"));
  EXPECT_FALSE(isCommandWord("cop", "copy"));
  EXPECT_FALSE(isCommandWord("", "copy"));
  // Only ASCII letters fold: a byte that merely differs by 20h is not the same.
  EXPECT_FALSE(isCommandWord("[@", "{`"));
}

}  // namespace
}  // namespace rp::shell
