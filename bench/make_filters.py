#!/usr/bin/env python3
"""Generates a realistic filter rules file of N rules for the bench.

The file is a first line followed by N filter rule records, every line ended by
CR LF. A record is 9 to 12 lines:

    rule NAME
    transfer FOLDER        (optional)
    stop                   (optional, sometimes with trailing blanks)
    incoming | outgoing
    manual                 (optional, sometimes with trailing blanks)
    What, Contains, Value, Conjunction, What2, Contains2, Value2

Most records are 150 to 200 bytes long; now and then a value is long (up to a
few kilobytes, so that lines cross the 512-byte read blocks), and values hold
quotation marks and semicolons from time to time. The output depends only on
N and the seed, so a cached file can be reused.

Usage: make_filters.py N OUTPUT [--seed S]
"""

import argparse
import os
import random
import sys

FIRST_LINE = b"Eudor filter rules 3.0"

HEADERS = [b"Subject", b"From", b"To", b"Cc", b"Reply-To", b"Any header",
           b"Body", b"<<Any Recipient>>", b"X-Mailer", b"Organization"]
VERBS = [b"contains", b"doesn't contain", b"is", b"is not", b"starts with",
         b"ends with", b"appears", b"doesn't appear", b"matches regexp"]
CONJUNCTIONS = [b"and", b"or", b"unless", b"ignore"]
FOLDERS = [b"In", b"Trash", b"Junk", b"Lists\\eudor-users", b"Work\\Projects",
           b"Family", b"Newsletters", b"Receipts 2026", b"Archive\\Old mail",
           b"Travel", b"Clubs\\Chess club"]
WORDS = [b"invoice", b"meeting", b"urgent", b"newsletter", b"offer", b"report",
         b"weekly", b"digest", b"payment", b"ticket", b"order", b"reminder",
         b"holiday", b"account", b"support", b"release", b"schedule", b"draft",
         b"review", b"minutes", b"agenda", b"update", b"notice", b"team"]
DOMAINS = [b"example.com", b"example.org", b"mail.example.net", b"lists.example.de",
           b"news.example.co.uk", b"shop.example.fr"]

RECORD_MIN = 150
RECORD_MAX = 200


def _value(rng, header):
    """A condition value that fits its header: an address, a domain or words."""
    kind = rng.random()
    if header in (b"From", b"To", b"Cc", b"Reply-To", b"<<Any Recipient>>"):
        if kind < 0.5:
            return rng.choice(WORDS) + b"." + rng.choice(WORDS) + b"@" + rng.choice(DOMAINS)
        return b"@" + rng.choice(DOMAINS)
    words = [rng.choice(WORDS) for _ in range(rng.randint(1, 4))]
    text = b" ".join(words)
    if kind < 0.04:
        text = b'"' + text + b'"'
    elif kind < 0.07:
        text = text + b"; " + rng.choice(WORDS)
    elif kind < 0.09:
        text = b'say "' + rng.choice(WORDS) + b'"; ok'
    return text


def _long_value(rng):
    """A long value: hundreds to a few thousand bytes of words."""
    target = rng.randint(300, 3000)
    parts = []
    size = 0
    while size < target:
        word = rng.choice(WORDS)
        parts.append(word)
        size += len(word) + 1
    return b" ".join(parts)


def _fit(rng, lines, value_index, target):
    """Pads or trims the line at value_index so that the record is target bytes."""
    size = sum(len(line) + 2 for line in lines)
    if size < target:
        pad = target - size
        filler = b""
        while len(filler) < pad:
            filler += b" " + rng.choice(WORDS)
        lines[value_index] += filler[:pad]
    elif size > target:
        cut = size - target
        keep = max(1, len(lines[value_index]) - cut)
        lines[value_index] = lines[value_index][:keep]


def make_record(rng, number):
    """One record as a list of lines (without line ends)."""
    lines = [b"rule " + b"%s %d" % (rng.choice(WORDS).capitalize(), number)]
    has_transfer = rng.random() < 0.45
    has_stop = rng.random() < 0.25
    has_manual = rng.random() < 0.15
    if has_transfer:
        lines.append(b"transfer " + rng.choice(FOLDERS))
    if has_stop:
        lines.append(b"stop" + b" " * rng.choice((0, 0, 0, 1, 3)))
    lines.append(rng.choice((b"incoming", b"incoming", b"outgoing", b"incoming outgoing")))
    if has_manual:
        lines.append(b"manual" + b" " * rng.choice((0, 0, 0, 2)))
    what = rng.choice(HEADERS)
    lines += [what, rng.choice(VERBS), _value(rng, what)]
    value_index = len(lines) - 1
    conjunction = rng.choice(CONJUNCTIONS)
    lines.append(conjunction)
    if conjunction == b"ignore":
        lines += [b"", b"", b""]
    else:
        what2 = rng.choice(HEADERS)
        lines += [what2, rng.choice(VERBS), _value(rng, what2)]
    if rng.random() < 0.005:
        lines[value_index] = _long_value(rng)
    else:
        _fit(rng, lines, value_index, rng.randint(RECORD_MIN, RECORD_MAX))
    return lines


def write_filters(count, out, seed):
    """Writes the whole file to the binary stream out."""
    rng = random.Random(seed)
    out.write(FIRST_LINE + b"\r\n")
    chunk = []
    for number in range(1, count + 1):
        chunk.append(b"\r\n".join(make_record(rng, number)) + b"\r\n")
        if len(chunk) >= 4096:
            out.write(b"".join(chunk))
            chunk.clear()
    out.write(b"".join(chunk))


def ensure_filters(count, path, seed=1):
    """Creates path with count rules unless it already exists; returns path.

    The file is written under a temporary name and renamed when complete, so an
    interrupted run never leaves a half-written file that looks finished."""
    if os.path.exists(path):
        return path
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    partial = path + ".partial"
    with open(partial, "wb") as out:
        write_filters(count, out, seed)
    os.replace(partial, path)
    return path


def main(argv):
    parser = argparse.ArgumentParser(description="Generate a filter rules file.")
    parser.add_argument("count", type=int, help="number of rules")
    parser.add_argument("output", help="file to write ('-' for standard output)")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args(argv)
    if args.output == "-":
        write_filters(args.count, sys.stdout.buffer, args.seed)
    else:
        with open(args.output, "wb") as out:
            write_filters(args.count, out, args.seed)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
