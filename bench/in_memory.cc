// The conversion on the in-memory machine: ruleport's own work with no
// system call in it.
//
// Reads a filter file into memory and converts it as the program does after
// the working copy is made (open file 1, the first line, RULEPORT.OUT, the
// table's header, then every record and its row), through a Files that
// hands out the file's bytes and counts the table's. The screen is left out:
// no mark, no count line. Each round is timed twice: reading the records
// alone, then the whole conversion; the difference is the writing of the
// rows. Prints the median of each over the rounds, in ms and ns per rule.
//
// Usage: bench_in_memory FILTERS [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver/run_state.h"
#include "platform/fake_machine.h"
#include "rules/rule_record.h"
#include "rules/rule_table.h"
#include "textio/file_opening.h"
#include "textio/file_output.h"
#include "textio/line_input.h"
#include "textio/text_io.h"

namespace {

using rp::Files;
using rp::Handle;
using rp::Status;

// Files that hold one input file in memory and take any output without
// keeping it. Nothing here can fail. The tests' FakeFiles would do, but it
// keeps every call and every byte written so that tests can look at them,
// and its cost per call would be timed with the program's.
class MemoryFiles final : public Files {
 public:
  explicit MemoryFiles(const std::string& input) : input_(input) {}

  size_t written = 0;

  std::string currentDrive() override { return "C:"; }
  std::string currentDirectory() override { return "\\WORK"; }
  Status open(std::string_view, Access, Handle* handle) override {
    *handle = kInput;
    return Status::success();
  }
  Status create(std::string_view, Handle* handle) override {
    *handle = kOutput;
    return Status::success();
  }
  Status read(Handle, char* buffer, size_t n, size_t* got) override {
    *got = std::min(n, input_.size() - position_);
    std::memcpy(buffer, input_.data() + position_, *got);
    position_ += *got;
    return Status::success();
  }
  Status write(Handle, const char*, size_t n, size_t* done) override {
    written += n;
    *done = n;
    return Status::success();
  }
  Status seekEnd(Handle) override { return Status::success(); }
  Status close(Handle) override { return Status::success(); }
  Status deviceInfo(Handle, rp::DeviceInfo* info) override {
    *info = rp::DeviceInfo{};
    return Status::success();
  }

 private:
  static constexpr Handle kInput = 5;
  static constexpr Handle kOutput = 6;
  const std::string& input_;
  size_t position_ = 0;
};

struct Outcome {
  double seconds = 0;
  long rules = 0;
  size_t written = 0;
};

// One conversion of input; rows false reads the records alone.
Outcome convert(const std::string& input, bool rows) {
  rp::FakeMachine machine;
  MemoryFiles files(input);
  const rp::Machine fake = machine.machine();
  rp::TextIo p(rp::Machine{files, fake.console, fake.display, fake.keyboard, fake.printer,
                             fake.host});
  rp::RunState run;
  run.conversion.quote = "\"";
  run.conversion.separator = ";";
  Outcome outcome;
  const auto start = std::chrono::steady_clock::now();
  try {
    rp::openFile(p, "I", 1, "RULEPORT.FIL");
    run.firstLine = rp::readLine(p, 1);
    run.conversion.recordMark = p.texts.mark();
    rp::writeFirstLineFile(p, run.firstLine);
    rp::startRuleTable(p, run.conversion);
    while (!rp::atEndOfFile(p, 1)) {
      rp::readRuleRecord(p, run.conversion, run.record);
      if (rows) rp::writeRuleRow(p, run.conversion, run.record);
      ++outcome.rules;
    }
    rp::closeAllFiles(p);
  } catch (const rp::ProcessExit&) {
    std::fprintf(stderr, "the conversion ended with code %d (%Xh) after %ld rules\n",
                 p.end.lastError, static_cast<unsigned>(p.end.lastError), outcome.rules);
    std::exit(1);
  }
  outcome.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  outcome.written = files.written;
  return outcome;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILTERS [ROUNDS]\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }
  const std::string input{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

  std::vector<double> reading;
  std::vector<double> whole;
  Outcome last;
  for (int i = 0; i < rounds; ++i) {
    reading.push_back(convert(input, false).seconds);
    last = convert(input, true);
    whole.push_back(last.seconds);
  }
  const double rules = static_cast<double>(std::max(1L, last.rules));
  const auto show = [rules](const char* what, double seconds) {
    std::printf("%-22s %9.1f ms %7.1f ns/rule\n", what, seconds * 1e3, seconds * 1e9 / rules);
  };
  std::printf("%ld rules, %zu bytes written, median of %d rounds\n", last.rules, last.written,
              rounds);
  show("reading the records", median(reading));
  show("writing the rows", median(whole) - median(reading));
  show("whole conversion", median(whole));
  return 0;
}
