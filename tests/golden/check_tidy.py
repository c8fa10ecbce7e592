"""Reads the tidy report of every bundled sample, and of damaged copies of
them, back with pandas and checks it against the classic report of the same
run: the same samples in the same order, the same date and time (the true
date where the classic report's wraps below 2000), the phase
and mode words, and every value with the classic report's digits; every
quality flag column holds integers of the flag scale.

A value the classic report prints as a stand-in where the record carries
none (the field catalogue's classic line holds it, the analysis line does
not) must be an empty cell in the tidy report, and is not compared.

Usage: /usr/bin/python3 check_tidy.py XELO_DECODE LIBRARY SAMPLES_FOLDER [CATALOGUE_JSON]
"""
import csv
import datetime
import json
import math
import os
import re
import random
import subprocess
import sys
import tempfile

import pandas as pd

PHASES = {"[DESCENT]": "descent", "[PARK]": "park", "[DEEP_PROFILE]": "deep_profile",
          "[SHORT_PARK]": "short_park", "[ASCENT]": "ascent", "[SURFACE]": "surface"}
MODES = {"(SS)": "SS", "(RW)": "RW", "(AM)": "AM", "(AM)(SD)": "AM_SD", "(AM)(MD)": "AM_MD",
         "(AM)(SD)(MD)": "AM_SD_MD", "(DW)": "DW"}
DAMAGED_COPIES = 6
EPOCH_1970 = datetime.datetime(1970, 1, 1)
EPOCH_2000 = datetime.datetime(2000, 1, 1)
SECONDS_1970_TO_2000 = 946684800

failures = []
catalogue = None  # the build's field catalogue (python/xelo/catalogue.json), when given


def fail(what):
    failures.append(what)
    print("FAIL: " + what, file=sys.stderr)


def true_time(classic):
    """The tidy report's time of a classic timestamp: the classic report
    counts from 2000 and wraps below it (1990-01-01 prints as 2126-02-07),
    the tidy report gives the true date of the seconds since 1970."""
    since_2000 = (datetime.datetime.strptime(classic, "%Y-%m-%d %H:%M:%S") - EPOCH_2000)
    seconds = (int(since_2000.total_seconds()) + SECONDS_1970_TO_2000) % 2**32
    return (EPOCH_1970 + datetime.timedelta(seconds=seconds)).strftime("%Y-%m-%dT%H:%M:%SZ")


def classic_samples(text):
    """(time, phase word, announced mode word or None, values) per data line."""
    samples, phase, announced = [], None, None
    for line in text.split("\r\n")[:-1]:
        if line in PHASES:
            phase, announced = PHASES[line], None
        elif line in MODES:
            announced = MODES[line]
        else:
            time, values = line[:19], line[20:].split(",")
            samples.append((true_time(time), phase, announced, values))
            announced = None
    return samples


def stand_ins(name, header):
    """Per (phase word, mode word), the column names of the stand-in values
    the tidy report leaves empty; None without a catalogue."""
    if catalogue is None:
        return None
    names = [re.sub(r" \(.*\)$", "", c) for c in header[3:]]
    for sensor in catalogue["sensors"]:
        if sensor["tag"] not in name:
            continue
        for variant in sensor["variants"]:
            fields = variant["fields"]
            columns = [[f["name"]] if f["repeat"] == 1 else
                       [f"{f['name']}_{i}" for i in range(1, f["repeat"] + 1)] for f in fields]
            if sum(columns, []) != names:
                continue
            result = {}
            for phase, profile in zip(catalogue["phases"], catalogue["profile_phases"]):
                for kind, mode in enumerate(catalogue["modes"]):
                    if profile:
                        left = set(variant["classic_profile_line"][kind]) - set(
                            variant["profile_line"][kind])
                    else:
                        left = set()
                    result[(phase, mode)] = (variant, columns, sorted(left))
            return result
        break
    return None


def without_stand_ins(where, layout, row_cells, values):
    """The classic values less the stand-ins, whose tidy cells must be empty."""
    variant, columns, left = layout
    if not left:
        return values
    cells = dict(row_cells)
    line = variant["classic_profile_line"][catalogue["modes"].index(row_cells[2][1])]
    kept, at = [], 0
    for index in sorted(line):
        field, names = variant["fields"][index], columns[index]
        count = len(names) if field["count_from"] < 0 else sum(cells[c] != "" for c in names)
        if index in left:
            if any(cells[c] != "" for c in names):
                fail(f"{where}: the stand-in {field['name']} has a value in the tidy report")
            if any(v not in ("0", "0.0") and float(v) != 0 for v in values[at:at + count]):
                fail(f"{where}: the classic stand-in {field['name']} is not 0")
        else:
            kept += values[at:at + count]
        at += count
    return kept + values[at:]


def same_number(cell, value):
    number = float(cell)
    if math.isnan(number):
        return math.isnan(value)
    return math.isclose(number, value, rel_tol=1e-14, abs_tol=0.0)


