"""The README and the site agree with the programs: the README's first two
commands are `make demo` and `make test`, and the reports page's pandas
line for the tidy CSV, run as written, gives the times as UTC datetimes.
(The site's options and columns are generated; tests/docs/check_site.py
checks them against --help and --describe.)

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

    commands = re.findall(r"^make (\w+)", readme, re.M)
    if commands[:2] != ["demo", "test"]:
        fail("README.md's first commands are %s, not make demo and make test" % commands[:2])
    with open(os.path.join(source, "docs", "reports.md"), encoding="utf-8") as f:
        readme = f.read()

    # The pandas line, run as the reports page gives it.
    call = re.search(r"`(pandas\.read_csv\(path,[^`]*\))`", readme)
    if not call:
        fail("docs/reports.md gives no pandas.read_csv line")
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
