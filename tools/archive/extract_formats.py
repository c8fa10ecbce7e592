#!/usr/bin/python3
"""Writes data/archive-formats.csv: the C_format, FORTRAN_format and
resolution of every parameter variable in the community's real example
files (data/community-format/examples/).

The published parameter table (R03) gives each parameter's units, fill value
and valid range but no print formats or resolution; the real files carry
them. This script takes them from there, so that no format is typed by hand:
the first example (core files first, then R-mode b-files) that holds a parameter gives its values.
The build (cmake/ArchiveTables.cmake) joins this list to R03.

    /usr/bin/python3 tools/archive/extract_formats.py   (make archive-formats)
"""
import pathlib
import sys

import netCDF4
import numpy

ROOT = pathlib.Path(__file__).resolve().parents[2]
EXAMPLES = ROOT / "data" / "community-format" / "examples"
OUT = ROOT / "data" / "archive-formats.csv"
SUFFIXES = ("_ADJUSTED_ERROR", "_ADJUSTED", "_STD", "_MED")


def resolution_text(value):
    # The value as the file stores it, in the shortest form that reads back
    # to the same number of its type.
    return str(numpy.asarray(value).reshape(-1)[0])


def example_order(path):
    # Core files first (their PRES is the CTD's), then R-mode b-files, then
    # D-mode ones.
    kind = path.name[:2] if path.name.startswith("B") else "R"
    return ({"R": 0, "BR": 1}.get(kind, 2), path.name)


def main():
    rows = {}
    for path in sorted(EXAMPLES.glob("*.nc"), key=example_order):
        with netCDF4.Dataset(path) as nc:
            for name, var in nc.variables.items():
                if name.startswith(("PROFILE_", "JULD", "HISTORY_")) or name.endswith(SUFFIXES):
                    continue
                attrs = var.ncattrs()
                if not all(a in attrs for a in ("C_format", "FORTRAN_format", "resolution")):
                    continue
                if name in rows:
                    continue
                res = var.getncattr("resolution")
                kind = "double" if res.dtype.itemsize == 8 else "float"
                rows[name] = (var.getncattr("C_format"), var.getncattr("FORTRAN_format"),
                              resolution_text(res), kind, path.name)
    with open(OUT, "w", encoding="ascii", newline="\n") as out:
        out.write("# parameter,C_format,FORTRAN_format,resolution,resolution_type,example\n")
        out.write("# written by tools/archive/extract_formats.py from "
                  "data/community-format/examples\n")
        for name in sorted(rows):
            out.write(",".join((name,) + rows[name]) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
