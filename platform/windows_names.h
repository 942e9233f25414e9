// Names between the program's bytes and Windows' wide characters.
//
// Above platform/ a name is bytes in the active code page: UTF-8 where the
// executable's manifest is honoured (Windows 10 1903 and later), else the
// system's ANSI code page. No conversion here uses best fit: a character
// that has no bytes of its own in the code page is refused, never turned
// into another character (a fullwidth quotation mark into '"', an Omega
// into 'O').
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace rp {

// The bytes of wide in codePage (CP_ACP: the active code page). False, with
// *bytes unspecified, when a character has no bytes of its own there.
bool narrowName(std::wstring_view wide, std::string* bytes, UINT codePage = CP_ACP);
// As narrowName(), but a character without bytes of its own becomes '?',
// which no file name can hold; for texts that are looked at, not refused.
std::string narrowText(std::wstring_view wide);
// The wide characters of bytes in codePage. False when the bytes are not a
// text of that code page.
bool wideName(std::string_view bytes, std::wstring* wide, UINT codePage = CP_ACP);

// The name as the system's wide file calls take it with no length limit:
// made full (the current directory or drive put in front, '/' as '\', "."
// and ".." and a name's trailing dots and blanks dealt with as the system
// itself does) and marked as such: "\\?\C:\..." for a drive, "\\?\UNC\..."
// for a network share. A device name (NUL, LPT1, CON) stays as given, for
// the system to find. False when the bytes do not convert or the name
// cannot be made full (an empty name).
bool systemName(std::string_view name, std::wstring* wide);
// The same for a name that is wide already.
bool systemName(std::wstring_view name, std::wstring* wide);

// The current directory split as DOS sees it: its drive ("C:", or
// "\\SRV\SHARE" for a network share, which is its own drive) and the path
// below the drive's root ("WORK\MAIN", no leading or trailing '\'; empty
// for the root). False when it cannot be read or does not convert.
bool currentDirectoryNames(std::string* drive, std::string* directory);

// The running executable's full name, wide; empty when it cannot be had.
std::wstring ownExecutable();

}  // namespace rp
