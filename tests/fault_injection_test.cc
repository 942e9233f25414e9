// The whole program on the in-memory machine, with one file operation made
// to fail at its first, second, third ... call, until a run meets no fault.
//
// Every run must end either normally with the whole table, or with the error
// number that the program's error tables give for that operation and
// failure and its message; the rule table it leaves is a prefix of the whole
// one holding every block written before the fault (or, while its cut has
// not gone out, what an earlier run left); every handle is closed exactly
// once; no other file is created; and a second run on the same files,
// without the fault, gives the whole table. Each loop runs once in an empty
// directory and once over the output files of an earlier run.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "driver/run.h"
#include "driver/start.h"
#include "platform/fake_machine.h"
#include "textio/text_io.h"

namespace rp {
namespace {

using Op = FakeFiles::Op;

const std::string kFilterFile = "C:\\SRC\\FILTERS.PCE";
const std::string kWorkingCopy = "C:\\WORK\\RULEPORT.FIL";
const std::string kFirstLineFile = "C:\\WORK\\RULEPORT.OUT";
const std::string kRuleTable = "C:\\WORK\\RULEPORT.CSV";

// ---- The filter file and the table it gives --------------------------------

struct Rule {
  std::string rule, transfer;
  bool hasTransfer = false, stop = false;
  std::string inOutcoming;
  bool manual = false;
  std::string what, contains, value, conjunction, what2, contains2, value2;
};

const std::string kFirstLine = "Eudor filter rules, version 3";

std::vector<Rule> rules() {
  const std::string text(180, 'x');
  return {
      {"Newsletter", "", false, false, "incoming", false, "Subject", "contains",
       "weekly news " + text, "and", "From", "contains", "list@example.org"},
      {"Invoices", "C:\\MAIL\\INVOICES.MBX", true, true, "incoming", true, "From",
       "is", "billing@example.com " + text, "or", "Subject", "contains", "Rechnung"},
      {"Outgoing copies", "C:\\MAIL\\SENT.MBX", true, false, "outgoing", false, "To",
       "contains", "@example.net; " + text, "", "", "", ""},
      {"Spam", "", false, true, "incoming", false, "Subject", "begins with",
       "[SPAM] " + text, "and not", "From", "ends with", ".example"},
      {"Family", "C:\\MAIL\\HOME.MBX", true, false, "incoming", true, "From", "contains",
       "family " + text, "or", "To", "contains", "home@example.org"},
  };
}

std::string filterFile() {
  std::string data = kFirstLine + "\r\n";
  auto line = [&](const std::string& l) { data += l + "\r\n"; };
  for (const Rule& r : rules()) {
    line("rule " + r.rule);
    if (r.hasTransfer) line("transfer " + r.transfer);
    if (r.stop) line("stop  ");
    line(r.inOutcoming);
    if (r.manual) line("manual");
    for (const std::string* l : {&r.what, &r.contains, &r.value, &r.conjunction, &r.what2,
                                 &r.contains2, &r.value2}) {
      line(*l);
    }
  }
  return data;
}

std::string row(const std::vector<std::string>& fields) {
  std::string text;
  for (size_t i = 0; i < fields.size(); ++i) {
    text += "\"" + fields[i] + "\"" + (i + 1 < fields.size() ? ";" : "\r\n");
  }
  return text;
}

std::string header() {
  return row({"Rule", "Transfer", "In/outcoming", "Stop", "Manual", "What", "Contains",
              "Value", "Conjunction", "What2", "Contains2", "Value2"});
}

// The header and the rows of the first `count` rules.
std::string table(size_t count) {
  std::string text = header();
  std::vector<Rule> all = rules();
  for (size_t i = 0; i < count && i < all.size(); ++i) {
    const Rule& r = all[i];
    text += row({r.rule, r.transfer, r.inOutcoming, r.stop ? "stop " : "",
                 r.manual ? "manual" : "", r.what, r.contains, r.value, r.conjunction,
                 r.what2, r.contains2, r.value2});
  }
  return text;
}

std::string wholeTable() { return table(rules().size()); }

// ---- The machine, with a log of the handles ---------------------------------

// The fake files, with every handle that an open or create gave and every
// close noted, so that a close of a handle that is not open shows.
class HandleLog final : public Files {
 public:
  explicit HandleLog(FakeFiles& files) : files_(files) {}

