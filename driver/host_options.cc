/*
 * Answers a request for help or the version in place of a conversion. hostOptionText() decides and
 * builds the whole text without printing, so on nullopt the caller can still take the arguments as
 * a file name; writeHostOptionText() then prints a text and returns the exit status.
 */
#include "driver/host_options.h"

#include <cstdio>
#include <string_view>

#include "driver/program_identity.h"

namespace rp {
namespace {

std::string usageText(const HostHelp& help) {
  std::string text =
      "Usage: ruleport FILTER-FILE\n"
      "       ruleport --help | --version\n"
      "\n"
      "Exports the filter rules file of a mail client to a table. The file is\n"
      "copied into the current directory as RULEPORT.FIL, its first line is\n"
      "written to RULEPORT.OUT and every rule to one row of RULEPORT.CSV: the\n"
      "fields in double quotation marks, separated by semicolons, CR LF after\n"
      "every row. All arguments together name the file; a file called --help is\n"
      "named ./--help.\n"
      "\n"
      "While it runs: Ctrl+C breaks off, Ctrl+S holds, Ctrl+P echoes the screen\n"
      "to the printer (";
  // Set inside the parentheses of a running sentence, so it should be a short phrase without a
  // line end.
  text += help.printer;
  text +=
      "). COMSPEC may name the interpreter\n"
      "that makes the copy. Exit status: 0 after a normal run, 1 after a failure\n"
      "or a break, 255 after a low-level failure.\n"
      "\n"
      "More in ";
  text += help.manual;
  text += ", and at ";
  text += kHomePage;
  text += "\n";
  return text;
}

}  // namespace

std::optional<std::string> hostOptionText(const std::vector<std::string>& arguments, const HostHelp& help) {
  // "--help x" is no option, since all arguments together name the file.
  if (arguments.size() != 1) return std::nullopt;
  const std::string_view option = arguments[0];
  // Without the test for empty, an empty argument would match an unset helpSwitch.
  if (option == "--help" || (!help.helpSwitch.empty() && option == help.helpSwitch)) return usageText(help);
  if (option == "--version") {
    return "ruleport " + std::string(kProgramVersion) + " (" + std::string(kVersionDate) + ")\n" +
           std::string(kCopyrightLines);
  }
  return std::nullopt;
}

int writeHostOptionText(const std::string& text) {
  // fwrite() may only fill the buffer, and a full disk then shows first at fflush(); so both
  // results count.
  const bool whole = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (std::fflush(stdout) == 0 && whole) return 0;
  std::fputs("ruleport: standard output cannot be written\n", stderr);
  return 1;
}

}  // namespace rp
