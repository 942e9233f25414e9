#include "platform/windows_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/windows_temp_directory_test.h"

namespace rp {
namespace {

constexpr UINT kWestern = 1252;

// A name comes through as typed or not at all: best fit would make the
// fullwidth quotation mark, ampersand and greater-than sign of a file name
// into the interpreter's own '"', '&' and '>', and Omega into 'O'.
TEST(WindowsNames, NoCharacterBecomesAnother) {
  struct Case {
    const wchar_t* wide;
    UINT codePage;
    const char* bytes;  // nullptr: refused
  };
  const Case cases[] = {
      {L"f.pce\xFF02 \xFF06 echo INJECTED\xFF1E pwned.txt", kWestern, nullptr},
      {L"\x03A9mega.pce", kWestern, nullptr},
      {L"\x0410\x043D\x043D\x0430.pce", kWestern, nullptr},
      {L"\x65E5\x672C.pce", kWestern, nullptr},
      {L"Gr\x00FC\x00DF\x0065 \x20AC.pce", kWestern, "Gr\xFC\xDF" "e \x80.pce"},
      {L"plain ?*.pce", kWestern, "plain ?*.pce"},
      {L"", kWestern, ""},
      {L"f.pce\xFF02 \xFF06", CP_UTF8, "f.pce\xEF\xBC\x82 \xEF\xBC\x86"},
      {L"\x0410\x043D\x043D\x0430", CP_UTF8, "\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0"},
      {L"\x03A9", CP_UTF8, "\xCE\xA9"},
      {L"lone \xD800 half", CP_UTF8, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.codePage << " " << (c.bytes ? c.bytes : "(refused)"));
    std::string bytes;
    const bool mapped = narrowName(c.wide, &bytes, c.codePage);
    EXPECT_EQ(mapped, c.bytes != nullptr);
    if (!c.bytes) continue;
    EXPECT_EQ(bytes, c.bytes);
    std::wstring back;
    ASSERT_TRUE(wideName(bytes, &back, c.codePage));
    EXPECT_EQ(back, c.wide);
  }
  std::wstring wide;
  EXPECT_FALSE(wideName("\xC3(", &wide, CP_UTF8));
}

TEST(WindowsNames, TheSystemsNameIsFullAndHasNoLengthLimit) {
  WindowsTestDirectory dir;
  std::wstring here;
  ASSERT_TRUE(wideName(dir.path(), &here));
  struct Case {
    std::string name;
    std::wstring wide;
  };
  const std::string longName(300, 'L');
  const Case cases[] = {
      {"C:\\A\\B.TXT", L"\\\\?\\C:\\A\\B.TXT"},
      {"C:/A/./X/../B.TXT", L"\\\\?\\C:\\A\\B.TXT"},
      {"C:\\A\\B.TXT. ", L"\\\\?\\C:\\A\\B.TXT"},
      {"RULEPORT.FIL", L"\\\\?\\" + here + L"\\RULEPORT.FIL"},
      {"\\\\SRV\\SHARE\\SUB\\F.PCE", L"\\\\?\\UNC\\SRV\\SHARE\\SUB\\F.PCE"},
      {"\\\\?\\C:\\ALREADY", L"\\\\?\\C:\\ALREADY"},
      {"NUL", L"NUL"},
      {"C:\\" + longName + "\\F", L"\\\\?\\C:\\" + std::wstring(300, L'L') + L"\\F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::wstring wide;
    ASSERT_TRUE(systemName(c.name, &wide));
    EXPECT_EQ(wide, c.wide);
  }
  std::wstring wide;
  EXPECT_FALSE(systemName(std::string_view(""), &wide));
  EXPECT_FALSE(systemName(std::string_view("A\0B", 3), &wide));
}

// Makes below (one or two levels) in the test directory and goes there;
// gives the system's names of what it made, innermost first.
std::vector<std::wstring> enter(const WindowsTestDirectory& dir, const std::wstring& below) {
  std::vector<std::wstring> made;
  std::wstring base, name;
  EXPECT_TRUE(wideName(dir.path(), &base));
  for (size_t end = below.find(L'\\');; end = below.find(L'\\', end + 1)) {
    EXPECT_TRUE(systemName(std::wstring_view(base + L"\\" + below.substr(0, end)), &name));
    EXPECT_TRUE(CreateDirectoryW(name.c_str(), nullptr));
    made.insert(made.begin(), name);
    if (end == std::wstring::npos) break;
  }
  EXPECT_TRUE(SetCurrentDirectoryW(name.c_str()));
  return made;
}

// The drive and the directory below it, in any script (where the code page
// holds it) and past the old 260-character limit.
TEST(WindowsNames, TheCurrentDirectoryInAnyScriptAndOfAnyLength) {
  const std::wstring cases[] = {
      L"\x0410\x043D\x043D\x0430",
      std::wstring(120, L'd') + L"\\" + std::wstring(140, L'e'),
  };
  for (const std::wstring& below : cases) {
    WindowsTestDirectory dir;
    const std::vector<std::wstring> made = enter(dir, below);
    std::string bytes, drive, directory;
    const bool holds = narrowName(below, &bytes);
    EXPECT_EQ(currentDirectoryNames(&drive, &directory), holds);
    if (holds) {
      EXPECT_EQ(drive + "\\" + directory, dir.path() + "\\" + bytes);
    }
    SetCurrentDirectoryA(dir.path().c_str());
    for (const std::wstring& name : made) RemoveDirectoryW(name.c_str());
  }
}

}  // namespace
}  // namespace rp