def check(name, classic_path, tidy_path):
    with open(tidy_path, "rb") as f:
        raw = f.read()
    if b"\r" in raw or not raw.endswith(b"\n"):
        fail(f"{name}: the tidy report has CR or no final LF")
    raw.decode("utf-8")
    with open(classic_path, newline="") as f:
        samples = classic_samples(f.read())

    frame = pd.read_csv(tidy_path, comment="#")
    lines = [row for row in csv.reader(raw.decode("utf-8").splitlines()) if row[0][:1] != "#"]
    header, rows = lines[0], lines[1:]
    if list(frame.columns) != header or header[:4] != ["time", "time_qc", "phase", "mode"]:
        fail(f"{name}: pandas sees the columns {list(frame.columns)[:5]}...")
        return
    # The quality flags: pandas reads each as an integer of the flag scale.
    # The rest is compared with the classic report without them.
    flags = [i for i, column in enumerate(header) if column.endswith("_qc")]
    for i in flags:
        column = header[i]
        if not pd.api.types.is_integer_dtype(frame[column]):
            fail(f"{name}: flag column {column} is {frame[column].dtype}, not integer")
        if not set(frame[column]) <= {0, 1, 2, 3, 4, 9} or \
                any(row[i] not in ("0", "1", "2", "3", "4", "9") for row in rows):
            fail(f"{name}: flag column {column} holds {sorted(set(frame[column]))}")
    frame = frame.drop(columns=[header[i] for i in flags])
    header = [c for i, c in enumerate(header) if i not in flags]
    rows = [[c for i, c in enumerate(row) if i not in flags] for row in rows]
    if len(frame) != len(samples) or len(rows) != len(samples):
        fail(f"{name}: {len(frame)} rows in pandas, {len(samples)} samples in the classic report")
        return
    for column in header[3:]:
        if not pd.api.types.is_numeric_dtype(frame[column]):
            fail(f"{name}: column {column} is {frame[column].dtype}, not numeric")
    layouts = stand_ins(name, header)
    for i, (row, (time, phase, announced, values)) in enumerate(zip(rows, samples)):
        where = f"{name}, sample {i + 1}"
        if len(row) != len(header):
            fail(f"{where}: {len(row)} cells for {len(header)} columns")
            continue
        if [frame["time"][i], frame["phase"][i]] != [time, phase] or row[:2] != [time, phase]:
            fail(f"{where}: {row[:2]} for the classic {time} in {phase}")
        if announced is not None and frame["mode"][i] != announced:
            fail(f"{where}: mode {frame['mode'][i]} after the mode line {announced}")
        cells = [(column, cell) for column, cell in zip(header[3:], row[3:]) if cell != ""]
        if layouts is not None:
            named = [("time", row[0]), ("phase", row[1]), ("mode", row[2])] + [
                (re.sub(r" \(.*\)$", "", c), cell) for c, cell in zip(header[3:], row[3:])]
            values = without_stand_ins(where, layouts[(row[1], row[2])], named, values)
        if [cell for _, cell in cells] != values:
            fail(f"{where}: values {[c for _, c in cells]} for the classic {values}")
            continue
        for column, cell in cells:
            if not same_number(cell, float(frame[column][i])):
                fail(f"{where}: pandas reads {cell} in {column} as {frame[column][i]}")
        for column, cell in zip(header[3:], row[3:]):
            if cell == "" and not pd.isna(frame[column][i]):
                fail(f"{where}: an empty cell of {column} is {frame[column][i]} in pandas")


def decode(program, library, data, out, *options):
    return subprocess.run([program, "--library", library, "-o", out, *options, data],
                          capture_output=True, cwd=os.path.dirname(data))


def main():
    global catalogue
    program, library, samples = (os.path.abspath(a) for a in sys.argv[1:4])
    if len(sys.argv) > 4:
        with open(sys.argv[4], encoding="utf-8") as f:
            catalogue = json.load(f)
    names = sorted(n for n in os.listdir(samples) if n.endswith(".hex"))
    if not names:
        fail(f"no sample in {samples}")
    checked = 0
    randomness = random.Random(11)
    with tempfile.TemporaryDirectory() as work:
        for name in names:
            with open(os.path.join(samples, name), "rb") as f:
                original = f.read()
            copies = [(name, original)]
            for k in range(DAMAGED_COPIES):
                damaged = bytearray(original)
                for _ in range(randomness.randint(1, 8)):
                    damaged[randomness.randrange(len(damaged))] = randomness.randrange(256)
                if k % 3 == 2:
                    damaged = damaged[:randomness.randrange(1, len(damaged))]
                copies.append((f"{name} (damaged copy {k + 1})", bytes(damaged)))
            for label, data in copies:
                folder = tempfile.mkdtemp(dir=work)
                path = os.path.join(folder, name)
                with open(path, "wb") as f:
                    f.write(data)
                stem = os.path.join(folder, name[:-3])
                # Without --all-variants a refused variant writes no format.
                plain = decode(program, library, path, folder, "--format", "classic,tidy")
                refused = (plain.returncode == 1 and
                           plain.stderr.startswith(b"Unknown sensor type: ") and
                           plain.stderr.strip().endswith(b"(use --all-variants to decode it)"))
                written = os.path.exists(stem + "csv"), os.path.exists(stem + "tidy.csv")
                if written != ((plain.returncode == 0),) * 2:
                    fail(f"{label}: exit status {plain.returncode}, reports written {written}")
                if label == name and plain.returncode != 0 and not refused:
                    fail(f"{label}: {plain.stderr.decode(errors='replace').strip()}")
                result = decode(program, library, path, folder, "--all-variants", "--format",
                                "classic,tidy")
                if label == name and result.returncode != 0:
                    fail(f"{label} with --all-variants: {result.stderr.decode(errors='replace')}")
                if result.returncode == 0:
                    check(label, stem + "csv", stem + "tidy.csv")
                    checked += 1
    print(f"{checked} tidy reports of {len(names)} samples and their damaged copies read back")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
