// ruleport-shell: the system's command interpreter, run as
// "ruleport-shell /C COMMANDLINE".
#include <string>

#include "shell/interpreter.h"
#include "shell/invocation.h"

int main(int argc, char** argv) {
  std::string commandLine;
  if (!rp::shell::takeCommandLine(argc, argv, &commandLine)) return 1;
  return rp::shell::runCommand(commandLine);
}
