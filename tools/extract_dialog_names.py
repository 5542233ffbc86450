#!/usr/bin/env python3
"""Lists the parameter dialog's control names and field checks that the
Markdown design text names, as fixtures for the dialog's tests.

Usage: extract_dialog_names.py DIALOG_TEXT.md SERVICES_TEXT.md [REPO_ROOT]

DIALOG_TEXT.md holds the sections on the parameter dialog, its fields, its
field checks and its texts; SERVICES_TEXT.md the section on what the rest of
the program uses of the dialog. Writes below REPO_ROOT (default: the folder
above this script):

  app/setupdlg/tests/fixtures/dialog_control_names.txt
      every control name the sections name, one a line, sorted;
  app/setupdlg/tests/fixtures/dialog_field_checks.txt
      one line per value field and combo box: "reader field key min max"
      ("-" where the text gives no range).

Names are taken from `backticks`; runs such as `wbez1`..`wbez10` and the
per-number notation `MEdit`k are expanded. What is not a control (parameter
keys, globals, handlers, functions, types) is left out by the rules below;
run with --verbose to see what was left out. Anything unexpected in the check
table stops the run with the line, so a changed text never yields a silent gap.
"""

import re
import sys
from pathlib import Path

SECTIONS = [
    "Parameter dialog",
    "Parameter fields",
    "Parameter field checks",
    "Parameter dialog texts and unit captions",
]
SERVICES_SECTION = "Services of Parameter dialog and machine set-up"
SERVICES_BULLET = "- `TPagesDlg`:"

NOT_CONTROLS = {
    # functions and handlers of the program
    "ApplyLanguageTexts", "CheckParam", "ClearJobResumePoint", "CommitParamValue", "FileExists",
    "FormCreate", "FormHide", "FormShow", "GetErgebnis", "GetLastParamPage", "HexToInt", "InitCOMPort",
    "InitJoystick", "LengthToDisplay", "LimitSpeeds", "LogParamChange", "ParamFormOK", "ProtocolNote",
    "ReadKeysFile", "RotarySurfaceScale", "SaveParam", "SetParam", "SetUnitCaptions", "SpeedToDisplay",
    "StateStackOp", "TabShow", "UpdatePositionWindow", "LoadStartupFile", "SetDataFormat", "SetOEMMode",
    "StartPinTest", "SetInitialWert", "LPT1EditExit",
    # types, the form and its properties
    "TExtMessage", "TPagesDlg", "TParamEntry", "TVarEdit", "PagesDlg", "Name", "typInteger", "typReal",
    "VorKommaStellen", "NachKommaStellen", "Vorzeichen", "TSignalAssignment", "TSigTestRK", "TMacroNode",
    # program states and menu items of the main window
    "psCommand", "ParamSichern", "ParamSichernals", "Laden1",
    # single letters of the notation, and a parameter stem ("that `WF` parameter")
    "X", "WF",
    # the file dialogs, which run through the program's dialog service
    "MPictureDialog", "ExtEditDialog",
}
HANDLER_RE = re.compile(r"(Click|Change|Exit|MouseUp|Show|Hide|Create)$")
GLOBAL_RE = re.compile(r"^g[A-Z0-9]")
NAME_RE = re.compile(r"^[A-Za-z][A-Za-z0-9_]*$")
RUN_RE = re.compile(r"`([A-Za-z0-9_]+?)(\d+)`\.\.`([A-Za-z0-9_]+?)(\d+)`")
PER_NUMBER_RE = re.compile(r"`([A-Za-z][A-Za-z0-9_]*)`k\b")
AXIS_RUN_RE = re.compile(r"`([A-Za-z0-9_]+)X`\.\.`\1Z`")

CHECK_READERS = {
    "TakeIntField", "TakeLimitedIntField", "TakeLengthField", "TakeWorkAreaField", "TakeSoftLimitField",
    "TakeThousandthsField", "TakeSpeedFieldX", "TakeSpeedFieldY", "TakeSpeedFieldZ", "TakeSpeedFieldXY",
    "TakeStepRateField",
}


class ParseError(Exception):
    pass


def section_lines(lines, title):
    """The lines of the section whose heading ends in ': <title>'."""
    start = None
    for i, line in enumerate(lines):
        if line.startswith("# "):
            if start is not None:
                return lines[start:i], start
            if line.rstrip().endswith(": " + title):
                start = i
    if start is None:
        raise ParseError(f"no section titled {title!r}")
    return lines[start:], start


def backticked(text):
    """The names in `backticks`, in order of kind: single names, then the
    runs expanded: `a1`..`a10` -> a1 .. a10; `MEdit`k -> MEdit1 .. MEdit10;
    `AZX`..`AZZ` -> AZX, AZY, AZZ."""
    names = []
    for m in RUN_RE.finditer(text):
        if m.group(1) != m.group(3):
            raise ParseError(f"run with two stems: {m.group(0)}")
        names += [f"{m.group(1)}{i}" for i in range(int(m.group(2)), int(m.group(4)) + 1)]
    text = RUN_RE.sub(" ", text)
    for m in AXIS_RUN_RE.finditer(text):
        names += [f"{m.group(1)}{axis}" for axis in "XYZ"]
    text = AXIS_RUN_RE.sub(" ", text)
    for m in PER_NUMBER_RE.finditer(text):
        names += [f"{m.group(1)}{i}" for i in range(1, 11)]
    text = PER_NUMBER_RE.sub(" ", text)
    return re.findall(r"`([^`]+)`", text) + names


