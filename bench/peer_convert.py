#!/usr/bin/env python3
"""The converter a user would write in plain Python instead of running ruleport.

Reads a filter rules file and writes, in the current directory, RULEPORT.OUT
(the file's first line and CR LF) and RULEPORT.CSV (a header row and one row of
twelve quoted, semicolon-separated fields per rule record, quotation marks
inside a field doubled, CR LF line ends) with the same bytes as ruleport.

It reads lines ended by CR LF only; the bench's files have no other line ends,
NUL bytes or Ctrl-Z. Bytes pass through unchanged (Latin-1 maps every byte to
one character and back).

Usage: peer_convert.py FILTER_FILE
Exit status 0 on success, 1 on a record that does not begin with "rule " or
data that ends inside a record.
"""

import csv
import sys

HEADER = ["Rule", "Transfer", "In/outcoming", "Stop", "Manual", "What",
          "Contains", "Value", "Conjunction", "What2", "Contains2", "Value2"]


def convert(source):
    with open(source, "r", encoding="latin-1", newline="\r\n") as lines_in:
        lines = (line[:-2] if line.endswith("\r\n") else line for line in lines_in)
        first = next(lines, None)
        if first is None:
            print("Eingabe nach Dateiende")
            return 1
        with open("RULEPORT.OUT", "w", encoding="latin-1", newline="") as out:
            out.write(first + "\r\n")
        with open("RULEPORT.CSV", "w", encoding="latin-1", newline="") as out:
            table = csv.writer(out, delimiter=";", quotechar='"', doublequote=True,
                               quoting=csv.QUOTE_ALL, lineterminator="\r\n")
            table.writerow(HEADER)
            count = 0
            for line in lines:
                if not line.startswith("rule "):
                    print("Rule wrong")
                    return 1
                try:
                    table.writerow(read_record(line, lines))
                except StopIteration:
                    print("Eingabe nach Dateiende")
                    return 1
                count += 1
    print(f"{count} rules.")
    return 0


def read_record(rule_line, lines):
    """The twelve fields of the record that begins with rule_line."""
    line = next(lines)
    transfer = ""
    if line.startswith("transfer "):
        transfer = line[9:]
        line = next(lines)
    stop = ""
    if line.rstrip(" ") == "stop":
        stop = "stop "
        line = next(lines)
    in_outcoming = line
    line = next(lines)
    manual = ""
    if line.rstrip(" ") == "manual":
        manual = "manual"
        line = next(lines)
    return [rule_line[5:], transfer, in_outcoming, stop, manual, line,
            next(lines), next(lines), next(lines), next(lines), next(lines), next(lines)]


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print("usage: peer_convert.py FILTER_FILE", file=sys.stderr)
        sys.exit(2)
    sys.exit(convert(sys.argv[1]))
