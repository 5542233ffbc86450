#!/usr/bin/env python3
"""Writes the language files installed beside torvik from their text lists.

Usage: gen_language_files.py [REPO_ROOT]

Reads
  - the built-in German texts, app/core/base/texts/built_in_texts_data.cpp;
  - the English translation, app/program/lang/english.txt: one entry a line,
    table index "text" (UTF-8), the same entries as the German texts;
and writes below app/program/lang/
  - TORVIK.LNG: section [deutsch] with every German entry of tables 1..9,
    Windows-1252, CR LF;
  - TORVIK.LNG2: section [english], UTF-16 little endian with its
    byte-order mark, CR LF.
The language list thus offers deutsch (number 0, the LNG file) and english
(number 1, the LNG2 file). An English entry missing, extra or out of order,
a text with a double quote or a line too long for its file stops the run.
"""

import re
import sys
from pathlib import Path

ENTRY_RE = re.compile(r'^(\d+) (\d+) "([^"]*)"$')
BUILT_IN_RE = re.compile(r'\{(\d+), (\d+), "((?:[^"\\]|\\.)*)"\}')
LNG_LINE_MAX = 189   # characters the program reads of an LNG line
LNG2_LINE_MAX = 499  # UTF-16 units of an LNG2 line


def german(root):
    source = (root / "app/core/base/texts/built_in_texts_data.cpp").read_text(encoding="utf-8")
    entries = []
    for table, index, text in BUILT_IN_RE.findall(source):
        if "\\" in text:
            sys.exit(f"built-in text {table}:{index} holds an escape: {text!r}")
        if table != "0":  # version texts are not loadable
            entries.append((int(table), int(index), text))
    return entries


def english(root):
    entries = []
    path = root / "app/program/lang/english.txt"
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), start=1):
        m = ENTRY_RE.match(line)
        if not m:
            sys.exit(f"{path}:{number}: not 'table index \"text\"': {line!r}")
        entries.append((int(m.group(1)), int(m.group(2)), m.group(3)))
    return entries


def lines(section, entries, limit):
    out = [f"[{section}]"]
    for table, index, text in entries:
        line = f'{table} {index} "{text}"'
        if len(line) > limit:
            sys.exit(f"{section} {table}:{index} is longer than {limit} characters")
        out.append(line)
    return "".join(line + "\r\n" for line in out)


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent
    de = german(root)
    en = english(root)
    if [e[:2] for e in de] != [e[:2] for e in en]:
        missing = sorted(set(e[:2] for e in de) ^ set(e[:2] for e in en))
        sys.exit(f"the English entries differ from the German ones: {missing[:10]}")
    folder = root / "app/program/lang"
    (folder / "TORVIK.LNG").write_bytes(lines("deutsch", de, LNG_LINE_MAX).encode("cp1252"))
    (folder / "TORVIK.LNG2").write_bytes(b"\xff\xfe" + lines("english", en, LNG2_LINE_MAX).encode("utf-16-le"))


if __name__ == "__main__":
    main()
