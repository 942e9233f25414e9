"""The installed program: an install into a prefix, the same tree moved, and
the Debian package unpacked into a scratch root, each run on the sample
filter file with COMSPEC unset."""

import glob
import gzip
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import messages_documented_test as documented  # noqa: E402
import runs  # noqa: E402

BUILD = os.environ.get("RULEPORT_BUILD", "build")
SOURCE = os.environ.get("RULEPORT_SOURCE", ".")
SAMPLE = os.path.join(SOURCE, "examples", "filters.pce")
# Where the package installs the interpreter, as the manual's FILES names it.
INTERPRETER = "/usr/libexec/ruleport/ruleport-shell"


def run_installed(binary, workdir, wrapper=()):
    """Runs an installed ruleport on the sample (through the wrapper command,
    when given); returns (status, table, standard output)."""
    env = {k: v for k, v in os.environ.items() if k != "COMSPEC"}
    env["PATH"] = "/usr/bin:/bin"
    done = subprocess.run(list(wrapper) + [binary, os.path.abspath(SAMPLE)], cwd=workdir, env=env,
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
        # The name that the README's install line gives.
        architecture = subprocess.run(["dpkg", "--print-architecture"], check=True,
                                      capture_output=True, text=True).stdout.strip()
        self.assertEqual(os.path.basename(debs[0]), "ruleport_1.0_%s.deb" % architecture)
        with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
            self.assertIn("\nsudo apt install ./build/ruleport_1.0_amd64.deb\n", f.read())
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
        self.assert_documentation(os.path.join(root, "usr/share/doc/ruleport"))
        status, table, out = run_installed(os.path.join(root, "usr/bin/ruleport"),
                                           self.workdir("deb-run"))
        self.assertEqual(status, 0, out)
        self.assertEqual(table, self.expected)
        if not needs_loader(os.path.join(root, "usr/bin/ruleport")):
            self.skipTest("a static build (RULEPORT_STATIC_RUNTIME) packages for the bench"
                          " only: Debian's policy asks for dynamic linking")
        self.assert_lintian_clean(debs[0])

    def assert_documentation(self, docdir):
        """The licence in the machine-readable copyright file, the README's
        part for users gzipped, and the sample under examples/."""
        with open(os.path.join(docdir, "copyright"), encoding="utf-8") as f:
            copyright_file = f.read()
        with open(os.path.join(SOURCE, "LICENSE"), encoding="utf-8") as f:
            licence = f.read()
        self.assertIn("\nCopyright: 2007, 2026 RULEPORT contributors\n", copyright_file)
        self.assertIn("\nLicense: Expat\n", copyright_file)
        # The licence's text, each line indented by one blank, an empty
        # line as " .".
        body = licence.split("\n\n", 2)[2].rstrip("\n")
        indented = "\n".join(" " + line if line else " ." for line in body.split("\n"))
        self.assertIn("\nLicense: Expat\n" + indented + "\n", copyright_file)
        self.assertIn("Copyright (c) 2007, 2026 RULEPORT contributors", licence)
        with gzip.open(os.path.join(docdir, "README.md.gz"), "rt", encoding="utf-8") as f:
            readme = f.read()
        self.assertTrue(readme.startswith("# RULEPORT\n\n## What it does\n"), readme[:80])
        self.assertIn("\n### Messages\n", readme)
        for developers_only in ("## Changing the code", "## Tests", "## Performance", "<!--"):
            self.assertNotIn(developers_only, readme)
        self.assertEqual(os.listdir(os.path.join(docdir, "examples")), ["filters.pce"])
        with open(os.path.join(docdir, "examples", "filters.pce"), "rb") as shipped, \
                open(SAMPLE, "rb") as sample:
            self.assertEqual(shipped.read(), sample.read())

    def assert_lintian_clean(self, deb):
        """Debian's checker finds nothing at all in the package: no error,
        no warning, no information, no pedantic tag (hardened, the needless
        sections stripped)."""
        if shutil.which("lintian") is None:
            self.skipTest("lintian is not installed (apt-get install lintian)")
        done = subprocess.run(["lintian", "-I", "--pedantic", "--fail-on", "none", deb],
                              capture_output=True, text=True, timeout=600)
        tags = [line for line in done.stdout.splitlines() if re.match(r"[A-Z]: ", line)]
        if runs.SANITIZED:  # built without the hardening flags, which the sanitizers replace
            tags = [tag for tag in tags if not re.match(r"[A-Z]: ruleport: hardening-", tag)]
        if runs.built_with("RULEPORT_HOST_FALLBACKS"):
            # The portable fallbacks leave the interpreter no call whose size
            # only the run knows: nothing for the fortified C library to
            # check, which lintian reads as unfortified.
            tags = [tag for tag in tags if "hardening-no-fortify-functions" not in tag]
        if not runs.host_has("seek_data"):
            # Without SEEK_DATA the interpreter reads no segment of a sparse
            # file, only whole buffers of a fixed size: none of its calls has
            # a fortified form.
            tags = [tag for tag in tags if tag != "I: ruleport: hardening-no-fortify-functions "
                    "[usr/libexec/ruleport/ruleport-shell]"]
        self.assertEqual(tags, [], done.stdout + done.stderr)


class WithoutProcTest(runs.Case):
    needs_unsanitized_build = "the sanitizers' runtime reads /proc"

    def test_the_interpreter_is_found_without_proc(self):
        # In a mount namespace of its own with an empty /proc.
        without_proc = ["unshare", "-m", "sh", "-c", 'mount -t tmpfs none /proc && exec "$@"', "sh"]
        try:
            probe = subprocess.run(without_proc + ["test", "!", "-e", "/proc/self"],
                                   capture_output=True, timeout=30)
        except OSError as e:
            self.skipTest("no unshare(1): %s" % e)
        if probe.returncode != 0:
            self.skipTest("cannot hide /proc here: %r" % probe.stderr)
        prefix = os.path.join(self.scratch(), "prefix")
        subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], check=True,
                       stdout=subprocess.DEVNULL)
        workdir = self.scratch()
        status, expected, out = run_installed(os.path.abspath(os.path.join(BUILD, "ruleport")),
                                              self.scratch())
        self.assertEqual(status, 0, out)
        # Started by its full path, and by a relative name through a link.
        os.mkdir(os.path.join(workdir, "links"))
        os.symlink(os.path.join(prefix, "bin", "ruleport"), os.path.join(workdir, "links", "rp"))
        for binary in (os.path.join(prefix, "bin", "ruleport"), "links/rp"):
            with self.subTest(binary=binary):
                status, table, out = run_installed(binary, workdir, without_proc)
                self.assertEqual(status, 0, out)
                self.assertEqual(table, expected)


