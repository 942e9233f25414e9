"""Every text that the program or its interpreter can show is explained to
users: in the README's message tables and in the manual's DIAGNOSTICS, each
numbered message under its own number. The texts are read from the sources
themselves (system/messages.cc, shell/messages.h, and the lines "ruleport:
..." that the host sides and options write to standard error), so a text
that is added there and not to both documents fails here."""

import codecs
import os
import re
import unittest

SOURCE = os.environ.get("RULEPORT_SOURCE",
                        os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# Records that are pieces of the location text, not messages of their own:
# they are checked as the one line they make.
LOCATION_PIECES = (0x8008, 0x800A, 0x9400, 0x800B, 0x800C)
LOW_LEVEL_PREFIX = 0x9AFF
ERROR_BASE = 0x1000
NO_MESSAGE = 0x10FF

# The manual's escapes for the letters that the messages use.
MANUAL_ESCAPES = {r"\[:a]": "\u00e4", r"\[:o]": "\u00f6", r"\[:u]": "\u00fc",
                  r"\[:U]": "\u00dc", r"\[ss]": "\u00df", r"\-": "-", r"\~": " ",
                  r"\[dq]": '"', r"\[rs]": "\\", r"\fI": "", r"\fP": "", r"\fB": "",
                  r"\fR": "", r"\&": ""}


def read(*path):
    with open(os.path.join(SOURCE, *path), encoding="utf-8") as f:
        return f.read()


LITERAL = r'"(?:[^"\\]|\\.)*"'


def joined_literals(text):
    """The text of adjacent C++ string literals ("a" "b"), its escapes
    decoded, as code page 437 text."""
    return b"".join(codecs.escape_decode(piece[1:-1])[0]
                    for piece in re.findall(LITERAL, text)).decode("cp437")


def program_messages():
    """The program's message table as {record number: text}, read from its
    source."""
    source = read("system", "messages.cc")
    table = source[source.index("kMessages[] = {"):source.index("{kEndOfTable, ")]
    return {int(number, 16): joined_literals(literals) for number, literals in
            re.findall(r"\{0x([0-9A-F]{4}), ((?:%s\s*)+)\}" % LITERAL, table)}


def interpreter_messages():
    """The interpreter's texts as {constant name: text}."""
    return {name: joined_literals(literals) for name, literals in
            re.findall(r"constexpr std::string_view (k\w+) =\s*((?:%s\s*)+);" % LITERAL,
                       read("shell", "messages.h"))}


def standard_error_lines():
    """The lines that the program's host sides and options write to standard
    error: every literal text that begins with "ruleport: " (after a line
    end), with the literals next to it."""
    lines = set()
    for folder in ("platform", "driver"):
        for name in sorted(os.listdir(os.path.join(SOURCE, folder))):
            if not name.endswith(".cc") or name.endswith("_test.cc"):
                continue
            for literals in re.findall(r'((?:"(?:\\r\\n)?ruleport: (?:[^"\\]|\\.)*"\s*)(?:%s\s*)*)'
                                       % LITERAL, read(folder, name)):
                lines.add(joined_literals(literals).strip())
    return lines


def number_label(record):
    """The number a user sees for a record: the error number, or the code
    in hexadecimal."""
    if ERROR_BASE < record < NO_MESSAGE:
        return str(record - ERROR_BASE)
    return "%04Xh" % record


def pieces(text):
    """A text's lines, without their surrounding blanks."""
    return [piece.strip() for piece in text.split("\r\n") if piece.strip()]


def normalized(text):
    return re.sub(r"\s+", " ", text)


def readme_section(readme):
    return readme[readme.index("\n### Messages\n"):readme.index("\n### Exit status")]


def manual_section(page):
    start = page.index("\n.SH DIAGNOSTICS\n")
    return page[start:page.index("\n.SH ", start + 1)]


def manual_text(source):
    for escape, letter in MANUAL_ESCAPES.items():
        source = source.replace(escape, letter)
    return source


def readme_rows(section):
    """{(number, message)} of the README's tables: rows whose first cell is
    a number and whose second is the message."""
    rows = set()
    for line in section.splitlines():
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if len(cells) >= 3:
            rows.add((cells[0], cells[1].replace("\\*", "*")))
    return rows


def manual_entries(section):
    """{(number, message)} of the manual's entries: tag lines of the form
    .BR "message" " (number: English)"."""
    entries = set()
    for message, number in re.findall(r'^\.BR "(.*)" " \(([0-9A-FRh]+): [^"]*\)"$',
                                      section, re.M):
        entries.add((number, manual_text(message)))
    return entries


def expected_entries(records):
    """(number, message) for every numbered record that stands alone; a
    low-level failure is shown behind "Laufzeitfehler ", under its R60nn."""
    prefix = pieces(records[LOW_LEVEL_PREFIX])[0]
    entries = []
    for record, text in records.items():
        if record in LOCATION_PIECES or record == LOW_LEVEL_PREFIX or 0x8000 < record < 0x8008:
            continue
        if record == 0x8007:  # the continue prompt, explained in the text
            continue
        lines = pieces(text)
        if record >= 0x9A00:
            entries.append((lines[0], prefix + " " + " ".join(lines)))
        else:
            entries.append((number_label(record), text))
    return entries


class MessagesDocumentedTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.records = program_messages()
        cls.interpreter = interpreter_messages()
        cls.readme = readme_section(read("README.md"))
        cls.manual_source = manual_section(read("doc", "ruleport.1"))
        # Markdown escapes the asterisks of *Unterbrochen*.
        cls.documents = {"README.md": normalized(cls.readme.replace("\\*", "*")),
                         "doc/ruleport.1": normalized(manual_text(cls.manual_source))}

    def test_the_sources_are_read(self):
        # A reader that found nothing would pass everything below.
        self.assertIn(0x1035, self.records)
        self.assertEqual(self.records[0x1035], "Datei nicht gefunden")
        self.assertEqual(self.records[0x9A00], "R6000\r\n- Stapel\u00fcberlauf\r\n")
        self.assertEqual(self.interpreter["kNotAFile"], "Keine regul\u00e4re Datei")
        self.assertEqual(len(self.records), read("system", "messages.cc").count("{0x"))
        self.assertIn("ruleport: standard output cannot be written", standard_error_lines())

    def test_every_text_of_the_program_and_its_interpreter_is_in_both(self):
        texts = [text for record, text in self.records.items()
                 if record not in LOCATION_PIECES]
        texts += self.interpreter.values()
        texts += standard_error_lines()
        for name, document in self.documents.items():
            for text in texts:
                for piece in pieces(text):
                    with self.subTest(document=name, text=piece):
                        self.assertTrue(normalized(piece) in document, "not explained")

    def test_the_location_text_is_shown_as_the_program_joins_it(self):
        r = self.records
        location = (r[0x8008] + r[0x800A] + r[0x9400] + r[0x800B] + "RULEPORT" + r[0x800C])
        for name, document in self.documents.items():
            with self.subTest(document=name):
                self.assertIn(normalized(location), document)

    def test_every_numbered_message_stands_under_its_number(self):
        readme = readme_rows(self.readme)
        manual = manual_entries(self.manual_source)
        for entry in expected_entries(self.records):
            with self.subTest(entry=entry):
                self.assertTrue(entry in readme, "no row in the README's table")
                self.assertTrue(entry in manual, "no entry in the manual")

    def test_the_copy_messages_are_in_the_interpreters_own_tables(self):
        # The interpreter's lines have no number: each is the second cell of
        # a row of the README's copy table and an entry of the manual's.
        copy_rows = {cells[0] for cells in
                     ([c.strip() for c in line.strip().strip("|").split("|")]
                      for line in self.readme.splitlines()) if len(cells) == 3}
        copy_entries = {manual_text(m) for m in
                        re.findall(r'^\.BR "(.*)" " \([^"]*\)"$', self.manual_source, re.M)}
        for text in self.interpreter.values():
            with self.subTest(text=text):
                self.assertTrue(any(row.startswith(text.strip()) for row in copy_rows), copy_rows)
                self.assertTrue(any(entry.startswith(text.strip()) for entry in copy_entries))


if __name__ == "__main__":
    unittest.main()
