#!/usr/bin/env python3
"""Builds the localization package stored in the uninstaller.

Reads resources/lang/<code>/<page>.txt (UTF-8, one "key = value" per line), checks every
language against English (same keys, same order, same format placeholders), writes each page
as a .locbin string table and packs all of them into one zip archive:

    for each language, in the order below: <code>/DIALOGS.locbin, <code>/mainui.locbin, <code>.locbin

Every entry is deflated, carries the UTF-8 name flag and a fixed time stamp, so the same
sources always give the same bytes.

Source format: blank lines and lines starting with '#' are ignored. The value starts at the
first non-blank character after '=' and ends at the last non-blank one. Escapes in values:
\\r carriage return, \\n line feed, \\t tab, \\s space (for a deliberate blank at either end),
\\\\ backslash.
"""
import argparse
import os
import re
import struct
import sys
import zlib

LANGUAGES = ["de", "en", "es", "fr", "ja", "pt", "ro", "zh"]
PAGES = ["DIALOGS", "mainui"]
REFERENCE = "en"
KEY_PATTERN = re.compile(r"^[A-Za-z0-9_]+$")
PLACEHOLDER = re.compile(r"%[-+ #0]*[0-9]*(?:\.[0-9]+)?[a-zA-Z%]")
ESCAPES = {"r": "\r", "n": "\n", "t": "\t", "s": " ", "\\": "\\"}
# 1980-01-01 00:00:00, the first moment MS-DOS time can express.
DOS_TIME, DOS_DATE = 0, (0 << 9) | (1 << 5) | 1
FLAG_UTF8_NAME = 0x0800
METHOD_DEFLATE = 8
VERSION = 20


class SourceError(Exception):
    pass


def unescape(text, where):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\":
            if i + 1 >= len(text) or text[i + 1] not in ESCAPES:
                raise SourceError(f"{where}: unknown escape '{text[i:i + 2]}' (use \\r \\n \\t \\s or \\\\)")
            out.append(ESCAPES[text[i + 1]])
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def read_page(path):
    """The (key, value) pairs of one source file, in file order."""
    try:
        with open(path, "rb") as f:
            raw = f.read()
    except OSError as e:
        raise SourceError(f"{path}: cannot be read: {e.strerror}")
    try:
        text = raw.decode("utf-8-sig")
    except UnicodeDecodeError as e:
        raise SourceError(f"{path}: is not UTF-8 text (byte {e.start})")
    records, seen = [], set()
    for number, line in enumerate(text.split("\n"), start=1):
        line = line.rstrip("\r")
        stripped = line.strip()
        if not stripped or stripped.startswith("#"):
            continue
        where = f"{path}:{number}"
        if "=" not in line:
            raise SourceError(f"{where}: expected 'key = value'")
        key, value = line.split("=", 1)
        key = key.strip()
        if not KEY_PATTERN.match(key):
            raise SourceError(f"{where}: '{key}' is not a valid key (letters, digits and '_')")
        if key in seen:
            raise SourceError(f"{where}: key '{key}' occurs twice")
        seen.add(key)
        records.append((key, unescape(value.strip(" \t"), f"{where}: key '{key}'")))
    return records


def check_against_reference(path, records, reference):
    keys = [k for k, _ in records]
    ref_keys = [k for k, _ in reference]
    missing = [k for k in ref_keys if k not in keys]
    extra = [k for k in keys if k not in ref_keys]
    if missing:
        raise SourceError(f"{path}: key '{missing[0]}' is missing (English has it)")
    if extra:
        raise SourceError(f"{path}: key '{extra[0]}' is not in English")
    for i, (key, ref_key) in enumerate(zip(keys, ref_keys)):
        if key != ref_key:
            raise SourceError(f"{path}: key '{key}' is out of order: English has '{ref_key}' at position {i + 1}")
    ref_values = dict(reference)
    for key, value in records:
        if sorted(PLACEHOLDER.findall(value)) != sorted(PLACEHOLDER.findall(ref_values[key])):
            raise SourceError(f"{path}: key '{key}' has placeholders {PLACEHOLDER.findall(value)}, "
                              f"English has {PLACEHOLDER.findall(ref_values[key])}")


def utf16_units(text):
    return len(text.encode("utf-16-le")) // 2


def locbin(records):
    out = bytearray()
    for key, value in records:
        for text in (key, value):
            out += struct.pack("<I", utf16_units(text))
            out += text.encode("utf-16-le")
    return bytes(out)


def deflate(data):
    c = zlib.compressobj(9, zlib.DEFLATED, -15, 9)
    return c.compress(data) + c.flush()


def build_zip(entries):
    """entries: list of (name, data). Returns the archive bytes."""
    body, central = bytearray(), bytearray()
    for name, data in entries:
        name_bytes = name.encode("utf-8")
        packed = deflate(data)
        crc = zlib.crc32(data) & 0xFFFFFFFF
        offset = len(body)
        body += struct.pack("<IHHHHHIIIHH", 0x04034B50, VERSION, FLAG_UTF8_NAME, METHOD_DEFLATE,
                            DOS_TIME, DOS_DATE, crc, len(packed), len(data), len(name_bytes), 0)
        body += name_bytes + packed
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, VERSION, VERSION, FLAG_UTF8_NAME,
                               METHOD_DEFLATE, DOS_TIME, DOS_DATE, crc, len(packed), len(data),
                               len(name_bytes), 0, 0, 0, 0, 0, offset)
        central += name_bytes
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(central), len(body), 0)
    return bytes(body + central + end)


def write_file(path, data):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    temp = path + ".tmp"
    with open(temp, "wb") as f:
        f.write(data)
    os.replace(temp, path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True, help="folder holding <code>/<page>.txt")
    parser.add_argument("--tables", required=True, help="folder for the .locbin tables")
    parser.add_argument("--output", required=True, help="the zip archive to write")
    args = parser.parse_args()

    try:
        pages = {}
        for code in [REFERENCE] + [c for c in LANGUAGES if c != REFERENCE]:
            for page in PAGES:
                path = os.path.join(args.source, code, page + ".txt")
                records = read_page(path)
                if code != REFERENCE:
                    check_against_reference(path, records, pages[(REFERENCE, page)])
                pages[(code, page)] = records
    except SourceError as e:
        print(f"localization package: error: {e}", file=sys.stderr)
        return 1

    entries = []
    for code in LANGUAGES:
        for page in PAGES:
            table = locbin(pages[(code, page)])
            write_file(os.path.join(args.tables, code, page + ".locbin"), table)
            entries.append((f"{code}/{page}.locbin", table))
        write_file(os.path.join(args.tables, code + ".locbin"), b"")
        entries.append((f"{code}.locbin", b""))
    write_file(args.output, build_zip(entries))
    return 0


if __name__ == "__main__":
    sys.exit(main())
