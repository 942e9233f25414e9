"""Filter files for the whole-program tests, and a parse of the rule table.

    import filters
    filters.write(path, rules=100)          # a first line and 100 records
    filters.write(path, rules=3, tail=b"x\\r\\n")   # then a line that is no rule
    rows, cut = filters.parse_table(data)   # the table's rows and a cut tail

Standard library only.
"""

import errno
import os
import threading
import time

FIRST_LINE = b"Eudor filter rules, written by the terminal tests"
HEADER = (b'"Rule";"Transfer";"In/outcoming";"Stop";"Manual";"What";"Contains";'
          b'"Value";"Conjunction";"What2";"Contains2";"Value2"\r\n')
FIELDS = 12


def record(n):
    """Record n: nine lines, no optional line; its rule field is "r<n>"."""
    lines = [b"rule r%d" % n, b"incoming", b"From:", b"contains", b"x%d@example.org" % n,
             b"ignore", b"Any header", b"contains", b""]
    return b"".join(line + b"\r\n" for line in lines)


def write(path, rules, tail=b""):
    """Writes a filter file of a first line, `rules` records and `tail`."""
    with open(path, "wb") as f:
        f.write(FIRST_LINE + b"\r\n")
        chunk = []
        for n in range(rules):
            chunk.append(record(n))
            if len(chunk) == 4096:
                f.write(b"".join(chunk))
                chunk = []
        f.write(b"".join(chunk))
        f.write(tail)


def parse_table(data):
    """Splits a rule table cut short at any point between two fields.

    Returns (rows, cut): rows is the list of complete data rows after the
    header, each a list of its twelve field values in the order of the
    records; cut is the list of the field values of a row that stops after a
    field's ";" without a line end (empty when the table ends with a line
    end). Raises ValueError when the table is anything else: no header, a row
    of another field count, a field not enclosed in quotation marks, or a
    tail that stops inside a field."""
    if not data.startswith(HEADER):
        raise ValueError("no header row: %r" % data[:200])
    body = data[len(HEADER):]
    lines = body.split(b"\r\n")
    tail = lines.pop()  # after the last line end: b"" or a cut row
    rows = []
    for number, line in enumerate(lines):
        fields = _fields(line, number)
        if len(fields) != FIELDS:
            raise ValueError("row %d has %d fields: %r" % (number, len(fields), line))
        rows.append(fields)
    cut = []
    if tail:
        if not tail.endswith(b'";'):
            raise ValueError("the cut row stops inside a field: %r" % tail[-80:])
        cut = _fields(tail[:-1], len(lines))
        if len(cut) >= FIELDS:
            raise ValueError("the cut row has all its fields: %r" % tail)
    return rows, cut


def _fields(line, number):
    # The test records hold no ";" and no quotation mark inside a field.
    fields = []
    for item in line.split(b";"):
        if len(item) < 2 or item[:1] != b'"' or item[-1:] != b'"':
            raise ValueError("row %d: field %r not enclosed: %r" % (number, item, line[:200]))
        fields.append(item[1:-1])
    return fields


def expected_row(n):
    """The fields of the row that record n gives."""
    return [b"r%d" % n, b"", b"incoming", b"", b"", b"From:", b"contains",
            b"x%d@example.org" % n, b"ignore", b"Any header", b"contains", b""]


class EndlessFilterFile:
    """A working copy that never ends by itself: RULEPORT.FIL made a FIFO in
    a directory, which the test fills record by record. The run reads it as
    it reads a file, and is still converting whenever the test sends a key
    or a signal, however fast the machine is. The copy step must leave it
    alone: run the program with COMSPEC naming an interpreter that exits 0
    without copying (true(1)).

        feed = EndlessFilterFile(directory)
        ... start the program ...
        feed.open()              # once the program has opened its end
        feed.put(100)            # records 0 to 99
        feed.flow()              # a thread writes records as fast as it can
        feed.stop()              # the thread stops after a whole record
        feed.close()             # the data ends after the last whole record
    """

    def __init__(self, directory):
        self.path = os.path.join(directory, "RULEPORT.FIL")
        os.mkfifo(self.path)
        self.fd = None
        self.written = 0      # records written so far
        self.broken = False   # the program closed its end
        self._thread = None
        self._stopping = threading.Event()

    def open(self, timeout=10):
        """Waits until the program has opened the working copy, then writes
        the first line."""
        deadline = time.monotonic() + timeout
        while self.fd is None:
            try:
                self.fd = os.open(self.path, os.O_WRONLY | os.O_NONBLOCK)
            except OSError as e:
                if e.errno != errno.ENXIO or time.monotonic() > deadline:
                    raise AssertionError("the program never opened RULEPORT.FIL: %s" % e)
                time.sleep(0.01)
        os.set_blocking(self.fd, True)
        self._write(FIRST_LINE + b"\r\n")

    def put(self, records):
        """Writes the next `records` records; False when the program has
        closed its end."""
        data = b"".join(record(self.written + n) for n in range(records))
        if not self._write(data):
            return False
        self.written += records
        return True

    def flow(self):
        self._stopping.clear()
        self._thread = threading.Thread(target=self._flow, daemon=True)
        self._thread.start()

    def _flow(self):
        while not self._stopping.is_set() and self.put(64):
            pass

    def stop(self, timeout=10):
        """Stops the flow; waits for the thread, which may be blocked in a
        write while the program does not read."""
        self._stopping.set()
        if self._thread is not None:
            self._thread.join(timeout)
            if self._thread.is_alive():
                raise AssertionError("the writer is still blocked: the program does not read")
            self._thread = None

    def close(self):
        self._stopping.set()
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None

    def _write(self, data):
        try:
            view = memoryview(data)
            while view:
                view = view[os.write(self.fd, view):]
            return True
        except (BrokenPipeError, OSError):
            self.broken = True
            return False
