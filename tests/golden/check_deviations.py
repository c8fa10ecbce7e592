"""The bundled samples are what a real sensor sends: every standard deviation
they carry (each tidy column whose name ends in `_sd`) is a number, never
negative. Read with pandas from the tidy reports of every sample, refused
variants included, and of the sample float.

Usage: /usr/bin/python3 check_deviations.py XELO_DECODE LIBRARY SAMPLES_FOLDER
"""
import glob
import os
import subprocess
import sys
import tempfile

import pandas as pd


def main():
    program, library, samples = (os.path.abspath(a) for a in sys.argv[1:4])
    data = sorted(glob.glob(os.path.join(samples, "*.hex")) +
                  glob.glob(os.path.join(samples, "*", "*.hex")))
    if not data:
        print(f"FAIL: no sample in {samples}")
        return 1
    failures = []
    checked = 0
    with tempfile.TemporaryDirectory() as out:
        result = subprocess.run([program, "--library", library, "--quiet", "--all-variants",
                                 "--format", "tidy", "-o", out] + data,
                                capture_output=True, text=True, timeout=300)
        if result.returncode != 0:
            print(f"FAIL: xelo-decode: {result.stderr}")
            return 1
        for path in sorted(glob.glob(os.path.join(out, "*.tidy.csv"))):
            frame = pd.read_csv(path, comment="#")
            for column in frame.columns:
                if not column.split(" ")[0].endswith("_sd"):
                    continue
                values = frame[column].dropna()
                checked += len(values)
                negative = values[values < 0]
                if not pd.api.types.is_numeric_dtype(values):
                    failures.append(f"{os.path.basename(path)}: {column} is {values.dtype}")
                elif len(negative):
                    failures.append(f"{os.path.basename(path)}: {len(negative)} of "
                                    f"{len(values)} values of {column} are negative, "
                                    f"the first {negative.iloc[0]}")
    for failure in failures:
        print("FAIL: " + failure)
    if not checked:
        print("FAIL: no deviation in any sample")
        return 1
    if failures:
        return 1
    print(f"{checked} deviations of {len(data)} samples, none negative")
    return 0


if __name__ == "__main__":
    sys.exit(main())
