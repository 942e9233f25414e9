"""The installed program: an install into a prefix, the same tree moved, and
the Debian package unpacked into a scratch root, each run on the sample
filter file with COMSPEC unset."""

import codecs
import glob
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

BUILD = os.environ.get("RULEPORT_BUILD", "build")
SOURCE = os.environ.get("RULEPORT_SOURCE", ".")
SAMPLE = os.path.join(SOURCE, "examples", "filters.pce")
# Where the package installs the interpreter, as the manual's FILES names it.
INTERPRETER = "/usr/libexec/ruleport/ruleport-shell"


def message_table():
    """The program's message table as {record number: text}, read from its
    source, the texts decoded from code page 437."""
    with open(os.path.join(SOURCE, "system", "messages.cc"), encoding="utf-8") as f:
        source = f.read()
    table = source[source.index("kMessages[] = {"):source.index("{kEndOfTable, ")]
    literal = r'"(?:[^"\\]|\\.)*"'
    records = {}
    for number, literals in re.findall(r"\{0x([0-9A-F]{4}), ((?:%s\s*)+)\}" % literal, table):
        text = b"".join(codecs.escape_decode(piece[1:-1])[0]
                        for piece in re.findall(literal, literals))
        records[int(number, 16)] = text.decode("cp437")
    return records


def run_installed(binary, workdir):
    """Runs an installed ruleport on the sample; returns (status, table)."""
    env = {k: v for k, v in os.environ.items() if k != "COMSPEC"}
    env["PATH"] = "/usr/bin:/bin"
    done = subprocess.run([binary, os.path.abspath(SAMPLE)], cwd=workdir, env=env,
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=60)
    table_path = os.path.join(workdir, "RULEPORT.CSV")
    table = None
    if os.path.exists(table_path):
        with open(table_path, "rb") as f:
            table = f.read()
    return done.returncode, table, done.stdout


def needs_loader(path):
    """Whether the ELF program at path names a loader (a PT_INTERP header)."""
    with open(path, "rb") as program:
        data = program.read()
    little = data[5] == 1
    order = "<" if little else ">"
    phoff, = struct.unpack_from(order + "Q", data, 0x20)
    phentsize, phnum = struct.unpack_from(order + "HH", data, 0x36)
    return any(struct.unpack_from(order + "I", data, phoff + i * phentsize)[0] == 3
               for i in range(phnum))


class InstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.path.exists(os.path.join(BUILD, "ruleport")):
            raise unittest.SkipTest("no ruleport in " + BUILD)
        cls.tmp = tempfile.mkdtemp(prefix="ruleport-install-")
        # What the build tree's own program writes is the expected table.
        ref = os.path.join(cls.tmp, "reference")
        os.mkdir(ref)
        status, cls.expected, out = run_installed(os.path.join(BUILD, "ruleport"), ref)
        if status != 0:
            raise AssertionError("the build tree's ruleport failed: %r" % out)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def workdir(self, name):
        path = os.path.join(self.tmp, name)
        os.mkdir(path)
        return path

    def test_installed_and_moved_tree_convert_the_sample(self):
        prefix = os.path.join(self.tmp, "prefix")
        subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], check=True,
                       stdout=subprocess.DEVNULL)
        self.assertTrue(os.path.exists(os.path.join(prefix, "share/man/man1/ruleport.1.gz")))
        status, table, out = run_installed(os.path.join(prefix, "bin/ruleport"),
                                           self.workdir("installed"))
        self.assertEqual(status, 0, out)
        self.assertEqual(table, self.expected)

        moved = os.path.join(self.tmp, "moved")
        shutil.move(prefix, moved)
        status, table, out = run_installed(os.path.join(moved, "bin/ruleport"),
                                           self.workdir("moved-run"))
        self.assertEqual(status, 0, out)
        self.assertEqual(table, self.expected)

    def test_debian_package_installs_a_working_program(self):
        if shutil.which("cpack") is None or shutil.which("dpkg-deb") is None:
            self.skipTest("cpack or dpkg-deb missing")
        out = os.path.join(self.tmp, "package")
        subprocess.run(["cpack", "-G", "DEB", "--config",
                        os.path.join(BUILD, "CPackConfig.cmake"), "-B", out],
                       check=True, stdout=subprocess.DEVNULL)
        debs = glob.glob(os.path.join(out, "*.deb"))
        self.assertEqual(len(debs), 1, debs)
        info = subprocess.run(["dpkg-deb", "--field", debs[0], "Package", "Version",
                               "Section", "Depends", "Description"],
                              check=True, capture_output=True, text=True).stdout
        self.assertIn("Package: ruleport", info)
        self.assertIn("Version: 1.0", info)
        root = os.path.join(self.tmp, "root")
        subprocess.run(["dpkg-deb", "-x", debs[0], root], check=True)
        # The package depends on the C library exactly when the program
        # needs the loader.
        self.assertEqual("libc6" in info, needs_loader(os.path.join(root, "usr/bin/ruleport")),
                         info)
        for name in ("usr/share/man/man1/ruleport.1.gz", "usr/share/doc/ruleport/copyright",
                     "usr/share/doc/ruleport/changelog.gz", INTERPRETER.lstrip("/")):
            self.assertTrue(os.path.exists(os.path.join(root, name)), name)
        status, table, out = run_installed(os.path.join(root, "usr/bin/ruleport"),
                                           self.workdir("deb-run"))
        self.assertEqual(status, 0, out)
        self.assertEqual(table, self.expected)
        if not needs_loader(os.path.join(root, "usr/bin/ruleport")):
            self.skipTest("a static build (RULEPORT_STATIC_RUNTIME) packages for the bench"
                          " only: Debian's policy asks for dynamic linking")
        self.assert_lintian_clean(debs[0])

    def assert_lintian_clean(self, deb):
        """Debian's checker finds no error and no warning in the package."""
        if shutil.which("lintian") is None:
            self.skipTest("lintian is not installed (apt-get install lintian)")
        done = subprocess.run(["lintian", "--fail-on", "none", deb], capture_output=True,
                              text=True, timeout=600)
        tags = [line for line in done.stdout.splitlines() if line[:3] in ("E: ", "W: ")]
        self.assertEqual(tags, [], done.stdout + done.stderr)