def is_control(name, keys):
    return (NAME_RE.match(name) and name not in keys and name not in NOT_CONTROLS and
            name not in CHECK_READERS and not GLOBAL_RE.match(name) and not HANDLER_RE.search(name))


def control_names(dialog_lines, services_lines, keys, verbose):
    texts = []
    for title in SECTIONS:
        texts.append("\n".join(section_lines(dialog_lines, title)[0]))
    services = section_lines(services_lines, SERVICES_SECTION)[0]
    texts += [line for line in services if line.startswith(SERVICES_BULLET)]
    names, left_out = set(), set()
    for text in texts:
        for token in backticked(text):
            (names if is_control(token, keys) else left_out).add(token)
    if verbose:
        print("left out:", " ".join(sorted(left_out)), file=sys.stderr)
    return sorted(names)


def cells(line):
    return [c.strip() for c in line.strip().strip("|").split("|")]


def ranges_of(cell):
    return re.findall(r"(-?[0-9]+)\.\.(-?[0-9]+)", cell)


def field_checks(dialog_lines, keys):
    lines, offset = section_lines(dialog_lines, "Parameter field checks")
    rows = []
    reader = None
    in_readers = in_combos = False
    for i, line in enumerate(lines):
        where = f"line {offset + i + 1}"
        if line.startswith("| reader | fields |"):
            in_readers = True
            continue
        if line.startswith("| combo | parameter |"):
            in_combos = True
            continue
        if not line.startswith("|"):
            in_readers = in_combos = False
            continue
        if line.startswith("|---"):
            continue
        c = cells(line)
        if in_combos:
            fields = [f for f in backticked(c[0])]
            params = [p for p in backticked(c[1]) if p in keys]
            if len(fields) != len(params):
                raise ParseError(f"{where}: {len(fields)} combo boxes for {len(params)} parameters")
            rows += [("combo", f, p, "-", "-") for f, p in zip(fields, params)]
        elif in_readers:
            if len(c) != 4:
                raise ParseError(f"{where}: not four cells")
            if c[0]:
                reader = c[0].strip("`")
                if reader not in CHECK_READERS:
                    raise ParseError(f"{where}: unknown reader {reader!r}")
            fields = [f for f in backticked(c[1]) if f not in keys]
            params = [p for p in backticked(c[2]) if p in keys]
            if len(fields) == 1:
                fields *= len(params)  # one field that sets several parameters in turn
            if len(fields) != len(params):
                raise ParseError(f"{where}: {len(fields)} fields for {len(params)} parameters")
            found = ranges_of(c[3])
            if not found:
                limits = [("-", "-")] * len(fields)
            elif len(found) == len(fields) and len(found) > 1:
                limits = found
            else:
                limits = [found[0]] * len(fields)
            rows += [(reader, f, p, lo, hi) for f, p, (lo, hi) in zip(fields, params, limits)]
    if not rows:
        raise ParseError("no field checks found")
    return rows


def parameter_keys(root):
    header = (root / "app/core/base/param_numbers.h").read_text(encoding="utf-8")
    return set(re.findall(r"inline constexpr int32_t ([A-Z][A-Z0-9]*) = ", header))


def write(path, heading, lines):
    path.parent.mkdir(parents=True, exist_ok=True)
    text = "".join(f"# {h}\n" for h in heading) + "".join(f"{line}\n" for line in lines)
    path.write_text(text, encoding="utf-8")


def main(argv):
    verbose = "--verbose" in argv
    args = [a for a in argv[1:] if a != "--verbose"]
    if len(args) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    root = Path(args[2]) if len(args) == 3 else Path(__file__).resolve().parent.parent
    dialog_lines = Path(args[0]).read_text(encoding="utf-8").splitlines()
    services_lines = Path(args[1]).read_text(encoding="utf-8").splitlines()
    keys = parameter_keys(root)
    try:
        names = control_names(dialog_lines, services_lines, keys, verbose)
        checks = field_checks(dialog_lines, keys)
    except ParseError as error:
        print(f"extract_dialog_names: {error}", file=sys.stderr)
        return 1
    fixtures = root / "app/setupdlg/tests/fixtures"
    note = "Generated by tools/extract_dialog_names.py; do not edit."
    write(fixtures / "dialog_control_names.txt", [note, "Every control name of the parameter dialog."], names)
    write(fixtures / "dialog_field_checks.txt",
          [note, "reader field key min max: the check run when a field is left, and its range."],
          [" ".join(row) for row in checks])
    print(f"{len(names)} control names, {len(checks)} field checks")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
