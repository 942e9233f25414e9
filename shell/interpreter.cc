/*
 * Parses one command line, turns away everything but a well-formed copy with two operands, and
 * passes runCopy()'s result on as the exit status.
 */
#include "shell/interpreter.h"

#include "shell/command_parser.h"
#include "shell/copy_command.h"
#include "shell/messages.h"
#include "shell/output.h"

namespace rp::shell {

int runCommand(std::string_view commandLine) {
  const ParsedLine parsed = parseCommandLine(commandLine);
  if (parsed.word.empty()) return 0;
  if (!isCommandWord(parsed.word, "copy")) {
    writeMessageLine(message::kUnknownCommand);
    return 1;
  }
  // Tested after the word, so an unknown command with bad syntax is reported as unknown.
  if (parsed.status != ParseStatus::kOk) {
    writeMessageLine(message::kSyntaxError);
    return 1;
  }
  if (parsed.operands.size() != 2) {
    writeMessageLine(message::kParameterCount);
    return 1;
  }
  return runCopy(parsed.operands[0], parsed.operands[1]);
}

}  // namespace rp::shell
