#include "platform/dos_names.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/posix_temp_directory_test.h"

namespace rp {
namespace {

// A directory with entries that differ only in case, a subdirectory, and a
// file whose name has a byte outside a-z/A-Z.
class DosNamesInTree : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"abc", "ABC", "Abc"}) dir.writeFile(name, name);
    dir.makeDirectory("mail/Sub");
    dir.writeFile("mail/Filters.pce", "");
    dir.writeFile("\xE4.txt", "");  // a-umlaut in Latin-1
  }
  TempDirectory dir;
};

// A resolved host path as a full one: a path relative to the working
// directory ("." or ".." in front) gets the working directory's full name
// in front, its ".." steps taken.
std::string absolute(const std::string& host) {
  if (host.empty() || host.front() == '/') return host;
  std::string full = (std::filesystem::current_path() / host).lexically_normal().string();
  if (full.size() > 1 && full.back() == '/') full.pop_back();
  return full;
}

struct Resolution {
  const char* name;
  const char* hostEntry;  // under the directory; "" for the directory itself
};

TEST_F(DosNamesInTree, ResolvesNamesOntoEntries) {
  const Resolution cases[] = {
      {"ABC", "ABC"},               // exact spelling wins
      {"abc", "abc"},
      {"Abc", "Abc"},
      {"aBC", "ABC"},               // else the first match in byte order
      {"abC", "ABC"},
      {"MAIL\\FILTERS.PCE", "mail/Filters.pce"},
      {"mail/filters.PCE", "mail/Filters.pce"},
      {"MAIL\\SUB\\..\\FILTERS.PCE", "mail/Filters.pce"},
      {".\\MAIL\\.\\FILTERS.PCE", "mail/Filters.pce"},
      {"MAIL\\\\FILTERS.PCE", "mail/Filters.pce"},
      {"C:MAIL\\FILTERS.PCE", "mail/Filters.pce"},
      {"c:mail\\filters.pce", "mail/Filters.pce"},
      {"MAIL\\RULEPORT.CSV", "mail/RULEPORT.CSV"},  // no match: as given
      {"MAIL\\SUB", "mail/Sub"},
      {"MAIL\\SUB\\", "mail/Sub"},
      {"MAIL\\..", ""},
      {".", ""},
      {"C:", ""},
      {"\xC4.TXT", "\xC4.TXT"},    // only a-z fold: the Latin-1 pair differs
      {"\xE4.TXT", "\xE4.txt"},
  };
  for (const Resolution& c : cases) {
    SCOPED_TRACE(c.name);
    std::string host;
    ASSERT_TRUE(resolveDosName(c.name, &host).ok());
    EXPECT_EQ(absolute(host), *c.hostEntry ? dir.path(c.hostEntry) : dir.path());
  }
}

TEST_F(DosNamesInTree, FullUpperCasePathFindsLowerCaseDirectories) {
  std::string host;
  ASSERT_TRUE(resolveDosName(dir.dosPath() + "\\MAIL\\FILTERS.PCE", &host).ok());
  EXPECT_EQ(absolute(host), dir.path("mail/Filters.pce"));
  ASSERT_TRUE(resolveDosName(dir.dosPath() + "\\MAIL\\..\\..", &host).ok());
  EXPECT_EQ(absolute(host), dir.path().substr(0, dir.path().find_last_of('/')));
}

