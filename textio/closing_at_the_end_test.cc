// The end of the process closes the files through the hook that text I/O
// hands down: every file with its waiting bytes, each once, and an open
// statement ended.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "system/end_texts_test.h"
#include "system/fatal.h"
#include "textio/fake_text_io.h"
#include "textio/file_opening.h"
#include "textio/output_statement.h"

namespace rp {
namespace {

using Op = FakeFiles::Op;

// Text I/O in the middle of a run, on a console that is interactive or
// not, with one key ready to be typed at the continue prompt.
struct Ending {
  explicit Ending(bool interactive = false) {
    p.end.interactive = interactive;
    p.step = Step::kWriteRuleRow;
    f.machine.keyboard.typed.push_back(KeyEvent{Key::kOther, false, false, "k"});
  }
  // Runs body, which must end the process; returns its exit status.
  int end(const std::function<void()>& body) {
    std::optional<int> status = f.run(body);
    EXPECT_TRUE(status) << "the process did not end";
    return status.value_or(-1);
  }

  // ruleport.out open as file 2 with "first" written to it, and
  // ruleport.csv as file 3 with the output statement of table, which
  // ends with a line end when lineEnd; nothing has reached the disk yet.
  void openTwoFiles(Text table, bool lineEnd) {
    ASSERT_FALSE(f.run([&] {
      openFile(p, "O", 2, "ruleport.out");
      openFile(p, "O", 3, "ruleport.csv");
      selectOutput(p, 2);
      writeTextLine(p, "first");
      selectOutput(p, 3);
      if (lineEnd) {
        writeTextLine(p, table);
      } else {
        writeText(p, table);
      }
    }));
  }

  FakeTextIo f;
  TextIo& p = f.process;
  const std::string& console = f.machine.console.output;
  FakeFiles& files = f.machine.files;
};

TEST(EndProcess, EndsAnOpenOutputStatement) {
  Ending e;
  ASSERT_FALSE(e.f.run([&] { openFile(e.p, "O", 2, "ruleport.out"); }));
  e.p.outputFile = 3;  // a statement that selected file 3, which is not open
  e.end([&] { raiseFatal(e.p, 61); });
  EXPECT_EQ(e.p.outputFile, 0);
}

TEST(EndProcess, ClosesEveryFileWithItsWaitingBytes) {
  Ending e;
  e.openTwoFiles("\"a\";", /*lineEnd=*/false);  // a statement still open
  e.end([&] { raiseFatal(e.p, 61); });
  EXPECT_EQ(e.files.contents("C:\\WORK\\RULEPORT.OUT"), "first\r\n");
  EXPECT_EQ(e.files.contents("C:\\WORK\\RULEPORT.CSV"), "\"a\";");
  EXPECT_EQ(e.files.openHandles(), 0);
  EXPECT_EQ(e.p.files.count, 0u);
}

TEST(EndProcess, AFailureWhileClosingIsReportedAndEveryFileClosedOnce) {
  // Faults counted from the start of the end: write 1 is the cut of
  // ruleport.out, write 2 its bytes; close 1 is ruleport.out.
  struct Case {
    const char* name;
    FakeFiles::Fault fault;
    FatalCode error;
    std::string text;
  } cases[] = {
      {"disk full", {Op::kWrite, 2, Status::success(), 3}, 61, "Diskette/Festplatte voll"},
      {"close refused", {Op::kClose, 1, Status::dosError(dos::kAccessDenied)}, 75,
       "Pfad-/Datei-Zugriffsfehler"},
  };
  for (const Case& c : cases) {
    Ending e(/*interactive=*/true);
    e.openTwoFiles("row", /*lineEnd=*/true);
    FakeFiles::Fault fault = c.fault;
    fault.nth += e.files.count(fault.op);
    e.files.faults.push_back(fault);
    const size_t callsBefore = e.files.calls.size();
    EXPECT_EQ(e.end([&] { raiseFatal(e.p, 53); }), 1) << c.name;

    EXPECT_EQ(e.p.end.lastError, c.error) << c.name;
    // Both messages with the step during which the end began, one prompt.
    const std::string where = location(Step::kWriteRuleRow) + "\r\n";
    EXPECT_EQ(e.console, "\r\nDatei nicht gefunden" + where + "\r\n" + c.text + where + kPrompt)
        << c.name;
    std::multiset<Handle> closed;
    for (size_t i = callsBefore; i < e.files.calls.size(); ++i) {
      if (e.files.calls[i].op == Op::kClose) closed.insert(e.files.calls[i].handle);
    }
    EXPECT_EQ(closed.size(), 2u) << c.name;
    EXPECT_EQ(std::set<Handle>(closed.begin(), closed.end()).size(), 2u) << c.name;
    EXPECT_EQ(e.files.openHandles(), 0) << c.name;
    // The file after the failed one still gets its bytes.
    EXPECT_EQ(e.files.contents("C:\\WORK\\RULEPORT.CSV"), "row\r\n") << c.name;
  }
}

}  // namespace
}  // namespace rp
