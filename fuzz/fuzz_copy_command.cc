// The copy command on arbitrary command-line text: readCommandArgument
// (through the fake host's command tail), copyCommand, and the
// interpreter's parser of shell/command_parser.h, which decides what the
// interpreter copies.
//
// The argument as the user meant it is the argument without the pair of
// quotation marks that encloses it (when its first and last byte are
// quotation marks and it has two bytes or more), else the argument itself.
//
// Properties:
// - readCommandArgument drops leading blanks, stops at the first CR or NUL
//   and makes a-z upper case; copyCommand passes an enclosed argument
//   unchanged and encloses any other in quotation marks;
// - the interpreter accepts the command exactly when the meant name holds
//   no quotation mark (no file name can carry one), and then it is copy
//   with two operands: the meant name as the source and RULEPORT.FIL as the
//   destination. So the interpreter copies the one file named, to
//   RULEPORT.FIL, or nothing;
// - runCommandLine hands the interpreter the command byte for byte, or
//   raises error 5 and runs nothing when it is longer than 124 bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "driver/command_line.h"
#include "driver/run.h"
#include "fuzz/check.h"
#include "shell/command_parser.h"
#include "textio/fake_text_io.h"
#include "textio/text_io.h"

namespace {

using rp::fuzz::check;
using rp::fuzz::shown;

std::string expectedArgument(std::string_view tail) {
  size_t start = 0;
  while (start < tail.size() && tail[start] == ' ') ++start;
  std::string argument;
  for (size_t i = start; i < tail.size() && tail[i] != '\r' && tail[i] != '\0'; ++i) {
    const char c = tail[i];
    argument += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return argument;
}

bool enclosed(std::string_view argument) {
  return !argument.empty() && argument.front() == '"' && argument.back() == '"';
}

std::string meantName(std::string_view argument) {
  if (argument.size() >= 2 && enclosed(argument)) {
    return std::string(argument.substr(1, argument.size() - 2));
  }
  return std::string(argument);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string typed(reinterpret_cast<const char*>(data), size);
  // One machine for every input, made as new before each.
  static rp::FakeTextIo f;
  f.reset();
  f.machine.host.tail = typed + "\r";

  std::string argument;
  check(!f.run([&] { argument = std::string(rp::readCommandArgument(f.process)); }),
        "readCommandArgument returns");
  const std::string want = expectedArgument(*f.machine.host.tail);
  check(argument == want, "readCommandArgument gives the argument", [&] {
    return shown("tail", *f.machine.host.tail) + shown("want", want) + shown("got", argument);
  });

  const std::string command = rp::copyCommand(argument);
  const std::string wantCommand =
      "copy " + (enclosed(argument) ? argument : "\"" + argument + "\"") + " RULEPORT.FIL";
  check(command == wantCommand, "copyCommand builds the copy command",
        [&] { return shown("want", wantCommand) + shown("got", command); });

  const rp::shell::ParsedLine parsed = rp::shell::parseCommandLine(command);
  const bool accepted = parsed.status == rp::shell::ParseStatus::kOk &&
                        rp::shell::isCommandWord(parsed.word, "copy") &&
                        parsed.operands.size() == 2;
  const std::string meant = meantName(argument);
  auto detail = [&] {
    std::string text = shown("command", command) + shown("meant", meant) +
                       "status: " + std::to_string(static_cast<int>(parsed.status)) + "\n" +
                       shown("word", parsed.word);
    for (std::string_view operand : parsed.operands) text += shown("operand", operand);
    return text;
  };
  check(accepted == (meant.find('"') == std::string::npos),
        "the command is accepted exactly when the name holds no quotation mark", detail);
  if (accepted) {
    check(parsed.operands[0] == meant, "the source is the name the user meant", detail);
    check(parsed.operands[1] == "RULEPORT.FIL", "the destination is RULEPORT.FIL", detail);
  }

  // The interpreter is handed exactly these bytes, or nothing at all when
  // the line passes 124 bytes.
  int exitStatus = -1;
  auto status = f.run([&] { exitStatus = rp::runCommandLine(f.process, command); });
  const auto& executions = f.machine.host.executions;
  if (command.size() > rp::kMaxCommandLength) {
    check(status && f.process.end.lastError == 5, "a command past 124 bytes raises error 5");
    check(executions.empty(), "a command past 124 bytes runs nothing");
  } else {
    check(!status && exitStatus == 0, "the interpreter runs and its status comes back");
    check(executions.size() == 1 && executions[0].command == command,
          "the interpreter gets the command unchanged", [&] {
            return executions.empty() ? std::string("nothing run")
                                      : shown("got", executions[0].command);
          });
  }
  return 0;
}
