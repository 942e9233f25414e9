// Running a program with "/C" and a command line, and waiting for it.
//
// The program is a DOS name, run as named, or nothing for the system's own
// interpreter: ruleport-shell beside the running executable, else in
// ../libexec/ruleport/ beside it. A COMMAND.COM in the host root is never
// taken for it.
//
// The program is started from its resolved path only: no PATH search, and
// no shell for a file that is not an executable (that is kBadFormat). The
// child gets the program's environment and the signal state of
// childSignals() below. While it runs, this process has SIGCHLD at its
// default, so that the child can be waited for, and passes SIGINT, SIGTERM
// and SIGHUP that it is sent on to the child (posix_end_signals.h): the
// process takes the break end once the child has ended.
//
// Load failures: ENOENT kFileNotFound; ENOTDIR, ELOOP, ENAMETOOLONG
// kPathNotFound; EACCES, EPERM, EISDIR, ETXTBSY kAccessDenied; ENOMEM,
// EAGAIN kNotEnoughMemory; ENOEXEC and anything else kBadFormat. A command
// holding a zero byte cannot be passed as one argument and is refused with
// kBadFormat before anything is started.
//
// Exit status: the child's; a child ended by a signal gives 128 plus the
// signal number, and a child whose end could not be learnt gives 255.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#if RULEPORT_HAVE_GETAUXVAL
#include <sys/auxv.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/dos_names.h"
#include "platform/posix_end_signals.h"
#include "platform/posix_inherited_signals.h"
#include "platform/posix_machine.h"

extern char** environ;

namespace rp {
namespace {

// The name the program was started by (argv[0]), noted at the start.
std::string gStartName;

// name with its links resolved, or empty.
std::string resolved(const char* name) {
  std::string path;
  if (char* real = realpath(name, nullptr)) {
    path = real;
    free(real);
  }
  return path;
}

// The executable that name starts: name itself when it holds a '/', else
// the first of PATH's directories that has an executable file so called.
std::string startedBy(const std::string& name) {
  if (name.empty()) return std::string();
  if (name.find('/') != std::string::npos) return resolved(name.c_str());
  const char* search = getenv("PATH");
  std::string dirs = search != nullptr ? search : "";
  for (size_t at = 0; at <= dirs.size();) {
    size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(at, end - at);
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    struct stat info;
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return resolved(candidate.c_str());
    }
    at = end + 1;
  }
  return std::string();
}

// The executable's own full path, links resolved: from /proc, else (no
// /proc mounted) from the name given to execve(), else from the name it was
// started by; empty when unknown. The names are relative to the directory
// it was run in, which the program never leaves.
std::string ownExecutable() {
#if RULEPORT_HAVE_PROC_SELF_EXE
  std::string self(4096, '\0');
  ssize_t n = readlink("/proc/self/exe", self.data(), self.size());
  if (n > 0 && static_cast<size_t>(n) < self.size()) {
    self.resize(static_cast<size_t>(n));
    return self;
  }
#endif
#if RULEPORT_HAVE_GETAUXVAL
  if (const char* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN))) {
    std::string path = resolved(started);
    if (!path.empty()) return path;
  }
#endif
  return startedBy(gStartName);
}

// The interpreter installed beside the executable; empty when none is.
std::string installedInterpreter() {
  std::string self = ownExecutable();
  if (self.empty()) return std::string();
  std::string dir = self.substr(0, self.find_last_of('/') + 1);
  for (const char* candidate : {"ruleport-shell", "../libexec/ruleport/ruleport-shell"}) {
    std::string path = dir + candidate;
    struct stat info;
    if (stat(path.c_str(), &info) == 0) return path;
  }
  return std::string();
}

Status spawnError(int err) {
  switch (err) {
    case ENOENT:
      return Status::dosError(dos::kFileNotFound);
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return Status::dosError(dos::kPathNotFound);
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return Status::dosError(dos::kAccessDenied);
    case ENOMEM:
    case EAGAIN:
      return Status::dosError(dos::kNotEnoughMemory);
    default:
      return Status::dosError(dos::kBadFormat);
  }
}

// SIGCHLD at its default while the child runs, so that the child can be
// waited for; put back by the destructor.
class ChildSignals {
 public:
  ChildSignals() {
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(SIGCHLD, &byDefault, &child_);
  }
  ~ChildSignals() { sigaction(SIGCHLD, &child_, nullptr); }
  ChildSignals(const ChildSignals&) = delete;
  ChildSignals& operator=(const ChildSignals&) = delete;

 private:
  struct sigaction child_;
};

// The signal state that a program this process starts begins with, as if
// it had been started by whoever started this process: an empty signal
// mask, and every signal at its default action, those that this process
// catches or ignores itself (SIGPIPE, SIGXFSZ) included, except the ones
// that were ignored when this process started, which stay ignored
// (posix_inherited_signals.h). Sets attributes to give it.
int childSignals(posix_spawnattr_t* attributes) {
  sigset_t defaults, mask;
  sigfillset(&defaults);
  for (int signal = 1; signal < NSIG; ++signal) {
    if (inherited_signals::ignored(signal)) sigdelset(&defaults, signal);
  }
  sigdelset(&defaults, SIGKILL);
  sigdelset(&defaults, SIGSTOP);
  sigemptyset(&mask);
  if (int err = posix_spawnattr_setsigdefault(attributes, &defaults)) return err;
  if (int err = posix_spawnattr_setsigmask(attributes, &mask)) return err;
  return posix_spawnattr_setflags(attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

int spawn(const std::string& path, std::string_view command, pid_t* pid) {
  posix_spawnattr_t attributes;
  if (int err = posix_spawnattr_init(&attributes)) return err;
  if (int err = childSignals(&attributes)) {
    posix_spawnattr_destroy(&attributes);
    return err;
  }

  std::string program = path, option = "/C", text(command);
  char* argv[] = {program.data(), option.data(), text.data(), nullptr};
  int err = posix_spawn(pid, path.c_str(), nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  return err;
}

}  // namespace

void noteStartName(const char* name) { gStartName = name != nullptr ? name : ""; }

Status posixExecute(std::optional<std::string_view> program, std::string_view command,
                    int* exitStatus) {
  if (command.find('\0') != std::string_view::npos) return Status::dosError(dos::kBadFormat);
  std::string path;
  if (program) {
    Status status = resolveDosName(*program, &path);
    if (status.error == dos::kInvalidDrive) return Status::dosError(dos::kPathNotFound);
    if (!status.ok()) return status;
  } else {
    path = installedInterpreter();
    if (path.empty()) return Status::dosError(dos::kFileNotFound);
  }

  ChildSignals signals;
  pid_t pid;
  {
    // A signal to end that comes while the child starts is passed on too.
    end_signals::Hold hold;
    if (int err = spawn(path, command, &pid)) return spawnError(err);
    end_signals::setChild(pid);
  }
  int wstatus;
  pid_t r;
  do {
    r = waitpid(pid, &wstatus, 0);
  } while (r < 0 && errno == EINTR);
  end_signals::setChild(0);
  if (r != pid) {
    *exitStatus = 255;
  } else if (WIFEXITED(wstatus)) {
    *exitStatus = WEXITSTATUS(wstatus);
  } else if (WIFSIGNALED(wstatus)) {
    *exitStatus = 128 + WTERMSIG(wstatus);
  } else {
    *exitStatus = 255;
  }
  return Status::success();
}

}  // namespace rp
