// The VT100/xterm sequences that change the terminal for the run, each
// beside the one that undoes it, so that every setup has its undo.
//
// The display sends the setups as it goes (vt_screen.cc); restore() of the
// terminal sends the undos from anywhere, a signal handler included, and
// resume() the setups again (posix_terminal.cc).
#pragma once

#include <string_view>

namespace rp::vt {

// The cursor: hidden during the run, visible again at its end.
inline constexpr std::string_view kHideCursor = "\033[?25l";
inline constexpr std::string_view kShowCursor = "\033[?25h";

// The scrolling region: rows top..bottom as kRegionStart top ";" bottom
// kRegionEnd; undone by the region of the whole screen.
inline constexpr std::string_view kRegionStart = "\033[";
inline constexpr std::string_view kRegionEnd = "r";
inline constexpr std::string_view kWholeScreenRegion = "\033[r";
// Setting or undoing a region homes the cursor, so either is sent between
// these two, which keep the cursor where it was.
inline constexpr std::string_view kSaveCursor = "\0337";
inline constexpr std::string_view kRestoreCursor = "\0338";

// Colours: an SGR sequence of a PC attribute (attributeSequence() of
// vt_screen.h), undone by the normal attributes.
inline constexpr std::string_view kNormalAttributes = "\033[0m";

// The sequences that change nothing to undo.
inline constexpr std::string_view kCursorToStart = "\033[";  // row ";" column kCursorToEnd
inline constexpr std::string_view kCursorToEnd = "H";
inline constexpr std::string_view kClearScreen = "\033[2J";  // the cursor stays
inline constexpr std::string_view kClearLine = "\033[2K";
inline constexpr std::string_view kAskCursorPosition = "\033[6n";  // answered by ESC[row;columnR

}  // namespace rp::vt
