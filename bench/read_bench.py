#!/usr/bin/python3
"""The Python package's readers against reading the reports that xelo-decode
writes, as ratios measured in one run (never asserted):

- xelo.read(FILE) against pandas.read_csv(TIDY, comment="#",
  parse_dates=["time"]) on every bundled sample (goal: >= 3x on every one,
  >= 5x on the largest);
- xelo.open_dataset(FILE) against xarray.open_dataset(NC) with its values
  loaded (.load(): both give a Dataset in memory) (goal: >= 2x).

Wall time of calls in this process, alternated, the median of ROUNDS each,
after one call of each has read the files. Then, for the largest sample and
the one of the least read ratio, the processor time of each stage of
xelo.read called alone: where its time goes.

    read_bench.py XELO_DECODE PYTHON_PACKAGE_DIR SAMPLES_DIR [ROUNDS]
"""
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


CPU = {}


def alternated(rounds, *calls):
    """The median wall time of each call, the calls alternated; the median
    processor time of each goes to CPU[call]."""
    for call in calls:
        call()
    times = [[] for _ in calls]
    cpu = [[] for _ in calls]
    for _ in range(rounds):
        for spent, used, call in zip(times, cpu, calls):
            start, start_cpu = time.perf_counter(), time.process_time()
            call()
            used.append(time.process_time() - start_cpu)
            spent.append(time.perf_counter() - start)
    for call, used in zip(calls, cpu):
        CPU[call] = statistics.median(used)
    return [statistics.median(t) for t in times]


def stages(path, rounds=60):
    """Processor time of each stage of xelo.read(path), ms: each stage called
    alone, the stages alternated, the median of `rounds` each (the frame is
    what is left of the whole call)."""
    import numpy
    import xelo
    from xelo import _columns, _decode, _frames, _quality

    decoded = _decode.decode(path, _scratch=False)
    function, contents, counts = decoded._probe
    cols = _columns._Columns(decoded)
    calls = {
        "read": lambda: xelo.read(path),
        "decode": lambda: _decode.decode(path, _scratch=True),
        "cut-record probe": lambda: _decode._cut_record(function, contents, decoded.catalogue,
                                                        counts),
        "columns and masks": lambda: _columns._Columns(decoded),
        "quality flags": lambda: _columns._Quality(cols, None, False),
        "report digits": lambda: _frames._rounded_fields(cols),
    }
    fields = _quality.flagged_fields(cols.variant)
    if len(fields) == len(_quality.VARIABLES):
        v = {k: numpy.where(cols.masks[f.name], numpy.nan, cols.values[f.name].astype(float))
             for k, f in fields.items()}
        rows = numpy.isin(cols.phase, (0, 2, 4))
        for a in v.values():
            rows &= ~numpy.isnan(a)
        calls["(of which TEOS-10 sigma0)"] = lambda: _quality._sigma0(
            v["salinity"][rows], v["temperature"][rows], v["pressure"][rows])
    used = {name: [] for name in calls}
    for _ in range(rounds):
        for name, call in calls.items():
            start = time.process_time()
            call()
            used[name].append(time.process_time() - start)
    parts = {name: statistics.median(t) * 1e3 for name, t in used.items()}
    total = parts.pop("read")
    parts["frame and the rest"] = total - sum(t for k, t in parts.items() if not k.startswith("("))
    text = ", ".join(f"{k} {t:.2f}" for k, t in parts.items())
    print(f"where xelo.read({path.name}) spends {total:.2f} ms (processor, alone): {text}")


def main():
    program, package, samples = sys.argv[1:4]
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 15
    sys.path.insert(0, package)
    import pandas
    import xarray
    import xelo

    work = pathlib.Path(tempfile.mkdtemp(prefix="xelo-read-"))
    try:
        files = sorted(pathlib.Path(samples).glob("*.hex"))
        subprocess.run([program, "--quiet", "--all-variants", "--format", "tidy,netcdf",
                        "-o", str(work), *map(str, files)], check=False)
        largest = max(files, key=lambda f: f.stat().st_size)
        rows = []
        for path in files:
            tidy = work / (path.name[:-3] + "tidy.csv")
            nc = work / (path.name[:-3] + "nc")
            if not tidy.exists() or not nc.exists():
                continue

            def csv():
                pandas.read_csv(tidy, comment="#", parse_dates=["time"])

            def netcdf():
                with xarray.open_dataset(nc) as ds:
                    ds.load()

            def read():
                xelo.read(path)

            def dataset():
                xelo.open_dataset(path)

            ours_read, theirs_read, ours_open, theirs_open = (
                *alternated(rounds, read, csv), *alternated(rounds, dataset, netcdf))
            rows.append((path.name, path.stat().st_size, ours_read, theirs_read, ours_open,
                         theirs_open, CPU[csv] / CPU[read], CPU[netcdf] / CPU[dataset]))
    finally:
        shutil.rmtree(work)

    print(f"xelo.read and xelo.open_dataset against reading the reports, median of {rounds} "
          "alternated calls (ms)")
    print(f"{'sample':28s} {'bytes':>7s} {'read':>7s} {'read_csv':>9s} {'ratio':>6s} "
          f"{'open_ds':>8s} {'xr.open':>8s} {'ratio':>6s}  (ratios of processor time)")
    for name, size, a, b, c, d, cpu_read, cpu_open in rows:
        print(f"{name:28s} {size:7d} {a * 1e3:7.2f} {b * 1e3:9.2f} {b / a:5.2f}x "
              f"{c * 1e3:8.2f} {d * 1e3:8.2f} {d / c:5.2f}x  ({cpu_read:.2f}x, {cpu_open:.2f}x)")
    if not rows:
        print("no sample gave both reports")
        return
    worst_read = min(rows, key=lambda r: r[3] / r[2])
    worst_open = min(rows, key=lambda r: r[5] / r[4])
    big = [r for r in rows if r[0] == largest.name]
    print(f"ratio: xelo.read vs pd.read_csv of the tidy CSV, every sample (least) | "
          f"{worst_read[3] / worst_read[2]:.2f}x | >= 3x | least on {worst_read[0]}; "
          f"median over the samples {statistics.median(r[3] / r[2] for r in rows):.2f}x; "
          f"processor time: least {min(r[6] for r in rows):.2f}x")
    if big:
        r = big[0]
        print(f"ratio: xelo.read vs pd.read_csv, largest sample | {r[3] / r[2]:.2f}x | >= 5x | "
              f"{r[0]}: {r[2] * 1e3:.2f} ms against {r[3] * 1e3:.2f} ms; processor time "
              f"{r[6]:.2f}x")
    for path in sorted({largest, pathlib.Path(samples) / worst_read[0]}):
        try:
            stages(path)
        except (AttributeError, TypeError, ValueError) as e:  # another version of the package
            print(f"where xelo.read({path.name}) spends its time: not measured ({e})")
    print(f"ratio: xelo.open_dataset vs xr.open_dataset(...).load(), every sample (least) | "
          f"{worst_open[5] / worst_open[4]:.2f}x | >= 2x | least on {worst_open[0]}; "
          f"median over the samples {statistics.median(r[5] / r[4] for r in rows):.2f}x; "
          f"processor time: least {min(r[7] for r in rows):.2f}x")


if __name__ == "__main__":
    main()
