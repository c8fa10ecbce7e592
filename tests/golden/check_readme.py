"""The README agrees with the programs: its copy of `xelo-decode --help`'s
options is the program's own, and its pandas line for the tidy CSV, run as
written, gives the times as UTC datetimes.

    check_readme.py XELO_DECODE SOURCE_DIR
"""
import os
import re
import subprocess
import sys
import tempfile

import pandas


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def main():
    program, source = sys.argv[1], sys.argv[2]
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        readme = f.read()

    # The options block under "The command line".
    block = re.search(r"### The command line\n\n```\n(.*?)```", readme, re.S)
    if not block:
        fail("README.md has no usage block under 'The command line'")
    shown = [line for line in block.group(1).splitlines() if line.lstrip().startswith("-")]
    help_text = subprocess.run([program, "--help"], capture_output=True, text=True, check=True).stdout
    actual = [line for line in help_text.splitlines() if line.lstrip().startswith("-")]
    if shown != actual:
        fail("README.md's options differ from --help:\n  README: %s\n  --help: %s"
             % ("\n          ".join(shown), "\n          ".join(actual)))

    # The pandas line, run as the README gives it.
    call = re.search(r"`(pandas\.read_csv\(path,[^`]*\))`", readme)
    if not call:
        fail("README.md gives no pandas.read_csv line")
    with tempfile.TemporaryDirectory() as work:
        data = os.path.join(work, "F1234_042_sbe41.hex")
        with open(os.path.join(source, "samples", "F1234_042_sbe41.hex"), "rb") as f, \
                open(data, "wb") as out:
            out.write(f.read())
        subprocess.run([program, "--quiet", "--format", "tidy", data], check=True)
        path = os.path.join(work, "F1234_042_sbe41.tidy.csv")
        df = eval(call.group(1), {"pandas": pandas, "path": path})
        if not pandas.api.types.is_datetime64_any_dtype(df["time"]):
            fail("%s gives time as %s, not datetimes" % (call.group(1), df["time"].dtype))
        if str(df["time"].dt.tz) != "UTC":
            fail("%s gives times in %s, not UTC" % (call.group(1), df["time"].dt.tz))
        with open(os.path.join(source, "samples", "F1234_042_sbe41.csv"), encoding="ascii") as f:
            first = next(line for line in f if line[:1].isdigit()).split(",")[0]
        if df["time"].iloc[0] != pandas.Timestamp(first, tz="UTC"):
            fail("first time %s, the classic report says %s" % (df["time"].iloc[0], first))
    print("passed")


main()
