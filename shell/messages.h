// The interpreter's message texts, in code page 437 (81h is the u umlaut).
#pragma once

#include <string_view>

namespace rp::shell::message {

constexpr std::string_view kCopied = "        1 Datei(en) kopiert";
constexpr std::string_view kUnknownCommand = "Befehl oder Dateiname nicht gefunden";
// A \x escape takes in every hex digit after it; here the l ends it. A following letter a to f
// would need the literal split.
constexpr std::string_view kParameterCount = "Ung\x81ltige Anzahl Parameter";
constexpr std::string_view kSyntaxError = "Syntaxfehler";
constexpr std::string_view kFileNotFound = "Datei nicht gefunden";
constexpr std::string_view kPathNotFound = "Pfad nicht gefunden";
constexpr std::string_view kInvalidDrive = "Ung\x81ltiges Laufwerk";
constexpr std::string_view kAccessDenied = "Zugriff verweigert";
// 84h is the a umlaut.
constexpr std::string_view kNotAFile = "Keine regul\x84re Datei";
constexpr std::string_view kReadError = "Lesefehler";
constexpr std::string_view kWriteError = "Schreibfehler";
constexpr std::string_view kSameFile = "Datei kann nicht auf sich selbst kopiert werden";
constexpr std::string_view kDiskFull = "Nicht gen\x81gend Speicherplatz";
// endForWantOfMemory() expands this into a fixed buffer sized for 64 bytes of text; these are 30.
constexpr std::string_view kNoMemory = "Nicht gen\x81gend Arbeitsspeicher";
// Goes to standard error without code page conversion, so it has to stay plain ASCII.
constexpr std::string_view kUsage = "Aufruf: ruleport-shell /C Befehlszeile";

}  // namespace rp::shell::message