  std::set<Handle> live;               // handles given and not closed yet
  std::vector<std::string> problems;  // closes of unknown handles, reused handles

  // The path a handle was given for; the fake never gives a handle twice.
  std::string pathOf(Handle handle) const {
    auto it = paths_.find(handle);
    return it == paths_.end() ? std::string() : it->second;
  }
  // Whether path was opened (not only created) with success.
  bool opened(const std::string& path) const { return openedPaths_.count(path) != 0; }

  std::string currentDrive() override { return files_.currentDrive(); }
  std::string currentDirectory() override { return files_.currentDirectory(); }
  Status open(std::string_view path, Access access, Handle* handle) override {
    Status status = files_.open(path, access, handle);
    given(status, *handle, path);
    if (status.ok()) openedPaths_.insert(paths_[*handle]);
    return status;
  }
  Status create(std::string_view path, Handle* handle) override {
    Status status = files_.create(path, handle);
    given(status, *handle, path);
    return status;
  }
  Status read(Handle handle, char* buffer, size_t n, size_t* got) override {
    return files_.read(handle, buffer, n, got);
  }
  Status write(Handle handle, const char* bytes, size_t n, size_t* written) override {
    return files_.write(handle, bytes, n, written);
  }
  Status seekEnd(Handle handle) override { return files_.seekEnd(handle); }
  Status close(Handle handle) override {
    if (live.erase(handle) == 0) {
      problems.push_back("close of handle " + std::to_string(handle) + ", which is not open");
    }
    return files_.close(handle);
  }
  Status deviceInfo(Handle handle, DeviceInfo* info) override {
    return files_.deviceInfo(handle, info);
  }

 private:
  void given(const Status& status, Handle handle, std::string_view path) {
    if (!status.ok()) return;
    if (!live.insert(handle).second) {
      problems.push_back("handle " + std::to_string(handle) + " given twice");
    }
    std::string upper(path);
    for (char& ch : upper) {
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    }
    paths_[handle] = upper;
  }
  FakeFiles& files_;
  std::map<Handle, std::string> paths_;
  std::set<std::string> openedPaths_;
};

// One run of the program over machine: the start, then the flow.
struct ProgramRun {
  explicit ProgramRun(FakeMachine& m)
      : machine(m),
        log(m.files),
        process(std::make_unique<TextIo>(
            Machine{log, m.console, m.display, m.keyboard, m.printer, m.host})) {}

  std::optional<int> go() {
    try {
      startRun(*process);
      runProgram(*process);
    } catch (const ProcessExit& exit) {
      return exit.status;
    }
    return std::nullopt;
  }