class ManualPageTest(unittest.TestCase):
    PAGE = os.path.join(SOURCE, "doc", "ruleport.1")

    def test_renders_without_warnings(self):
        if shutil.which("groff") is None:
            self.skipTest("groff missing")
        done = subprocess.run(["groff", "-ww", "-z", "-man", self.PAGE],
                              capture_output=True, text=True)
        self.assertEqual(done.returncode, 0)
        self.assertEqual(done.stderr, "")

    def test_every_message_it_lists_is_one_the_program_shows(self):
        binary = os.path.join(BUILD, "ruleport")
        if not os.path.exists(binary):
            self.skipTest("no ruleport in " + BUILD)
        with open(binary, "rb") as f:
            program = f.read()
        with open(self.PAGE, encoding="ascii") as f:
            page = f.read()
        glyphs = {r"\[:a]": "\u00e4", r"\[:o]": "\u00f6", r"\[:u]": "\u00fc", r"\[:U]": "\u00dc"}
        diagnostics = page[page.index(".SH DIAGNOSTICS"):page.index(".SH EXIT STATUS")]
        lines = diagnostics.splitlines()
        # Each entry is a tag line after .TP: .B "text" or .BR "a" ", " "b" ...
        tags = [lines[i + 1] for i, line in enumerate(lines[:-1]) if line == ".TP"]
        messages = []
        for tag in tags:
            quoted = [m for m in tag.split('"')[1::2] if m.strip(", ")]
            messages += quoted if quoted else [tag.split(" ", 1)[1]]
        self.assertGreater(len(messages), 20)
        for message in messages:
            for escape, letter in glyphs.items():
                message = message.replace(escape, letter)
            # The program's texts are code page 437 bytes; a low-level
            # failure's text stands in pieces of its own.
            text = message.replace("Laufzeitfehler ", "")
            self.assertTrue(text.encode("cp437") in program, "not in the program: " + message)

    def test_examples_show_what_the_program_prints(self):
        binary = os.path.abspath(os.path.join(BUILD, "ruleport"))
        if not os.path.exists(binary):
            self.skipTest("no ruleport in " + BUILD)
        work = tempfile.mkdtemp(prefix="ruleport-manual-")
        self.addCleanup(shutil.rmtree, work, ignore_errors=True)
        done = subprocess.run([binary, "missing.pce"], cwd=work, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=60)
        message = done.stdout.rstrip(b"\r\n").rsplit(b"\r\n", 1)[-1].decode("ascii")
        self.assertTrue(message.startswith("Datei nicht gefunden in Zeile"), message)
        with open(self.PAGE, encoding="ascii") as f:
            page = f.read()
        with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        self.assertIn("\n" + message + "\n", page)
        self.assertIn("\n" + message + "\n", readme)
        self.assertIn(".B " + INTERPRETER.replace("-", "\\-") + "\n", page)
        for section in ("OPTIONS", "FILES", "ENVIRONMENT", "REPORTING PROBLEMS", "SEE ALSO"):
            self.assertIn("\n.SH " + section + "\n", page)

    def test_names_the_exit_statuses_and_every_message_of_a_run(self):
        # The three statuses of every end; the messages from the program's
        # message table: every error number's, the stop's, the break end's
        # and the low-level failures'. The failures of the start (the other
        # records from 9000h on) and the pieces of the location text and of
        # the prompt are not among them.
        with open(self.PAGE, encoding="ascii") as f:
            page = f.read()
        for status in ("0", "1", "255"):
            self.assertIn(".B %s\n" % status, page)
        diagnostics = page[page.index(".SH DIAGNOSTICS"):page.index(".SH EXIT STATUS")]
        glyphs = {r"\[:a]": "\u00e4", r"\[:o]": "\u00f6", r"\[:u]": "\u00fc", r"\[:U]": "\u00dc"}
        for escape, letter in glyphs.items():
            diagnostics = diagnostics.replace(escape, letter)
        records = message_table()
        self.assertEqual(records[0x1035], "Datei nicht gefunden")
        messages = ["Rule wrong", records[0x9006], records[0x800D]]
        messages += [text for number, text in records.items() if 0x1000 <= number <= 0x10FF]
        messages += ["Laufzeitfehler " + text.split("\r\n")[0]
                     for number, text in records.items() if 0x9A00 <= number < 0x9AFF]
        self.assertGreater(len(messages), 25)
        for message in messages:
            self.assertTrue(message in diagnostics, "not in the manual: " + message)


if __name__ == "__main__":
    unittest.main()
