#include "rules/rule_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "rules/columns.h"
#include "system/keyboard_check.h"
#include "textio/fake_text_io.h"
#include "textio/file_output.h"

namespace rp {
namespace {

using namespace std::string_literals;

const std::string kFirstLineFile = "C:\\WORK\\RULEPORT.OUT";
const std::string kRuleTable = "C:\\WORK\\RULEPORT.CSV";
const std::string kHeader =
    "\"Rule\";\"Transfer\";\"In/outcoming\";\"Stop\";\"Manual\";\"What\";\"Contains\";"
    "\"Value\";\"Conjunction\";\"What2\";\"Contains2\";\"Value2\"\r\n";

using Fields = std::array<std::string, 12>;

// The record's fields are views of f, which must outlive it.
RuleRecord recordOf(const Fields& f) {
  return {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11]};
}

// The same, with the bytes of each field copied into the text store, as the
// record reader leaves them: the row is then written the way it is in a run.
RuleRecord recordInStore(TextStore& store, const Fields& f) {
  std::array<Text, 12> texts;
  for (size_t i = 0; i < f.size(); ++i) {
    char* to = store.top();
    std::copy(f[i].begin(), f[i].end(), to);
    store.advance(f[i].size());
    texts[i] = Text(to, f[i].size());
  }
  return {texts[0], texts[1], texts[2], texts[3], texts[4],  texts[5],
          texts[6], texts[7], texts[8], texts[9], texts[10], texts[11]};
}

// Where the fields of a row lie: a row of fields in the store may be
// written by the fast row path.
enum class Where { kOutsideTheStore, kInTheStore };
constexpr Where kBothPlaces[] = {Where::kOutsideTheStore, Where::kInTheStore};
const char* nameOf(Where where) {
  return where == Where::kInTheStore ? "fields in the store" : "fields outside the store";
}

// The quote and the separator as the driver makes them.
Conversion tableTexts() {
  Conversion conversion;
  conversion.quote = "\"";
  conversion.separator = ";";
  return conversion;
}

// Text I/O as the driver leaves it before the table is started: quote and
// separator made, the record mark behind them.
struct Writer : FakeTextIo {
  Writer() { conversion.recordMark = process.texts.mark(); }
  // The header row, then the row of fields, which lie where says; with
  // room set, the store has that many bytes of room left for the row.
  std::optional<int> write(const Fields& fields, Where where = Where::kOutsideTheStore,
                           std::optional<size_t> room = std::nullopt) {
    return run([&] {
      startRuleTable(process, conversion);
      RuleRecord record = where == Where::kInTheStore ? recordInStore(process.texts, fields)
                                                      : recordOf(fields);
      // As the record reader says of the records it reads.
      conversion.fieldsInBlocks = where == Where::kInTheStore;
      if (room) process.texts.advance(process.texts.room() - *room);
      writeRuleRow(process, conversion, record);
    });
  }
  Conversion conversion = tableTexts();
  // The table as it stands once every file is closed.
  std::string table() {
    run([&] { closeAllFiles(process); });
    return machine.files.contents(kRuleTable);
  }
};

TEST(RuleTable, TheHeaderRowAlone) {
  Writer f;
  ASSERT_EQ(f.run([&] { startRuleTable(f.process, f.conversion); }), std::nullopt);
  std::string table = f.table();
  EXPECT_EQ(table, kHeader);
  EXPECT_EQ(table.size(), 119u);
}

TEST(RuleTable, AnExistingLongerTableIsReplacedWhole) {
  Writer f;
  f.machine.files.addFile(kRuleTable, std::string(5000, 'x'));
  ASSERT_EQ(f.run([&] { startRuleTable(f.process, f.conversion); }), std::nullopt);
  EXPECT_EQ(f.table(), kHeader);
}

struct RowCase {
  const char* name;
  Fields fields;
  std::string row;
  size_t length;  // of the row, counted by hand
};

TEST(RuleTable, RowLayout) {
  const std::string wide(5000, 'w');
  const RowCase cases[] = {
      {"empty fields", {}, "\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\"\r\n", 37},
      {"a record with stop and manual",
       {"a", "", "in", "stop ", "manual", "what", "c", "v", "and", "w2", "c2", "v2"},
       "\"a\";\"\";\"in\";\"stop \";\"manual\";\"what\";\"c\";\"v\";\"and\";\"w2\";\"c2\";"
       "\"v2\"\r\n", 66},
      {"quotation marks inside are doubled",
       {"a\"b", "\"", "\"\"", "", "", "", "", "", "", "", "", "x\"y\""},
       "\"a\"\"b\";\"\"\"\";\"\"\"\"\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";"
       "\"x\"\"y\"\"\"\r\n", 53},
      {"semicolons, lone LF and bytes 80h to FFh stay",
       {"a;b", "x\ny", "\x80\xff\xe4", "\t", "", "", "", "", "", "", "", ";"},
       "\"a;b\";\"x\ny\";\"\x80\xff\xe4\";\"\t\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\";\"\r\n", 48},
      {"NUL and Ctrl-Z bytes stay", {"\0"s, "\x1a", "", "", "", "", "", "", "", "", "", ""},
       "\"\0\";\"\x1a\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\"\r\n"s, 39},
      {"a wide row has no line end inside",
       {wide, wide, "", "", "", "", "", "", "", "", "", wide},
       "\"" + wide + "\";\"" + wide + "\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"" + wide +
           "\"\r\n",
       15037},
  };
  for (const RowCase& c : cases) {
    for (Where where : kBothPlaces) {
      SCOPED_TRACE(std::string(c.name) + ", " + nameOf(where));
      Writer f;
      ASSERT_EQ(f.write(c.fields, where), std::nullopt);
      std::string table = f.table();
      ASSERT_EQ(table.substr(0, kHeader.size()), kHeader);
      std::string row = table.substr(kHeader.size());
      EXPECT_EQ(row, c.row);
      EXPECT_EQ(row.size(), c.length);
    }
  }
}

TEST(RuleTable, FieldsThatWereNeverSetAreEmpty) {
  Writer f;
  RuleRecord record;  // every field a Text with no bytes behind it
  ASSERT_EQ(f.run([&] {
    startRuleTable(f.process, f.conversion);
    writeRuleRow(f.process, f.conversion, record);
  }),
            std::nullopt);
  EXPECT_EQ(f.table(), kHeader + "\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\"\r\n");
}

struct LimitCase {
  const char* name;
  size_t position;  // 0-based
  std::string field;
  bool fits;
};

TEST(RuleTable, TheItemLimit) {
  const LimitCase cases[] = {
      {"32,764 bytes inside the row", 2, std::string(32764, 'a'), true},
      {"32,765 bytes inside the row", 2, std::string(32765, 'a'), false},
      {"32,765 bytes in the last field", 11, std::string(32765, 'a'), true},
      {"32,766 bytes in the last field", 11, std::string(32766, 'a'), false},
      {"a doubled quotation mark counts", 2, std::string(32762, 'a') + "\"", true},
      {"a doubled quotation mark passes the limit", 2, std::string(32763, 'a') + "\"", false},
      {"a field longer than a line", 0, std::string(70000, 'a'), false},
  };
  for (const LimitCase& c : cases) {
    for (Where where : kBothPlaces) {
      SCOPED_TRACE(std::string(c.name) + ", " + nameOf(where));
      Writer f;
      Fields fields = {"r", "t", "i", "s", "m", "w", "c", "v", "n", "w2", "c2", "v2"};
      fields[c.position] = c.field;
      std::optional<int> status = f.write(fields, where);
      std::string table = f.table();
      if (c.fits) {
        EXPECT_EQ(status, std::nullopt);
        EXPECT_NE(table.find(c.field), std::string::npos);
      } else {
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(f.process.end.lastError, 5);
        // The fields before it are written, nothing of it.
        std::string before;
        for (size_t i = 0; i < c.position; ++i) before += "\"" + fields[i] + "\";";
        EXPECT_EQ(table, kHeader + before);
      }
    }
  }
}

TEST(RuleTable, NoRoomInTheTextStore) {
  struct Case {
    const char* name;
    std::string second;  // the second field
    size_t room;         // left in the store for the row
    bool fits;
  } cases[] = {
      {"ten bytes of room", std::string(20, 'x'), 10, false},
      {"room for a buffer, one byte short of the item", std::string(700, 'x'), 702, false},
      {"room for the item exactly", std::string(700, 'x'), 703, true},
  };
  for (const Case& c : cases) {
    for (Where where : kBothPlaces) {
      SCOPED_TRACE(std::string(c.name) + ", " + nameOf(where));
      Writer f;
      const Fields fields = {"short", c.second};
      std::optional<int> status = f.write(fields, where, c.room);
      if (c.fits) {
        EXPECT_EQ(status, std::nullopt);
        EXPECT_EQ(f.table(), kHeader + "\"short\";\"" + c.second +
                                 "\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\"\r\n");
      } else {
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(f.process.end.lastError, 14);
        EXPECT_EQ(f.table(), kHeader + "\"short\";");
      }
    }
  }
}

TEST(RuleTable, EachItemGivesItsRoomBack) {
  Writer f;
  size_t top = f.process.texts.mark();
  ASSERT_EQ(f.write({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}), std::nullopt);
  EXPECT_EQ(f.process.texts.mark(), top);
}

// The fake file system, watched: each write is noted with the step that
// runs as it is made, and a Ctrl+Break is pressed during the write numbered
// breakAt (1-based, 0 for none) that reaches the disk, as the keyboard
// interrupt would come in the middle of writing a field.
class BreakOnWrite final : public Files {
 public:
  BreakOnWrite(FakeFiles& files, FakeKeyboard& keyboard, int breakAt = 1)
      : files_(files), keyboard_(keyboard), breakAt_(breakAt) {}
  struct Write {
    Step step;
    std::string bytes;
  };
  const Process* process = nullptr;  // whose step each write notes
  std::vector<Write> writes;

