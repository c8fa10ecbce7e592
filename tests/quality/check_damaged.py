"""The quality flags of the bundled CTD samples, read back with pandas (tidy
report) and xarray (NetCDF report).

In the damaged sample exactly the damaged ascent samples carry flag 4, in
exactly the variables their fault spoils, and every other flag is 1; the
sound samples have no flag but 1. The run says what it saw in one "QC:"
line, which --quiet silences without changing the exit status.

usage: check_damaged.py XELO_DECODE LIBRARY SAMPLES_DIR TOOLS_DIR
"""
import os
import subprocess
import sys
import tempfile

import numpy as np
import pandas as pd
import xarray as xr

VARIABLES = ("pressure", "temperature", "salinity")
failures = []


def fail(what):
    failures.append(what)
    print("FAIL: " + what, file=sys.stderr)


def decode(program, library, path, out, *options):
    return subprocess.run([program, "--library", library, "-o", out, *options, path],
                          capture_output=True, text=True, timeout=120)


def expected_flags(frame, damaged):
    """Per row and flagged variable, the flag the damaged sample must give."""
    want = {v: np.ones(len(frame), dtype=int) for v in ("time", "position") + VARIABLES}
    ascent = np.flatnonzero(frame["phase"].to_numpy() == "ascent")
    for index, spoiled in damaged.items():
        for v in spoiled:
            want[v][ascent[index]] = 4
    return want


def check_flags(label, got, want):
    for v, flags in want.items():
        column = np.asarray(got[v + "_qc"]).astype(int)
        wrong = np.flatnonzero(column != flags)
        if wrong.size:
            i = wrong[0]
            fail(f"{label}: {v}_qc is {column[i]} at row {i}, not {flags[i]} "
                 f"({wrong.size} rows differ)")


def check_cut_files(program, library, sample, work):
    """Data that end inside a record say so in the run's lines and the tidy
    header; data that end with a whole record, or inside their filler, do not."""
    with open(sample, "rb") as f:
        whole = f.read()
    end = len(whole.rstrip(b"\x1a"))  # the last record's last byte, before the filler
    warning = ("the data end inside a record of the surface, which is left out "
               "(the file may be cut short)")
    full = None
    for length, cut in ((len(whole), False), (end + 2, False), (end, False), (end - 4, True),
                        (end - 1, True)):
        path = os.path.join(work, "cut_sbe41.hex")
        with open(path, "wb") as f:
            f.write(whole[:length])
        run = decode(program, library, path, work, "--format", "tidy,netcdf")
        label = f"{length} of {len(whole)} bytes"
        if run.returncode != 0:
            fail(f"{label}: exit status {run.returncode}: {run.stderr}")
            continue
        said = [line for line in run.stdout.splitlines() if line.startswith("QC: ")]
        if said != (["QC: " + warning] if cut else []):
            fail(f"{label}: the run says {said}")
        tidy = os.path.join(work, "cut_sbe41.tidy.csv")
        with open(tidy) as f:
            comments = [line.rstrip("\n") for line in f if line.startswith("#")]
        if ("# warning: " + warning in comments) != cut:
            fail(f"{label}: the tidy header is {comments}")
        with xr.open_dataset(os.path.join(work, "cut_sbe41.nc")) as ds:
            # After the file's own comment, when it has one.
            if ds.attrs.get("comment", "").endswith("Warning: " + warning) != cut:
                fail(f"{label}: the NetCDF comment is {ds.attrs.get('comment')!r}")
        frame = pd.read_csv(tidy, comment="#")
        if full is None:
            full = frame
        elif not frame.equals(full.iloc[:len(full) - (1 if cut else 0)]):
            fail(f"{label}: the rows are not those of the whole file" +
                 (" less its last" if cut else ""))


def main():
    program, library, samples, tools = (os.path.abspath(a) for a in sys.argv[1:5])
    sys.path.insert(0, tools)
    import samples.sbe41_damaged as damaged_sample

    cases = [(damaged_sample.NAME, damaged_sample.DAMAGED),
             ("F1234_042_sbe41.hex", {}), ("F1234_043_sbe41.hex", {})]
    with tempfile.TemporaryDirectory() as work:
        for name, damaged in cases:
            path = os.path.join(samples, name)
            run = decode(program, library, path, work, "--format", "tidy,netcdf", "--derive",
                         "--position", "-30.5,170.25")
            if run.returncode != 0:
                fail(f"{name}: exit status {run.returncode}: {run.stderr}")
                continue
            qc_lines = [line for line in run.stdout.splitlines() if line.startswith("QC: ")]
            if damaged:
                want_line = ("QC: 4 of 300 ascent samples flagged bad (global range 1, "
                             "pressure increasing 1, spike 1, density inversion 1)")
                if qc_lines != [want_line]:
                    fail(f"{name}: the run says {qc_lines}, not [{want_line!r}]")
            elif qc_lines:
                fail(f"{name}: a sound sample gives {qc_lines}")

            stem = os.path.join(work, name[:-3])
            frame = pd.read_csv(stem + "tidy.csv", comment="#")
            want = expected_flags(frame, damaged)
            header = list(frame.columns)
            for v in VARIABLES:
                field = next(c for c in header if c.startswith(v + " ("))
                if header[header.index(field) + 1] != v + "_qc":
                    fail(f"{name}: {v}_qc does not follow {field}")
            check_flags(f"{name} (tidy, pandas)", frame, want)

            with xr.open_dataset(stem + "nc") as ds:
                for v in ("time", "position") + VARIABLES:
                    flag = ds[v + "_qc"]
                    if flag.dtype != np.int8 or list(flag.attrs["flag_values"]) != [0, 1, 2, 3, 4, 9]:
                        fail(f"{name}: {v}_qc is {flag.dtype} with {flag.attrs.get('flag_values')}")
                    if flag.attrs["flag_meanings"].split()[4] != "bad":
                        fail(f"{name}: {v}_qc meanings {flag.attrs['flag_meanings']}")
                linked = {v: ds[v].attrs.get("ancillary_variables", "")
                          for v in ("time", "latitude", "longitude") + VARIABLES}
                for v, text in linked.items():
                    flag = "position_qc" if v in ("latitude", "longitude") else v + "_qc"
                    if flag not in text.split():
                        fail(f"{name}: {v} names {text!r} as its ancillary variables")
                check_flags(f"{name} (NetCDF, xarray)", ds, want)
                if "depth" not in ds or ds["depth"].attrs.get("positive") != "down":
                    fail(f"{name}: no depth variable, positive down")

            quiet = decode(program, library, path, work, "--quiet", "--format", "tidy")
            if quiet.returncode != 0 or quiet.stdout or quiet.stderr:
                fail(f"{name} --quiet: exit status {quiet.returncode}, "
                     f"output {quiet.stdout!r} {quiet.stderr!r}")
        check_cut_files(program, library, os.path.join(samples, "F1234_042_sbe41.hex"), work)
    print("the flags of the CTD samples are as expected" if not failures
          else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