  FakeMachine& machine;
  HandleLog log;
  std::unique_ptr<TextIo> process;
};

// What an earlier run left behind: both longer than what this run writes.
const std::string kEarlierFirstLineFile = "the first line of a much older filter file\r\n";
const std::string kEarlierTable = std::string(3000, '#') + "\r\n";

// A machine whose interpreter copies the named filter file to the working
// copy, and whose standard input is a file, so no continue prompt waits.
// earlierRun: the current directory holds the output files of an earlier run.
std::unique_ptr<FakeMachine> freshMachine(bool earlierRun) {
  auto m = std::make_unique<FakeMachine>();
  if (earlierRun) {
    m->files.addFile(kFirstLineFile, kEarlierFirstLineFile);
    m->files.addFile(kRuleTable, kEarlierTable);
  }
  m->files.addDirectory("C:\\SRC");
  m->files.addFile(kFilterFile, filterFile());
  m->files.standardInput = DeviceInfo{};
  m->host.tail = kFilterFile + "\r";
  FakeFiles& files = m->files;
  m->host.onExecute = [&files](const FakeHost::Execution& e, int* exitStatus) {
    // copy "SOURCE" RULEPORT.FIL
    size_t open = e.command.find('"');
    size_t close = e.command.find('"', open + 1);
    std::string source = e.command.substr(open + 1, close - open - 1);
    if (!files.exists(source)) {
      *exitStatus = 1;
      return Status::success();
    }
    files.addFile(kWorkingCopy, files.contents(source));
    *exitStatus = 0;
    return Status::success();
  };
  return m;
}

// ---- The failures and the error numbers they must give -----------------------

struct Failure {
  const char* name;
  Status status;
  size_t shortBy = 0;  // a write that succeeds with this many bytes too few
};

const Failure kAccessDenied{"AccessDenied", Status::dosError(dos::kAccessDenied)};
const Failure kSharingViolation{"SharingViolation", Status::dosError(dos::kSharingViolation)};
const Failure kPathNotFound{"PathNotFound", Status::dosError(dos::kPathNotFound)};
const Failure kTooManyOpenFiles{"TooManyOpenFiles", Status::dosError(dos::kTooManyOpenFiles)};
const Failure kWriteProtected{"WriteProtected",
                              Status::criticalError(CriticalError::kWriteProtected)};
const Failure kDriveNotReady{"DriveNotReady", Status::criticalError(CriticalError::kDriveNotReady)};
const Failure kUnknownMedia{"UnknownMedia", Status::criticalError(CriticalError::kUnknownMedia)};
const Failure kGeneralFailure{"GeneralFailure",
                              Status::criticalError(CriticalError::kGeneralFailure)};
const Failure kShortWrite{"ShortWrite", Status::success(), 1};

const char* opName(Op op) {
  switch (op) {
    case Op::kOpen: return "Open";
    case Op::kCreate: return "Create";
    case Op::kRead: return "Read";
    case Op::kWrite: return "Write";
    case Op::kSeekEnd: return "SeekEnd";
    case Op::kClose: return "Close";
  }
  return "?";
}

// The error number that each failure of each operation must end the run
// with, when the call is for the working copy (input) or for an output
// file; 0 when the run goes on as if nothing had happened.
struct Expected {
  Op op;
  std::string_view failure;
  uint16_t input;
  uint16_t output;
};

constexpr Expected kExpected[] = {
    {Op::kOpen, "PathNotFound", 76, 76},
    {Op::kOpen, "TooManyOpenFiles", 53, 67},
    {Op::kOpen, "AccessDenied", 75, 75},
    {Op::kOpen, "SharingViolation", 70, 70},
    {Op::kOpen, "WriteProtected", 70, 70},
    {Op::kOpen, "DriveNotReady", 71, 71},
    {Op::kOpen, "UnknownMedia", 72, 72},
    {Op::kOpen, "GeneralFailure", 57, 57},
    {Op::kCreate, "PathNotFound", 76, 76},
    {Op::kCreate, "TooManyOpenFiles", 53, 67},
    {Op::kCreate, "AccessDenied", 75, 75},
    {Op::kCreate, "SharingViolation", 70, 70},
    {Op::kCreate, "WriteProtected", 70, 70},
    {Op::kCreate, "DriveNotReady", 71, 71},
    {Op::kCreate, "UnknownMedia", 72, 72},
    {Op::kCreate, "GeneralFailure", 57, 57},
    {Op::kRead, "AccessDenied", 75, 75},
    {Op::kRead, "SharingViolation", 70, 70},
    {Op::kRead, "WriteProtected", 70, 70},
    {Op::kRead, "DriveNotReady", 71, 71},
    {Op::kRead, "UnknownMedia", 72, 72},
    {Op::kRead, "GeneralFailure", 57, 57},
    {Op::kWrite, "AccessDenied", 75, 75},
    {Op::kWrite, "SharingViolation", 70, 70},
    {Op::kWrite, "WriteProtected", 70, 70},
    {Op::kWrite, "DriveNotReady", 71, 71},
    {Op::kWrite, "UnknownMedia", 72, 72},
    {Op::kWrite, "GeneralFailure", 57, 57},
    {Op::kWrite, "ShortWrite", 61, 61},
    // A refused move to the end leaves the file's bytes as they are.
    {Op::kSeekEnd, "AccessDenied", 0, 0},
    {Op::kSeekEnd, "SharingViolation", 0, 0},
    {Op::kSeekEnd, "WriteProtected", 70, 70},
    {Op::kSeekEnd, "DriveNotReady", 71, 71},
    {Op::kSeekEnd, "UnknownMedia", 72, 72},
    {Op::kSeekEnd, "GeneralFailure", 57, 57},
    {Op::kClose, "AccessDenied", 75, 75},
    {Op::kClose, "SharingViolation", 70, 70},
    {Op::kClose, "WriteProtected", 70, 70},
    {Op::kClose, "DriveNotReady", 71, 71},
    {Op::kClose, "UnknownMedia", 72, 72},
    {Op::kClose, "GeneralFailure", 57, 57},
};

// The row of kExpected for failure of the given call. input: the call is
// for the working copy.
uint16_t expectedError(Op op, const Failure& failure, const FakeFiles::Call& call,
                       bool input) {
  if (failure.shortBy > 0 && call.size == 0) return 0;  // a cut writes nothing to lose
  for (const Expected& e : kExpected) {
    if (e.op == op && e.failure == failure.name) return input ? e.input : e.output;
  }
  ADD_FAILURE() << "no expected error for " << opName(op) << ", " << failure.name;
  return 0;
}

// The messages of the error numbers above, as the console shows them.
std::string messageOf(uint16_t error) {
  static const std::map<uint16_t, std::string> texts = {
      {53, "Datei nicht gefunden"},
      {57, "Ger\x84te-E/A-Fehler"},
      {61, "Diskette/Festplatte voll"},
      {67, "Zu viele Dateien"},
      {70, "Zugriff nicht gestattet"},
      {71, "Diskette nicht bereit"},
      {72, "Datentr\x84gerfehler"},
      {75, "Pfad-/Datei-Zugriffsfehler"},
      {76, "Pfad nicht gefunden"},
  };
  return texts.at(error);
}

const std::string kLocation = " in Zeile Keine Zeilennummer in Modul RULEPORT an Adresse ";

size_t fatalMessages(const std::string& console) {
  size_t count = 0;
  for (size_t at = console.find(kLocation); at != std::string::npos;
       at = console.find(kLocation, at + 1)) {
    ++count;
  }
  return count;
}

// True when console holds CR LF, text, the location text with a step
// address of the form XXXX:XXXX, and CR LF.
bool holdsFatalMessage(const std::string& console, const std::string& text) {
  const std::string start = "\r\n" + text + kLocation;
  size_t at = console.find(start);
  if (at == std::string::npos) return false;
  std::string rest = console.substr(at + start.size());
  if (rest.size() < 11) return false;
  for (size_t i = 0; i < 9; ++i) {
    char c = rest[i];
    bool ok = i == 4 ? c == ':' : (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    if (!ok) return false;
  }
  return rest.compare(9, 2, "\r\n") == 0;
}

// ---- The loop -------------------------------------------------------------

struct FaultCase {
  Op op;
  Failure failure;
  bool earlierRun = false;  // the output files of an earlier run are there
};

void PrintTo(const FaultCase& c, std::ostream* out) {
  *out << opName(c.op) << ", " << c.failure.name << (c.earlierRun ? ", after an earlier run" : "");
}

std::string caseName(const testing::TestParamInfo<FaultCase>& info) {
  return std::string(opName(info.param.op)) + "_" + info.param.failure.name +
         (info.param.earlierRun ? "_AfterAnEarlierRun" : "");
}

class FaultLoop : public testing::TestWithParam<FaultCase> {};

// Whether the write of zero bytes that cuts path went out; failing is the
// index of the failing call in the calls log.
bool cutWentOut(const ProgramRun& run, const std::string& path, size_t failing,
                const Failure& failure) {
  const std::vector<FakeFiles::Call>& calls = run.machine.files.calls;
  for (size_t i = 0; i < calls.size(); ++i) {
    const FakeFiles::Call& c = calls[i];
    // A short write cannot fail to write nothing.
    bool failed = i == failing && failure.shortBy == 0;
    if (c.op == Op::kWrite && c.size == 0 && !failed && run.log.pathOf(c.handle) == path) {
      return true;
    }
  }
  return false;
}

// Checks an output file that a failed run left: until its cut went out it
// holds what it held before (earlier, or nothing); afterwards a prefix of
// whole.
void checkOutputAfterFault(const ProgramRun& run, const std::string& path, size_t failing,
                           const Failure& failure, const std::string& earlier,
                           const std::string& whole) {
  FakeFiles& files = run.machine.files;
  if (!files.exists(path)) return;
  const std::string data = files.contents(path);
  if (!cutWentOut(run, path, failing, failure)) {
    EXPECT_EQ(data, earlier) << path << " changed, but was never cut";
  } else {
    EXPECT_EQ(data, whole.substr(0, data.size())) << path << " is not a prefix of its whole";
  }
}

// Checks the rule table that a failed run left; failing is the index of the
// failing call in the calls log, and every call before it has succeeded.
void checkTableAfterFault(const ProgramRun& run, Op op, size_t failing,
                          const Failure& failure, const std::string& earlier) {
  FakeFiles& files = run.machine.files;
  if (!files.exists(kRuleTable)) return;
  checkOutputAfterFault(run, kRuleTable, failing, failure, earlier, wholeTable());
  if (!cutWentOut(run, kRuleTable, failing, failure)) return;
  const std::string csv = files.contents(kRuleTable);

  size_t blockBytes = 0;  // bytes of the whole blocks that went out before the fault
  for (size_t i = 0; i < failing; ++i) {
    const FakeFiles::Call& c = files.calls[i];
    if (c.op == Op::kWrite && c.size == kFileBufferSize && run.log.pathOf(c.handle) == kRuleTable) {
      blockBytes += c.size;
    }
  }
  EXPECT_GE(csv.size(), blockBytes) << "a whole block written before the fault is lost";

  // Unless the fault hit a write, no byte handed to the table is lost: the
  // header once the table is open, then one row per progress mark shown.
  if (op == Op::kWrite) return;
  size_t marks = 0;
  for (int r = 1; r <= run.machine.display.rows(); ++r) {
    const std::string text = run.machine.display.row(r);
    marks += static_cast<size_t>(std::count(text.begin(), text.end(), '*'));
  }
  EXPECT_EQ(csv, run.log.opened(kRuleTable) ? table(marks) : "")
      << marks << " rules converted before the fault";
}

TEST_P(FaultLoop, EveryCallOfTheOperationFailsInTurn) {
  const FaultCase& c = GetParam();
  const std::string whole = wholeTable();
  ASSERT_GT(whole.size(), 2u * 512) << "the table should span three or four blocks";
  ASSERT_LE(whole.size(), 4u * 512) << "the table should span three or four blocks";

  for (int n = 1;; ++n) {
    const std::string where = std::string(opName(c.op)) + ", " + c.failure.name +
                              ", call " + std::to_string(n) + ": ";
    SCOPED_TRACE(where);
    std::unique_ptr<FakeMachine> machine = freshMachine(c.earlierRun);
    FakeFiles& files = machine->files;
    files.faults = {FakeFiles::Fault{c.op, n, c.failure.status, c.failure.shortBy}};

    ProgramRun run(*machine);
    std::optional<int> status = run.go();
    ASSERT_TRUE(status.has_value()) << where << "the process did not end";

    const bool fired = files.count(c.op) >= n;
    size_t failing = files.calls.size();
    uint16_t error = 0;
    if (fired) {
      int seen = 0;
      for (failing = 0; failing < files.calls.size(); ++failing) {
        if (files.calls[failing].op == c.op && ++seen == n) break;
      }
      const FakeFiles::Call& call = files.calls[failing];
      error = expectedError(c.op, c.failure, call, call.path == kWorkingCopy);
    }

    const std::string& console = machine->console.output;
    if (error == 0) {
      EXPECT_EQ(*status, 0) << where << "a run without a fault ends normally";
      EXPECT_EQ(run.process->end.lastError, 0) << where;
      EXPECT_EQ(fatalMessages(console), 0u) << where << "console: " << console;
      EXPECT_EQ(files.contents(kRuleTable), whole) << where;
      EXPECT_EQ(files.contents(kFirstLineFile), kFirstLine + "\r\n") << where;
    } else {
      EXPECT_EQ(*status, 1) << where;
      EXPECT_EQ(run.process->end.lastError, error) << where << "wrong error number";
      EXPECT_EQ(fatalMessages(console), 1u) << where << "console: " << console;
      EXPECT_TRUE(holdsFatalMessage(console, messageOf(error)))
          << where << "console: " << console;
      // The count line comes before the last closing, and only a failure
      // in that closing follows it.
      bool countShown = false;
      for (int r = 1; r <= machine->display.rows(); ++r) {
        countShown = countShown || machine->display.row(r).find(" rules.") != std::string::npos;
      }
      EXPECT_EQ(countShown, run.process->step == Step::kCloseFiles)
          << where << "the count line and a failure before the last closing";
      const std::string earlierOut = c.earlierRun ? kEarlierFirstLineFile : "";
      const std::string earlierCsv = c.earlierRun ? kEarlierTable : "";
      checkOutputAfterFault(run, kFirstLineFile, failing, c.failure, earlierOut,
                            kFirstLine + "\r\n");
      checkTableAfterFault(run, c.op, failing, c.failure, earlierCsv);
    }

    EXPECT_EQ(files.openHandles(), 0) << where << "a handle was left open";
    EXPECT_TRUE(run.log.live.empty()) << where << "a handle was never closed";
    for (const std::string& problem : run.log.problems) ADD_FAILURE() << where << problem;
    for (const FakeFiles::Call& call : files.calls) {
      if (call.op == Op::kCreate) {
        EXPECT_TRUE(call.path == kWorkingCopy || call.path == kFirstLineFile ||
                    call.path == kRuleTable)
            << where << "created " << call.path;
      }
    }

    // The same files, without the fault.
    files.faults.clear();
    files.calls.clear();
    machine->console.output.clear();
    ProgramRun again(*machine);
    std::optional<int> second = again.go();
    EXPECT_EQ(second, 0) << where << "the run after the fault; console: "
                         << machine->console.output;
    EXPECT_EQ(files.contents(kRuleTable), whole) << where << "the run after the fault";
    EXPECT_EQ(files.contents(kFirstLineFile), kFirstLine + "\r\n")
        << where << "the run after the fault";
    EXPECT_EQ(files.openHandles(), 0) << where << "the run after the fault";
    for (const std::string& problem : again.log.problems) {
      ADD_FAILURE() << where << "the run after the fault: " << problem;
    }

    if (!fired) break;
  }
}

std::vector<FaultCase> faultCases() {
  const std::vector<Failure> critical = {kWriteProtected, kDriveNotReady, kUnknownMedia,
                                         kGeneralFailure};
  std::vector<FaultCase> cases;
  auto add = [&](Op op, std::vector<Failure> dosErrors, bool shortWrite) {
    for (bool earlierRun : {false, true}) {
      // Over the files of an earlier run nothing is created.
      if (earlierRun && op == Op::kCreate) continue;
      for (const Failure& f : dosErrors) cases.push_back({op, f, earlierRun});
      for (const Failure& f : critical) cases.push_back({op, f, earlierRun});
      if (shortWrite) cases.push_back({op, kShortWrite, earlierRun});
    }
  };
  const std::vector<Failure> opening = {kPathNotFound, kTooManyOpenFiles, kAccessDenied,
                                        kSharingViolation};
  const std::vector<Failure> transfer = {kAccessDenied, kSharingViolation};
  add(Op::kOpen, opening, false);
  add(Op::kCreate, opening, false);
  add(Op::kRead, transfer, false);
  add(Op::kWrite, transfer, true);
  add(Op::kSeekEnd, transfer, false);
  add(Op::kClose, transfer, false);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(FileOperations, FaultLoop, testing::ValuesIn(faultCases()), caseName);

}  // namespace
}  // namespace rp
