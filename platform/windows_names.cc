/*
 * Converts names between code page bytes and wide characters, and builds or takes apart the
 * system's prefixed paths. Both conversions ask the system for the length first and for the data
 * second. The byte form of systemName() widens its input and hands it to the wide form, which gets
 * the absolute path from fullName() and picks a prefix by how that path begins. Relative names
 * therefore depend on the process's current directory at the time of the call.
 */
#include "platform/windows_names.h"

namespace rp {
namespace {

// Resolved to a number because narrowName() compares the page with CP_UTF8, which CP_ACP would
// never equal even where UTF-8 is active.
UINT actual(UINT codePage) { return codePage == CP_ACP ? GetACP() : codePage; }

bool startsWith(std::wstring_view text, std::wstring_view start) { return text.substr(0, start.size()) == start; }

// The system's full name of name, or empty.
std::wstring fullName(const std::wstring& name) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return std::wstring();
    // On success n leaves out the terminating null, otherwise it is the size needed with it: a
    // 300-character path first gives 301, then 300 in a buffer of 301.
    if (n < full.size()) {
      full.resize(n);
      return full;
    }
    full.resize(n);
  }
}

}  // namespace

bool narrowName(std::wstring_view wide, std::string* bytes, UINT codePage) {
  bytes->clear();
  if (wide.empty()) return true;
  const UINT page = actual(codePage);
  // UTF-8 holds every character; only a lone surrogate has no bytes. The
  // system takes neither flag nor default character for it.
  const bool utf8 = page == CP_UTF8;
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL defaulted = FALSE;
  BOOL* noted = utf8 ? nullptr : &defaulted;
  const int length = static_cast<int>(wide.size());
  const int n = WideCharToMultiByte(page, flags, wide.data(), length, nullptr, 0, nullptr, noted);
  if (n <= 0 || defaulted) return false;
  bytes->resize(static_cast<size_t>(n));
  if (WideCharToMultiByte(page, flags, wide.data(), length, bytes->data(), n, nullptr, noted) != n) return false;
  return !defaulted;
}

std::string narrowText(std::wstring_view wide) {
  std::string bytes;
  if (narrowName(wide, &bytes)) return bytes;
  bytes.clear();
  // Each unit is converted alone, so a surrogate pair in a refused text becomes two '?'.
  for (wchar_t c : wide) {
    std::string one;
    bytes += narrowName(std::wstring_view(&c, 1), &one) ? one : std::string("?");
  }
  return bytes;
}

bool wideName(std::string_view bytes, std::wstring* wide, UINT codePage) {
  wide->clear();
  if (bytes.empty()) return true;
  const UINT page = actual(codePage);
  const int length = static_cast<int>(bytes.size());
  const int n = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
  if (n <= 0) return false;
  wide->resize(static_cast<size_t>(n));
  return MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(), length, wide->data(), n) == n;
}

bool systemName(std::wstring_view name, std::wstring* wide) {
  wide->clear();
  // An embedded null would cut the name short at c_str(): "A\0B" would open "A".
  if (name.empty() || name.find(L'\0') != std::wstring_view::npos) return false;
  const std::wstring given(name);
  if (startsWith(given, L"\\\\?\\")) {
    *wide = given;
    return true;
  }
  const std::wstring full = fullName(given);
  if (full.empty()) return false;
  // Tested before the plain "\\", with which these prefixes begin too.
  if (startsWith(full, L"\\\\.\\") || startsWith(full, L"\\\\?\\")) {
    *wide = given;  // a device: the system knows it by the name as given
  } else if (startsWith(full, L"\\\\")) {
    *wide = L"\\\\?\\UNC\\" + full.substr(2);
  } else {
    *wide = L"\\\\?\\" + full;
  }
  return true;
}

bool systemName(std::string_view name, std::wstring* wide) {
  std::wstring given;
  return wideName(name, &given) && systemName(given, wide);
}

bool currentDirectoryNames(std::string* drive, std::string* directory) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(path.size()), path.data());
    if (n == 0) return false;
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(n);
  }
  std::wstring_view rest = path;
  // The prefix is 8 characters long; rest is set again because it views the path just replaced.
  if (startsWith(rest, L"\\\\?\\UNC\\")) {
    path = L"\\\\" + path.substr(8);
    rest = path;
  } else if (startsWith(rest, L"\\\\?\\")) {
    rest.remove_prefix(4);
  }
  size_t root;  // where the path below the drive begins
  if (startsWith(rest, L"\\\\")) {
    // \\SERVER\SHARE: the share is the drive.
    const size_t server = rest.find(L'\\', 2);
    // For "\\SRV\SHARE\WORK" server is 5 and share is 11, so the drive is the first 11 characters.
    const size_t share = server == std::wstring_view::npos ? server : rest.find(L'\\', server + 1);
    root = share == std::wstring_view::npos ? rest.size() : share;
  } else {
    root = rest.size() >= 2 && rest[1] == L':' ? 2 : 0;
  }
  std::wstring_view below = rest.substr(root);
  while (!below.empty() && below.front() == L'\\') below.remove_prefix(1);
  while (!below.empty() && below.back() == L'\\') below.remove_suffix(1);
  return narrowName(rest.substr(0, root), drive) && narrowName(below, directory);
}

std::wstring ownExecutable() {
  std::wstring self(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    if (n == 0) return std::wstring();
    if (n < self.size()) {
      self.resize(n);
      return self;
    }
    // A name that does not fit is cut and n is just the buffer's size, not the length needed,
    // hence the doubling.
    self.resize(self.size() * 2);
  }
}

}  // namespace rp
