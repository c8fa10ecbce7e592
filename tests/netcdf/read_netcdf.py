"""Reads NetCDF reports back with xarray, as an analyst would, for the tests.

  samples FILE NAME... [-- FILE NAME...]...
                        per file a line "== FILE", then one line per
                        observation: the phase as its section tag,
                        the mode as its tag, then the classic report's data
                        line rebuilt from the named variables (in that order):
                        "[DESCENT] (AM)(SD) 2020-05-15 06:03:20,500.25,..."
                        Values that read as missing are left out; reals are
                        printed with the variable's C_format.
  concat FILE...        concatenates the files along obs, checks that every
                        variable of the result equals the files' own values,
                        and prints "obs <length>" and the variables.
  cycle FILE            the trajectory's name, the distinct latitudes and
                        longitudes, and the comment.
"""
import sys

import numpy as np
import xarray as xr


def flag_word(variable, value):
    meanings = variable.attrs["flag_meanings"].split()
    return meanings[list(variable.attrs["flag_values"]).index(value)]


def samples(path, names):
    print(f"== {path}")
    with xr.open_dataset(path) as ds:
        times = np.datetime_as_string(ds["time"].values, unit="s")
        for i in range(ds.sizes["obs"]):
            # "deep_profile" is "[DEEP_PROFILE]", "AM_SD" is "(AM)(SD)".
            phase = "[" + flag_word(ds["phase"], int(ds["phase"].values[i])).upper() + "]"
            mode = "(" + flag_word(ds["mode"], int(ds["mode"].values[i])).replace("_", ")(") + ")"
            values = []
            for name in names:
                variable = ds[name]
                row = np.atleast_1d(variable.values[i])
                for value in row:
                    if np.issubdtype(row.dtype, np.floating) and np.isnan(value):
                        continue
                    if "C_format" in variable.attrs:
                        values.append(variable.attrs["C_format"] % float(value))
                    else:
                        values.append(str(int(value)))
            print(f"{phase} {mode} {times[i].replace('T', ' ')},{','.join(values)}")


def concat(paths):
    parts = [xr.open_dataset(path) for path in paths]
    combined = xr.concat(parts, dim="obs")
    start = 0
    for part in parts:
        piece = combined.isel(obs=slice(start, start + part.sizes["obs"]))
        for name in part.variables:
            if "obs" not in part[name].dims:
                continue
            if not np.array_equal(piece[name].values, part[name].values, equal_nan=True):
                sys.exit(f"{name} of the concatenation differs from its file's")
        start += part.sizes["obs"]
    print(f"obs {combined.sizes['obs']}")
    for name in sorted(combined.variables):
        print(name, " ".join(combined[name].dims))


def cycle(path):
    with xr.open_dataset(path) as ds:
        name = ds["trajectory"].values.item()
        print("trajectory", name.decode() if isinstance(name, bytes) else name)
        for name in ("latitude", "longitude"):
            values = ds[name].values
            print(name, " ".join(sorted({"nan" if np.isnan(v) else repr(float(v)) for v in values})))
        print("comment", ds.attrs["comment"])


if __name__ == "__main__":
    command, arguments = sys.argv[1], sys.argv[2:]
    if command == "samples":
        while arguments:
            end = arguments.index("--") if "--" in arguments else len(arguments)
            samples(arguments[0], arguments[1:end])
            arguments = arguments[end + 1 :]
    elif command == "concat":
        concat(arguments)
    elif command == "cycle":
        cycle(arguments[0])
    else:
        sys.exit(f"unknown command {command}")
