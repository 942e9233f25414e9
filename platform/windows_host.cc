// The rest of the system on Windows: version, command line, environment,
// the interpreter, memory, the processor's faults and the end of the
// process.
//
// The command line and the environment are the system's wide ones,
// converted to the active code page without best fit (windows_names.h): a
// command line with a character that has no bytes there is refused, and in
// the environment such a character is '?', which names no file.
//
// At the start the system is told never to ask the user about a drive
// (SetErrorMode(SEM_FAILCRITICALERRORS)): a drive that is not ready is a
// critical error that the program reports.
//
// Faults: a vectored exception handler gives an integer or floating divide
// fault (and the quotient overflow that DOS reports the same way) to the
// program's fault handler as the divide error, and a stack overflow as
// such; SetThreadStackGuarantee keeps room on the stack for that handler.
// Every other exception, abort() and the two faults while no handler is in
// place end with status 255, a low-level failure, after the console is put
// back and one line on standard error names the exception.
#include <atomic>
#include <csignal>
#include <string>

#include "platform/windows_command_tail.h"
#include "platform/windows_machine.h"
#include "platform/windows_names.h"

namespace rp {
namespace {

// Room kept on the stack for the handler after a stack overflow.
constexpr ULONG kStackGuarantee = 256 * 1024;

std::atomic<FaultHandler> gFaultHandler{nullptr};
std::atomic<bool> gInFault{false};

void writeError(std::string_view text) {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD put = 0;
  if (error != nullptr && error != INVALID_HANDLE_VALUE) {
    WriteFile(error, text.data(), static_cast<DWORD>(text.size()), &put, nullptr);
  }
}

[[noreturn]] void crash(DWORD code) {
  console::restoreDisplay();
  console::restoreKeyboard();
  char line[64] = "\r\nruleport: ended by exception ";
  size_t n = sizeof "\r\nruleport: ended by exception " - 1;
  for (int shift = 28; shift >= 0; shift -= 4) line[n++] = "0123456789ABCDEF"[(code >> shift) & 0xF];
  line[n++] = '\r';
  line[n++] = '\n';
  writeError(std::string_view(line, n));
  TerminateProcess(GetCurrentProcess(), 255);
  ExitProcess(255);
}

bool isDivideFault(DWORD code) {
  switch (code) {
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_STACK_CHECK:
      return true;
    default:
      return false;
  }
}

// The program's handler for the two faults; does not return when it takes
// one. Anything else goes on to the rest of the system's handling.
LONG CALLBACK onException(EXCEPTION_POINTERS* info) {
  const DWORD code = info->ExceptionRecord->ExceptionCode;
  const bool divide = isDivideFault(code);
  if (!divide && code != EXCEPTION_STACK_OVERFLOW) return EXCEPTION_CONTINUE_SEARCH;
  FaultHandler handler = gFaultHandler.load();
  if (handler == nullptr || gInFault.exchange(true)) crash(code);
  handler(divide ? Fault::kDivideError : Fault::kStackOverflow);
  crash(code);
}

LONG WINAPI onUnhandled(EXCEPTION_POINTERS* info) { crash(info->ExceptionRecord->ExceptionCode); }

void onAbort(int) { crash(STATUS_FATAL_APP_EXIT); }

class WindowsHost final : public Host {
 public:
  WindowsHost() {
    SetErrorMode(SEM_FAILCRITICALERRORS);
    SetUnhandledExceptionFilter(onUnhandled);
    std::signal(SIGABRT, onAbort);
    // The name as typed or none: every file name of the run is made from
    // the current directory, so it must convert too.
    const wchar_t* line = GetCommandLineW();
    std::string bytes, drive, directory;
    if (narrowName(line == nullptr ? L"" : line, &bytes) && currentDirectoryNames(&drive, &directory)) {
      tail_ = std::string(commandTailOf(bytes)) + '\r';
    }
  }

  DosVersion version() override { return DosVersion{6, 22}; }
  std::optional<std::string> commandTail() override { return tail_; }

  std::vector<std::string> environment() override {
    std::vector<std::string> entries;
    wchar_t* block = GetEnvironmentStringsW();
    if (block == nullptr) return entries;
    for (const wchar_t* entry = block; *entry != L'\0';) {
      const std::wstring_view text(entry);
      entries.push_back(narrowText(text));
      entry += text.size() + 1;
    }
    FreeEnvironmentStringsW(block);
    return entries;
  }

  Status execute(std::optional<std::string_view> program, std::string_view commandText, int* exitStatus) override {
    return windowsExecute(program, commandText, exitStatus);
  }

  Memory memory() override { return Memory{}; }

  void takeOverFaults(FaultHandler handler) override {
    gFaultHandler.store(handler);
    if (installed_ != nullptr) return;
    ULONG guarantee = kStackGuarantee;
    SetThreadStackGuarantee(&guarantee);
    installed_ = AddVectoredExceptionHandler(1, onException);
  }

  void putBackFaults() override {
    gFaultHandler.store(nullptr);
    if (installed_ == nullptr) return;
    RemoveVectoredExceptionHandler(installed_);
    installed_ = nullptr;
  }

  Status holdCurrentDirectory() override { return windowsHoldCurrentDirectory(); }

 protected:
  void terminate(int status) override {
    console::flushOutput();
    console::finishDisplay();
    console::restoreDisplay();
    console::restoreKeyboard();
    console::awaitControlEvents();
    ExitProcess(static_cast<UINT>(status));
  }

 private:
  std::optional<std::string> tail_;
  void* installed_ = nullptr;
};

}  // namespace

Host& windowsHost() {
  static WindowsHost host;
  return host;
}

}  // namespace rp
