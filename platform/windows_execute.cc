// Running a program with "/C" and a command line, and waiting for it.
//
// The program is a DOS name, passed to the system as it stands, or nothing
// for the system's own interpreter: ruleport-shell.exe beside the running
// executable, found by the executable's wide name. No file is ever taken
// for it, a COMMAND.COM in a drive's root least of all: others may write
// there.
//
// CreateProcessW gets the program's name as the application name (no
// search of PATH, no other extension tried) and the command line
// "<name>" /C <command>, the bytes converted from the active code page
// without any change of character. The child inherits the standard handles
// and the environment; the program's own files are never inherited. While
// it runs, the console's Ctrl+C and Ctrl+Break go to the child only, as the
// terminal's SIGINT does on POSIX.
//
// Load failures: kFileNotFound, kPathNotFound, kAccessDenied (a program
// held by another too) and kNotEnoughMemory as the system gives them;
// everything else kBadFormat.
// A command holding a zero byte, or bytes that do not convert, cannot be
// passed and is refused with kBadFormat before anything is started.
#include <string>

#include "platform/windows_machine.h"
#include "platform/windows_names.h"

namespace rp {
namespace {

// ruleport-shell.exe beside the executable; empty when there is none.
std::wstring installedInterpreter() {
  std::wstring self = ownExecutable();
  const size_t separator = self.find_last_of(L"\\/");
  if (self.empty() || separator == std::wstring::npos) return std::wstring();
  std::wstring path = self.substr(0, separator + 1) + L"ruleport-shell.exe";
  std::wstring name;
  if (!systemName(std::wstring_view(path), &name) || GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES) {
    return std::wstring();
  }
  return path;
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

Status windowsExecute(std::optional<std::string_view> program, std::string_view command, int* exitStatus) {
  if (command.find('\0') != std::string_view::npos) return Status::dosError(dos::kBadFormat);
  std::wstring path;
  if (!program) {
    path = installedInterpreter();
    if (path.empty()) return Status::dosError(dos::kFileNotFound);
  } else if (program->empty() || program->find('\0') != std::string_view::npos || !wideName(*program, &path)) {
    return Status::dosError(dos::kFileNotFound);
  }
  std::wstring text;
  if (!wideName(command, &text)) return Status::dosError(dos::kBadFormat);
  std::wstring line = L"\"" + path + L"\" /C " + text;

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inheritable(STD_INPUT_HANDLE);
  startup.hStdOutput = inheritable(STD_OUTPUT_HANDLE);
  startup.hStdError = inheritable(STD_ERROR_HANDLE);
  PROCESS_INFORMATION child{};
  SetConsoleCtrlHandler(leaveBreakToChild, TRUE);
  if (!CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child)) {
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
