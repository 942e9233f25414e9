// Running a program with "/C" and a command line, and waiting for it.
//
// The program is a DOS name, passed to the system as it stands. A name
// that stands for the root's COMMAND.COM (any spelling of \COMMAND.COM on
// the current drive) is the project's own interpreter, ruleport-shell.exe
// beside the running executable, when no such file exists: Windows has
// none.
//
// CreateProcessA gets the program's path as the application name (no
// search of PATH, no other extension tried) and the command line
// "<path>" /C <command>, the command's bytes unchanged. The child inherits
// the standard handles and the environment; the program's own files are
// never inherited. While it runs, the console's Ctrl+C and Ctrl+Break go to
// the child only, as the terminal's SIGINT does on POSIX.
//
// Load failures: kFileNotFound, kPathNotFound, kAccessDenied (a program
// held by another too) and kNotEnoughMemory as the system gives them;
// everything else kBadFormat.
// A command holding a zero byte cannot be passed and is refused with
// kBadFormat before anything is started.
#include <string>

#include "platform/windows_machine.h"

namespace rp {
namespace {

std::string fullPath(const std::string& name) {
  std::string path(MAX_PATH, '\0');
  DWORD n = GetFullPathNameA(name.c_str(), static_cast<DWORD>(path.size()), path.data(), nullptr);
  if (n > path.size()) {
    path.resize(n);
    n = GetFullPathNameA(name.c_str(), n, path.data(), nullptr);
  }
  path.resize(n <= path.size() ? n : 0);
  return path;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

bool standsForCommandCom(const std::string& program) {
  const std::string path = fullPath(program);
  return !path.empty() && sameIgnoringCase(path, fullPath("\\COMMAND.COM")) &&
         GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES;
}

// ruleport-shell.exe beside the executable; empty when there is none.
std::string installedInterpreter() {
  std::string self(MAX_PATH, '\0');
  for (;;) {
    const DWORD n = GetModuleFileNameA(nullptr, self.data(), static_cast<DWORD>(self.size()));
    if (n == 0) return std::string();
    if (n < self.size()) {
      self.resize(n);
      break;
    }
    self.resize(self.size() * 2);
  }
  std::string path = self.substr(0, self.find_last_of("\\/") + 1) + "ruleport-shell.exe";
  return GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES ? std::string() : path;
}

// The system's errors that a load can meet, as the load's own four; any
// other is a program that cannot be run.
Status loadError(DWORD error) {
  const Status status = statusFromWindowsError(error);
  switch (status.error) {
    case dos::kFileNotFound:
    case dos::kPathNotFound:
    case dos::kAccessDenied:
    case dos::kNotEnoughMemory:
      return status;
    case dos::kSharingViolation:
      return Status::dosError(dos::kAccessDenied);
    default:
      return Status::dosError(dos::kBadFormat);
  }
}

BOOL WINAPI leaveBreakToChild(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; }

// The standard handle, made inheritable so that the child gets it.
HANDLE inheritable(DWORD which) {
  const HANDLE h = GetStdHandle(which);
  if (h != nullptr && h != INVALID_HANDLE_VALUE) SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  return h;
}

}  // namespace

Status windowsExecute(std::string_view program, std::string_view command, int* exitStatus) {
  if (command.find('\0') != std::string_view::npos) return Status::dosError(dos::kBadFormat);
  std::string path(program);
  if (path.empty() || path.find('\0') != std::string::npos) return Status::dosError(dos::kFileNotFound);
  if (standsForCommandCom(path)) {
    path = installedInterpreter();
    if (path.empty()) return Status::dosError(dos::kFileNotFound);
  }
  std::string line = "\"" + path + "\" /C ";
  line.append(command);

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inheritable(STD_INPUT_HANDLE);
  startup.hStdOutput = inheritable(STD_OUTPUT_HANDLE);
  startup.hStdError = inheritable(STD_ERROR_HANDLE);
  PROCESS_INFORMATION child{};
  SetConsoleCtrlHandler(leaveBreakToChild, TRUE);
  if (!CreateProcessA(path.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child)) {
    const DWORD error = GetLastError();
    SetConsoleCtrlHandler(leaveBreakToChild, FALSE);
    return loadError(error);
  }
  CloseHandle(child.hThread);
  DWORD status = 255;
  if (WaitForSingleObject(child.hProcess, INFINITE) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(child.hProcess, &status)) {
    status = 255;
  }
  CloseHandle(child.hProcess);
  SetConsoleCtrlHandler(leaveBreakToChild, FALSE);
  *exitStatus = static_cast<int>(status);
  return Status::success();
}

}  // namespace rp
