#include "driver/host_options.h"

#include <gtest/gtest.h>

#include <vector>

namespace rp {
namespace {

std::optional<std::string> textFor(const std::vector<const char*>& arguments, std::string_view helpSwitch = {}) {
  return hostOptionText(std::vector<std::string>(arguments.begin(), arguments.end()),
                        HostHelp{"the printer", "the manual", helpSwitch});
}

TEST(HostOptions, ExactlyOneOptionAsTheWholeCommandLineAsksForItsText) {
  std::optional<std::string> usage = textFor({"--help"});
  ASSERT_TRUE(usage);
  EXPECT_EQ(usage->rfind("Usage: ruleport FILTER-FILE\n", 0), 0u);
  EXPECT_NE(usage->find("to the printer (the printer)."), std::string::npos);
  EXPECT_NE(usage->find("More in the manual, and at "), std::string::npos);
  EXPECT_EQ(usage->back(), '\n');
  // The version line, then the copyright and licence lines of GNU tools.
  std::optional<std::string> version = textFor({"--version"});
  ASSERT_TRUE(version);
  EXPECT_EQ(version->rfind("ruleport 1.0 (15. Mai 2007)\n"
                           "Copyright (C) 2007, 2026 RULEPORT contributors\n"
                           "License MIT: <https://opensource.org/license/mit>.\n", 0),
            0u);
  EXPECT_EQ(version->back(), '\n');
}

TEST(HostOptions, EveryOtherCommandLineIsARun) {
  const std::vector<std::vector<const char*>> runs = {
      {},                         // no argument: the run reports the missing file
      {"./--help"},               // the way to a file of that name
      {"--help", "x"},            // two arguments name one file "--help x"
      {"--version", "--help"},
      {"--HELP"},                 // options are spelt exactly
      {"-h"},
      {"--help "},
      {" --version"},
      {"--helpme"},
      {"filters.pce"},
  };
  for (const auto& arguments : runs) {
    EXPECT_FALSE(textFor(arguments)) << (arguments.empty() ? "(none)" : arguments[0]);
  }
}

// Windows' "/?" alone asks for the usage text where the host has it; it is
// a file name elsewhere, and spelt exactly.
TEST(HostOptions, TheHostsHelpSwitchAloneAsksForTheUsageText) {
  EXPECT_EQ(textFor({"/?"}, "/?"), textFor({"--help"}, "/?"));
  const std::vector<std::vector<const char*>> runs = {{"/?", "x"}, {"/? "}, {"-?"}, {"/h"}, {""}};
  for (const auto& arguments : runs) EXPECT_FALSE(textFor(arguments, "/?")) << arguments[0];
  EXPECT_FALSE(textFor({"/?"}));
}

}  // namespace
}  // namespace rp
