// The message table, searched from its start.
//
// Umlauts and sharp s are code page 437 bytes (ä 84h, ö 94h, ü 81h, Ü 9Ah,
// ß E1h). Each escape stands at the end of its own literal so that a letter
// behind it cannot be read as one more hex digit.
#include "system/messages.h"

namespace rp {
namespace {

struct MessageRecord {
  uint16_t number;
  std::string_view text;
};

constexpr uint16_t kEndOfTable = 0xFFFF;

constexpr MessageRecord kMessages[] = {
    {0x1005, "Unzul\x84" "ssiger Funktionsaufruf"},
    {0x1006, "\x9A" "berlauf"},
    {0x1007, "Speicherkapazit\x84" "t reicht nicht aus"},
    {0x100B, "Division durch Null"},
    {0x100E, "Platz f\x81" "r Zeichenkette nicht ausreichend"},
    {0x1018, "Laufzeitfehler am Ger\x84" "t"},
    {0x1019, "Ger\x84" "tefehler"},
    {0x101B, "Papier zu Ende"},
    {0x1034, "Falscher Dateiname oder Dateinummer"},
    {0x1035, "Datei nicht gefunden"},
    {0x1036, "Falscher Dateimodus"},
    {0x1037, "Datei bereits ge\x94" "ffnet"},
    {0x1039, "Ger\x84" "te-E/A-Fehler"},
    {0x103D, "Diskette/Festplatte voll"},
    {0x103E, "Eingabe nach Dateiende"},
    {0x1043, "Zu viele Dateien"},
    {0x1044, "Ger\x84" "t nicht verf\x81" "gbar"},
    {0x1046, "Zugriff nicht gestattet"},
    {0x1047, "Diskette nicht bereit"},
    {0x1048, "Datentr\x84" "gerfehler"},
    {0x104B, "Pfad-/Datei-Zugriffsfehler"},
    {0x104C, "Pfad nicht gefunden"},
    {0x10FF, "Fehler kann nicht ausgegeben werden"},
    {0x8007, "Beliebige Taste zum Fortsetzen dr\x81" "cken"},
    {0x8008, " in "},
    {0x800A, "Zeile "},
    {0x800B, "Modul "},
    {0x800C, " an Adresse "},
    {0x800D, "*Unterbrochen*"},
    {0x9000, "Zeichenkettenbereich besch\x84" "digt"},
    {0x9006, "STOP"},
    {0x9007, "Au\xE1" "erhalb des Stapelbereichs"},
    {0x9400, "Keine Zeilennummer in "},
    {0x9800, "DOS 2.10 oder h\x94" "here Version erforderlich"},
    {0x9802, "Speicherkapazit\x84" "t reicht nicht aus"},
    {0x9803, "DOS-Speicherbereich Fehler"},
    {0x9804, "Far Heap besch\x84" "digt"},
    {0x9A00, "R6000\r\n- Stapel\x81" "berlauf\r\n"},
    {0x9A03, "R6003\r\n- Ganzzahl dividiert durch 0\r\n"},
    {0x9AFF, "\r\nLaufzeitfehler "},
    {kEndOfTable, ""},
};

}  // namespace

std::optional<std::string_view> messageText(uint16_t number) {
  for (const MessageRecord& record : kMessages) {
    if (record.number == kEndOfTable) break;
    if (record.number == number) return record.text;
  }
  return std::nullopt;
}

std::string_view messageOfCode(uint16_t code) {
  uint16_t number = code < 256 ? static_cast<uint16_t>(message::kErrorBase + code) : code;
  if (auto text = messageText(number)) return *text;
  return *messageText(message::kNoMessage);
}

}  // namespace rp