// The working directory t/Work beside its case twin t/WORK, each holding a
// RULEPORT.FIL: the full upper-case name of the working directory is the
// working directory, although t/WORK is spelt exactly as asked.
TEST(DosNamesOfTheWorkingDirectory, AreTheWorkingDirectoryItselfBesideACaseTwin) {
  TempDirectory dir;
  dir.writeFile("twin", "");
  dir.makeDirectory("t/Work");
  dir.makeDirectory("t/WORK");
  dir.writeFile("t/Work/RULEPORT.FIL", "this run's");
  dir.writeFile("t/WORK/RULEPORT.FIL", "stale");
  ASSERT_EQ(chdir(dir.path("t/Work").c_str()), 0);
  const std::string full = dir.dosPath() + "\\T\\WORK";
  const Resolution cases[] = {
      {"\\RULEPORT.FIL", "t/Work/RULEPORT.FIL"},
      {"\\RULEPORT.CSV", "t/Work/RULEPORT.CSV"},  // made here when created
      {"", "t/Work"},
      {"\\", "t/Work"},
      {"\\.\\RULEPORT.FIL", "t/Work/RULEPORT.FIL"},
      // What follows is searched from there as given.
      {"\\..\\WORK\\RULEPORT.FIL", "t/WORK/RULEPORT.FIL"},
      {"\\..\\..\\TWIN", "twin"},
  };
  for (const Resolution& c : cases) {
    SCOPED_TRACE(c.name);
    std::string host;
    ASSERT_TRUE(resolveDosName(full + c.name, &host).ok());
    EXPECT_EQ(absolute(host), dir.path(c.hostEntry));
  }
  // A name that only begins like the working directory is searched.
  std::string host;
  EXPECT_EQ(resolveDosName(dir.dosPath() + "\\T\\WORKS\\X", &host).error, dos::kPathNotFound);
}

// The working directory's own name holds bytes that separate or mean
// something in a DOS name; t/x, t/x/y and t/C: hold stale files that a
// search of the spelling would find instead.
TEST(DosNamesOfTheWorkingDirectory, AreTheWorkingDirectoryWhateverItsNameHolds) {
  TempDirectory dir;
  for (const char* stale : {"t/x/y/RULEPORT.FIL", "t/C:/RULEPORT.FIL", "t/x/RULEPORT.FIL"}) {
    std::filesystem::create_directories(std::filesystem::path(dir.path(stale)).parent_path());
    dir.writeFile(stale, "stale");
  }
  for (const char* here : {"t/x\\y", "t/C:\\*", "t/*", "t/x\\"}) {
    SCOPED_TRACE(here);
    dir.makeDirectory(here);
    ASSERT_EQ(chdir(dir.path(here).c_str()), 0);
    std::string full = "C:\\" + dosCurrentDirectory() + "\\RULEPORT.FIL";
    for (char& c : full) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    std::string host;
    ASSERT_TRUE(resolveDosName(full, &host).ok());
    EXPECT_EQ(absolute(host), dir.path(here) + "/RULEPORT.FIL");
    ASSERT_TRUE(resolveDosName("RULEPORT.FIL", &host).ok());
    EXPECT_EQ(absolute(host), dir.path(here) + "/RULEPORT.FIL");
  }
}

TEST_F(DosNamesInTree, RootAndItsParent) {
  for (const char* name : {"\\", "/", "C:\\", "C:\\..", "\\..\\..\\."}) {
    SCOPED_TRACE(name);
    std::string host;
    ASSERT_TRUE(resolveDosName(name, &host).ok());
    EXPECT_EQ(host, "/");
  }
}

TEST_F(DosNamesInTree, RefusesWhatItCannotResolve) {
  struct Refusal {
    std::string name;
    uint16_t error;
  };
  const Refusal cases[] = {
      {"MISSING\\FILE.TXT", dos::kPathNotFound},
      {"MAIL\\MISSING\\FILE.TXT", dos::kPathNotFound},
      {"ABC\\FILE.TXT", dos::kPathNotFound},  // a file is no directory
      {"MAIL\\FILTERS.PCE\\", dos::kPathNotFound},
      {"D:\\FILE.TXT", dos::kInvalidDrive},
      {"a:FILE.TXT", dos::kInvalidDrive},
      {"", dos::kFileNotFound},
      {std::string("ABC\0X", 5), dos::kFileNotFound},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    std::string host = "untouched";
    Status status = resolveDosName(c.name, &host);
    EXPECT_EQ(status.error, c.error);
    EXPECT_EQ(host, "untouched");
  }
}

TEST_F(DosNamesInTree, CurrentDirectoryInDosForm) {
  std::string expected = dir.path().substr(1);
  for (char& ch : expected) {
    if (ch == '/') ch = '\\';
  }
  EXPECT_EQ(dosCurrentDirectory(), expected);
  ASSERT_EQ(chdir("/"), 0);
  EXPECT_EQ(dosCurrentDirectory(), "");
}

}  // namespace
}  // namespace rp