  std::string currentDrive() override { return files_.currentDrive(); }
  std::string currentDirectory() override { return files_.currentDirectory(); }
  Status open(std::string_view path, Access access, Handle* handle) override {
    return files_.open(path, access, handle);
  }
  Status create(std::string_view path, Handle* handle) override {
    return files_.create(path, handle);
  }
  Status read(Handle handle, char* buffer, size_t n, size_t* got) override {
    return files_.read(handle, buffer, n, got);
  }
  Status write(Handle handle, const char* bytes, size_t n, size_t* written) override {
    writes.push_back({process ? process->step : Step::kStart, std::string(bytes, n)});
    if (static_cast<int>(writes.size()) == breakAt_) {
      keyboard_.press(KeyEvent{Key::kBreak, true, false, {}});
    }
    return files_.write(handle, bytes, n, written);
  }
  Status seekEnd(Handle handle) override { return files_.seekEnd(handle); }
  Status close(Handle handle) override { return files_.close(handle); }
  Status deviceInfo(Handle handle, DeviceInfo* info) override {
    return files_.deviceInfo(handle, info);
  }

 private:
  FakeFiles& files_;
  FakeKeyboard& keyboard_;
  int breakAt_;
};

TEST(RuleTable, ABreakBetweenTwoFieldsLeavesTheFirstFieldsOfTheRow) {
  // The third field fills the 512-byte buffer: the first disk write, and
  // the break, come while it is written.
  const std::string third(600, 'x');
  const Fields fields = {"a", "b", third, "d", "e", "f", "g", "h", "i", "j", "k", "l"};
  for (Where where : kBothPlaces) {
    SCOPED_TRACE(nameOf(where));
    FakeMachine machine;
    BreakOnWrite files(machine.files, machine.keyboard);
    Machine fake = machine.machine();
    TextIo process(Machine{files, fake.console, fake.display, fake.keyboard, fake.printer,
                             fake.host});
    Conversion conversion = tableTexts();
    conversion.fieldsInBlocks = where == Where::kInTheStore;
    armKeyboardWatch(process);
    RuleRecord record = where == Where::kInTheStore ? recordInStore(process.texts, fields)
                                                    : recordOf(fields);
    std::optional<int> status;
    try {
      startRuleTable(process, conversion);
      writeRuleRow(process, conversion, record);
    } catch (const ProcessExit& exit) {
      status = exit.status;
    }
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(process.step, Step::kWriteField + 3);
    try {
      closeAllFiles(process);
    } catch (const ProcessExit&) {
    }
    EXPECT_EQ(machine.files.contents(kRuleTable), kHeader + "\"a\";\"b\";\"" + third + "\";");
  }
}

// A field of n bytes, none of them a quotation mark.
std::string bytes(size_t n, char c = 'x') { return std::string(n, c); }

// Rows whose items pass the ends of the table's 512-byte blocks at the
// places that decide when a block is written: inside an item, at an item's
// end, at a row's end, by one byte, by whole items of the longest field
// written in one pass, and by items that go the slower ways (a quotation
// mark, a field too long for one pass). The header row is 119 bytes.
struct BlockCase {
  const char* name;
  std::vector<Fields> rows;
};

const BlockCase kBlockCases[] = {
    // 119 + 13 + 13, then 383 bytes over offset 512.
    {"an item over the end", {{bytes(10), bytes(10), bytes(380)}}},
    // The third item is offsets 505 to 512.
    {"a short item over the end by one byte", {{bytes(300), bytes(80), bytes(5)}}},
    // The third item ends at offset 512; the fourth stores the next byte.
    {"an item ending at the end", {{bytes(300), bytes(80), bytes(4)}}},
    // The last item is offsets 496 to 512: its line feed is behind the end.
    {"a last item over the end between CR and LF",
     {{bytes(300), bytes(44), "", "", "", "", "", "", "", "", "", bytes(13)}}},
    // The row ends at offset 512: the next row's first item stores the next
    // byte. That row fills the second block to its end with its first
    // eleven items, and its last item, the longest written in one pass,
    // fills the third; the third row writes it.
    {"rows ending at the end, the longest item from the end",
     {{bytes(300), bytes(44), "", "", "", "", "", "", "", "", "", bytes(12)},
      {bytes(479), "", "", "", "", "", "", "", "", "", "", bytes(508)},
      {}}},
    {"a quoted field over the end", {{bytes(300), bytes(80), "ab\"cd", bytes(40)}}},
    {"fields too long for one pass", {{bytes(509), bytes(600), bytes(10), bytes(400)}}},
    {"four blocks in one row", {{bytes(508), bytes(508), bytes(508), bytes(508), bytes(20)}}},
};

// One item of the table as it should be: its bytes and the step of writing it.
struct Item {
  std::string bytes;
  Step step;
};

std::string itemOf(std::string_view field, bool last) {
  std::string item = "\"";
  for (char c : field) item += c == '"' ? std::string("\"\"") : std::string(1, c);
  return item + (last ? "\"\r\n" : "\";");
}

// The header row's items and then those of rows, in table order.
std::vector<Item> itemsOf(const std::vector<Fields>& rows) {
  std::vector<Item> items;
  for (int i = 0; i < kColumnCount; ++i) {
    items.push_back({itemOf(kColumns[i].heading, i == kColumnCount - 1), headerFieldStep(i)});
  }
  for (const Fields& row : rows) {
    for (int i = 0; i < kColumnCount; ++i) {
      items.push_back({itemOf(row[i], i == kColumnCount - 1), rowFieldStep(i)});
    }
  }
  return items;
}

// The block writes while the items are written, each with the index of the
// item that makes it: a block is written when the byte behind it is to be
// stored, so by the item that holds that byte.
struct BlockWrite {
  size_t item;
  std::string bytes;
};
std::vector<BlockWrite> blockWritesOf(const std::vector<Item>& items) {
  std::vector<BlockWrite> writes;
  std::string table;
  for (size_t i = 0; i < items.size(); ++i) {
    const size_t start = table.size();
    table += items[i].bytes;
    for (size_t end = std::max<size_t>(512, (start + 511) / 512 * 512); end < table.size();
         end += 512) {
      writes.push_back({i, table.substr(end - 512, 512)});
    }
  }
  return writes;
}

std::string tableOf(const std::vector<Item>& items, size_t count) {
  std::string table;
  for (size_t i = 0; i < count; ++i) table += items[i].bytes;
  return table;
}

// The table started and rows written, on a watched file system, with the
// fields where says; then every file closed, as the end of a run does.
struct WatchedRun {
  explicit WatchedRun(int breakAt = 0) : files(machine.files, machine.keyboard, breakAt) {
    files.process = &process;
    armKeyboardWatch(process);
  }
  std::optional<int> write(const std::vector<Fields>& rows, Where where) {
    std::optional<int> status;
    try {
      std::vector<RuleRecord> records;
      for (const Fields& fields : rows) {
        records.push_back(where == Where::kInTheStore ? recordInStore(process.texts, fields)
                                                      : recordOf(fields));
      }
      conversion.fieldsInBlocks = where == Where::kInTheStore;
      startRuleTable(process, conversion);
      for (const RuleRecord& record : records) writeRuleRow(process, conversion, record);
    } catch (const ProcessExit& exit) {
      status = exit.status;
    }
    writesOfTheRows = files.writes;
    try {
      closeAllFiles(process);
    } catch (const ProcessExit&) {
    }
    return status;
  }
  std::string table() { return machine.files.contents(kRuleTable); }