class ManualPageTest(unittest.TestCase):
    PAGE = os.path.join(SOURCE, "doc", "ruleport.1")

    def test_renders_without_warnings(self):
        if shutil.which("groff") is None:
            self.skipTest("groff missing")
        # As man shows it, and with the names of the Windows build.
        for options in ([], ["-rwindows=1"]):
            with self.subTest(options=options):
                done = subprocess.run(["groff", "-ww", "-z", "-man"] + options + [self.PAGE],
                                      capture_output=True, text=True)
                self.assertEqual(done.returncode, 0)
                self.assertEqual(done.stderr, "")

    def test_every_message_it_lists_is_one_the_programs_show(self):
        binaries = [os.path.join(BUILD, name) for name in ("ruleport", "ruleport-shell")]
        if not all(os.path.exists(binary) for binary in binaries):
            self.skipTest("no ruleport and ruleport-shell in " + BUILD)
        programs = b""
        for binary in binaries:
            with open(binary, "rb") as f:
                programs += f.read()
        with open(self.PAGE, encoding="ascii") as f:
            page = f.read()
        glyphs = {r"\[:a]": "\u00e4", r"\[:o]": "\u00f6", r"\[:u]": "\u00fc", r"\[:U]": "\u00dc",
                  r"\[ss]": "\u00df", "\\-": "-"}
        start = page.index("\n.SH DIAGNOSTICS\n")
        diagnostics = page[start:page.index("\n.SH ", start + 1)]
        lines = diagnostics.splitlines()
        # Each entry is a tag line after .TP: the message first, in bold and
        # in quotation marks, then its number and English sense, or a part
        # in italics (a name, a number) that the program fills in.
        tags = [lines[i + 1] for i, line in enumerate(lines[:-1])
                if line == ".TP" and lines[i + 1].startswith((".B", ".BR", ".BI"))]
        messages = [tag.split('"')[1] for tag in tags]
        self.assertGreater(len(messages), 40)
        for message in messages:
            message = message.split(" \\- \\fI")[0]
            for escape, letter in glyphs.items():
                message = message.replace(escape, letter)
            # The programs' texts are code page 437 bytes; a low-level
            # failure's text stands in pieces of its own.
            for text in message.replace("Laufzeitfehler ", "").split(" - "):
                with self.subTest(message=message):
                    self.assertTrue(text.strip().encode("cp437") in programs,
                                    "not in the programs: " + text)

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
        # What apropos finds it by, and where the import is explained.
        name_line = page.split("\n.SH NAME\n", 1)[1].split("\n", 1)[0]
        self.assertRegex(name_line, r"^ruleport \\- .*\bCSV\b")
        self.assertIn("\n.BR libreoffice (1),\n", page.split("\n.SH SEE ALSO\n", 1)[1])
        # The sections in the order of man-pages(7).
        order = ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "DIAGNOSTICS",
                 "ENVIRONMENT", "FILES", "EXAMPLES", "REPORTING BUGS", "COPYRIGHT", "SEE ALSO"]
        sections = re.findall(r"^\.SH (.*)$", page, re.M)
        self.assertEqual([name for name in sections if name in order], order)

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
        diagnostics = documented.manual_text(documented.manual_section(page))
        records = documented.program_messages()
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
