#!/usr/bin/env python3
"""Checks the include rules between the folders of the program.

The arrows run one way: library -> seawater -> quality -> writers -> floats
-> core -> (cli, window); the science library (science/) stands on seawater
and quality only. A folder may include itself and what lies below it,
never what lies above or beside it. docs/architecture.md draws the same map.

    tools/check_includes.py [ROOT]    exit 0 when every #include keeps the rules
"""
import pathlib
import re
import sys

# Folder of the sources -> the folders its #include lines may name. "library"
# stands for the decoding library's headers (library/, its framing/ and
# layouts/, and the generated version header).
ALLOWED = {
    "library": {"library"},
    "app/seawater": {"library", "seawater"},
    "app/quality": {"library", "seawater", "quality"},
    "app/writers": {"library", "seawater", "quality", "writers"},
    "app/floats": {"library", "seawater", "quality", "writers", "floats"},
    "app/core": {"library", "seawater", "quality", "writers", "floats", "core"},
    "app/cli": {"library", "seawater", "quality", "writers", "floats", "core", "cli"},
    "app/window": {"library", "writers", "core", "window"},
    "app/tools": {"library", "seawater", "quality", "writers", "floats", "core"},
    # The science library's C interface over quality and seawater.
    "science": {"library", "seawater", "quality"},
}
APP_FOLDERS = {"seawater", "quality", "writers", "floats", "core", "cli", "window", "tools"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(include):
    first = include.split("/", 1)[0]
    return first if "/" in include and first in APP_FOLDERS else "library"


def check(root):
    faults = []
    for base, allowed in ALLOWED.items():
        for source in sorted((root / base).rglob("*")):
            if source.suffix not in (".h", ".cpp", ".c", ".in"):
                continue
            for number, line in enumerate(source.read_text(errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = folder_of(match.group(1))
                if target not in allowed:
                    faults.append(f"{source.relative_to(root)}:{number}: {base} may not include "
                                  f"{match.group(1)} ({target})")
    unknown = [p.name for p in (root / "app").iterdir()
               if p.is_dir() and f"app/{p.name}" not in ALLOWED]
    for name in unknown:
        faults.append(f"app/{name}/: a folder without include rules (add it to {__file__})")
    return faults


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    faults = check(root)
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