  FakeMachine machine;
  BreakOnWrite files;
  Machine fake = machine.machine();
  TextIo process{Machine{files, fake.console, fake.display, fake.keyboard, fake.printer,
                         fake.host}};
  Conversion conversion = tableTexts();
  std::vector<BreakOnWrite::Write> writesOfTheRows;
};

TEST(RuleTable, EachBlockIsWrittenByTheItemThatStoresTheByteBehindIt) {
  for (const BlockCase& c : kBlockCases) {
    const std::vector<Item> items = itemsOf(c.rows);
    const std::vector<BlockWrite> blocks = blockWritesOf(items);
    ASSERT_FALSE(blocks.empty()) << c.name;
    // The cut of the new table, then the blocks.
    std::vector<BreakOnWrite::Write> expected{{items[blocks[0].item].step, ""}};
    for (const BlockWrite& block : blocks) {
      expected.push_back({items[block.item].step, block.bytes});
    }
    for (Where where : kBothPlaces) {
      SCOPED_TRACE(std::string(c.name) + ", " + nameOf(where));
      WatchedRun run;
      ASSERT_EQ(run.write(c.rows, where), std::nullopt);
      ASSERT_EQ(run.writesOfTheRows.size(), expected.size());
      for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(run.writesOfTheRows[i].step, expected[i].step) << "write " << i;
        EXPECT_EQ(run.writesOfTheRows[i].bytes, expected[i].bytes) << "write " << i;
      }
      EXPECT_EQ(run.table(), tableOf(items, items.size()));
    }
  }
}

