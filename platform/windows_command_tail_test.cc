/*
 * Runs commandTailOf() over a table of command lines and compares each tail exactly, leading
 * blanks included.
 */
#include "platform/windows_command_tail.h"

#include <gtest/gtest.h>

namespace rp {
namespace {

TEST(CommandTail, FollowsTheProgramNameByTheFirstArgumentRule) {
  struct Case {
    const char* line;
    const char* tail;
  };
  // Only a quotation mark in first place counts: in the last case the marks stand inside the name,
  // so the first blank ends it.
  const Case cases[] = {
      {"ruleport.exe mail\\filters.pce", " mail\\filters.pce"},
      {"ruleport.exe", ""},
      {"", ""},
      {"C:\\Tools\\ruleport.exe\tx", "\tx"},
      {"\"C:\\Program Files\\ruleport.exe\" \"a b.pce\"", " \"a b.pce\""},
      {"\"C:\\Program Files\\ruleport.exe\"x", "x"},
      {"\"unclosed name", ""},
      {"ruleport.exe   two  blanks ", "   two  blanks "},
      {"ruleport\"x\".exe y", " y"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(commandTailOf(c.line), c.tail) << c.line;
  }
}

}  // namespace
}  // namespace rp
