/*
 * Checks the message table against a second copy of it written in readable UTF-8. cp437() turns
 * that copy into code page 437 bytes, so a wrong escape in the table shows as a difference. The
 * other tests cover numbers without a record and how messageOfCode() picks a record. The string
 * literals here must be compiled as UTF-8 for the conversion to match.
 */
#include "system/messages.h"

#include <gtest/gtest.h>

#include <string>

namespace rp {
namespace {

// The German letters of the messages, from UTF-8 to their code page 437
// bytes; every other byte stays as it is.
std::string cp437(std::string_view utf8) {
  struct Letter {
    std::string_view utf8;
    char cp437;
  };
  constexpr Letter kLetters[] = {
      {"ä", '\x84'}, {"ö", '\x94'}, {"ü", '\x81'}, {"Ü", '\x9A'}, {"ß", '\xE1'}};
  std::string bytes;
  // Each pass takes either one whole letter or one byte off the front, so the loop ends. In "für",
  // "f" is copied, the two bytes of "ü" become 81h, and "r" is copied.
  while (!utf8.empty()) {
    bool matched = false;
    for (const Letter& letter : kLetters) {
      // substr() stops at the end of the text, so a rest shorter than the letter simply compares
      // unequal.
      if (utf8.substr(0, letter.utf8.size()) == letter.utf8) {
        bytes += letter.cp437;
        utf8.remove_prefix(letter.utf8.size());
        matched = true;
        break;
      }
    }
    // A German letter not in kLetters would pass through as its two UTF-8 bytes and fail the
    // comparison, so a message with a new one needs an entry there.
    if (!matched) {
      bytes += utf8.front();
      utf8.remove_prefix(1);
    }
  }
  return bytes;
}

struct Record {
  uint16_t number;
  const char* text;
};

constexpr Record kRecords[] = {
    {0x1005, "Unzulässiger Funktionsaufruf"},
    {0x1006, "Überlauf"},
    {0x1007, "Speicherkapazität reicht nicht aus"},
    {0x100B, "Division durch Null"},
    {0x100E, "Platz für Zeichenkette nicht ausreichend"},
    {0x1018, "Laufzeitfehler am Gerät"},
    {0x1019, "Gerätefehler"},
    {0x101B, "Papier zu Ende"},
    {0x1034, "Falscher Dateiname oder Dateinummer"},
    {0x1035, "Datei nicht gefunden"},
    {0x1036, "Falscher Dateimodus"},
    {0x1037, "Datei bereits geöffnet"},
    {0x1039, "Geräte-E/A-Fehler"},
    {0x103D, "Diskette/Festplatte voll"},
    {0x103E, "Eingabe nach Dateiende"},
    {0x1043, "Zu viele Dateien"},
    {0x1044, "Gerät nicht verfügbar"},
    {0x1046, "Zugriff nicht gestattet"},
    {0x1047, "Diskette nicht bereit"},
    {0x1048, "Datenträgerfehler"},
    {0x104B, "Pfad-/Datei-Zugriffsfehler"},
    {0x104C, "Pfad nicht gefunden"},
    {0x10FF, "Fehler kann nicht ausgegeben werden"},
    {0x8007, "Beliebige Taste zum Fortsetzen drücken"},
    {0x8008, " in "},
    {0x800A, "Zeile "},
    {0x800B, "Modul "},
    {0x800C, " an Adresse "},
    {0x800D, "*Unterbrochen*"},
    {0x9000, "Zeichenkettenbereich beschädigt"},
    {0x9006, "STOP"},
    {0x9007, "Außerhalb des Stapelbereichs"},
    {0x9400, "Keine Zeilennummer in "},
    {0x9800, "DOS 2.10 oder höhere Version erforderlich"},
    {0x9802, "Speicherkapazität reicht nicht aus"},
    {0x9803, "DOS-Speicherbereich Fehler"},
    {0x9804, "Far Heap beschädigt"},
    {0x9A00, "R6000\r\n- Stapelüberlauf\r\n"},
    {0x9A03, "R6003\r\n- Ganzzahl dividiert durch 0\r\n"},
    {0x9AFF, "\r\nLaufzeitfehler "},
};

// The loop runs over this file's list, so a new record is checked once it is added here too.
TEST(MessageText, EveryRecordHoldsItsBytes) {
  for (const Record& r : kRecords) {
    std::optional<std::string_view> text = messageText(r.number);
    // Stops at a missing record, because the next line dereferences text.
    ASSERT_TRUE(text) << std::hex << r.number;
    EXPECT_EQ(std::string(*text), cp437(r.text)) << std::hex << r.number;
  }
}

TEST(MessageText, NumbersWithoutARecordGiveNone) {
  // Error numbers the program never raises, a gap between pieces, the
  // number that ends the table in storage, and 0.
  for (uint16_t number : {0x1001, 0x1035 + 0x100, 0x8009, 0x9A01, 0xFFFF, 0x0000}) {
    EXPECT_FALSE(messageText(static_cast<uint16_t>(number))) << std::hex << number;
  }
}

// 62 is 3Eh and so picks record 103Eh, while 1 leads to 1001h, which has no record and falls back
// to 10FFh.
TEST(MessageOfCode, ErrorNumbersUseTheirRecordAndOthersShow10FF) {
  const std::string noMessage = cp437("Fehler kann nicht ausgegeben werden");
  struct Case {
    uint16_t code;
    std::string expected;
  } cases[] = {
      {62, cp437("Eingabe nach Dateiende")},
      {255, noMessage},  // 10FFh is the fallback, not the message of 255
      {1, noMessage},
      {0x9006, "STOP"},
      {0x9001, noMessage},
      // Codes from 256 up name their record directly, not 1000h + code.
      {0x0100, noMessage},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::string(messageOfCode(c.code)), c.expected) << std::hex << c.code;
  }
}

}  // namespace
}  // namespace rp