TEST(RuleTable, ABreakDuringABlockWriteActsBeforeTheNextItem) {
  for (const BlockCase& c : kBlockCases) {
    const std::vector<Item> items = itemsOf(c.rows);
    const std::vector<BlockWrite> blocks = blockWritesOf(items);
    for (size_t k = 0; k < blocks.size(); ++k) {
      const size_t next = blocks[k].item + 1;
      if (next == items.size()) continue;  // no check left to act on it
      for (Where where : kBothPlaces) {
        SCOPED_TRACE(std::string(c.name) + ", " + nameOf(where) + ", break at block " +
                     std::to_string(k + 1));
        // Write 1 is the cut, which comes with the first block.
        WatchedRun run(static_cast<int>(k) + 2);
        ASSERT_EQ(run.write(c.rows, where), std::optional<int>(1));
        EXPECT_EQ(run.process.step, items[next].step);
        EXPECT_EQ(run.table(), tableOf(items, next));
      }
    }
  }
}

TEST(RuleTable, AFailedBlockWriteLeavesNothingOfTheItemBehindTheBlock) {
  using Op = FakeFiles::Op;
  struct Failure {
    const char* name;
    FakeFiles::Fault fault;
    size_t kept;  // of the first block
    int error;
    bool stillOpen;
  } failures[] = {
      {"the cut fails", {Op::kWrite, 1, Status::dosError(dos::kAccessDenied)}, 0, 75, true},
      {"the block write fails", {Op::kWrite, 2, Status::dosError(dos::kAccessDenied)}, 0, 75,
       true},
      {"drive not ready", {Op::kWrite, 2, Status::criticalError(CriticalError::kDriveNotReady)},
       0, 71, true},
      {"a short write", {Op::kWrite, 2, Status::success(), 12}, 500, 61, false},
  };
  for (const BlockCase& c : kBlockCases) {
    const std::vector<Item> items = itemsOf(c.rows);
    const std::vector<BlockWrite> blocks = blockWritesOf(items);
    for (const Failure& failure : failures) {
      for (Where where : kBothPlaces) {
        SCOPED_TRACE(std::string(c.name) + ", " + failure.name + ", " + nameOf(where));
        WatchedRun run;
        run.machine.files.faults.push_back(failure.fault);
        // The table at the moment of the error, before the end closes it.
        int open = -1;
        int waiting = -1;
        run.machine.console.beforeWrite = [&] {
          if (open != -1) return;
          const OpenFile* table = run.process.files.find(3);
          open = table != nullptr;
          if (table) waiting = table->position;
        };
        ASSERT_EQ(run.write(c.rows, where), std::optional<int>(1));
        EXPECT_EQ(run.process.end.lastError, failure.error);
        EXPECT_EQ(run.process.step, items[blocks[0].item].step);
        EXPECT_EQ(open, failure.stillOpen ? 1 : 0);
        EXPECT_EQ(waiting, failure.stillOpen ? 0 : -1);
        EXPECT_EQ(run.table(), blocks[0].bytes.substr(0, failure.kept));
      }
    }
  }
}

struct FirstLineCase {
  const char* name;
  std::string line;
};

TEST(FirstLineFile, HoldsTheLineAndCrLf) {
  const FirstLineCase cases[] = {
      {"an ordinary line", "Eudor filter file 2.0"},
      {"an empty line", ""},
      {"bytes pass unchanged", "a\"b;\x84\n\x1a"},
      {"a line longer than a buffer", std::string(1500, 'z')},
  };
  for (const FirstLineCase& c : cases) {
    SCOPED_TRACE(c.name);
    Writer f;
    f.machine.files.addFile(kFirstLineFile, std::string(4000, 'o'));
    ASSERT_EQ(f.run([&] { writeFirstLineFile(f.process, c.line); }), std::nullopt);
    EXPECT_EQ(f.machine.files.contents(kFirstLineFile), c.line + "\r\n");
    EXPECT_EQ(f.process.files.find(2), nullptr);
    EXPECT_EQ(f.process.outputFile, 0);
  }
}

}  // namespace
}  // namespace rp
