#!/usr/bin/python3
"""A float's life at scale, as ratios measured in one run (never asserted):

- xelo.open_float of CYCLES cycle files against xr.open_mfdataset of the same
  cycles' NetCDF files, both serial, after a first run of each has read the
  files (goal: >= 5x);
- xelo.open_float(parallel=True) on a dask.distributed LocalCluster of 2
  worker processes against the serial call (goal: >= 1.6x on 2 cores);
- xelo-decode --combine float into one NetCDF file against -j 1 writing
  every file's own NetCDF report (goal: no more than 1.5x the time);
- the peak resident memory of xelo-decode --combine for CYCLES/10 and CYCLES
  files (memory per file stays flat when the two are near).

    float_bench.py XELO_DECODE PYTHON_PACKAGE_DIR SAMPLE_CTD_FILE [CYCLES] [RUNS]

The environment variable XELO_BENCH_SKIP, a comma-separated list of
"mfdataset" and "program", leaves out the xr.open_mfdataset runs (minutes for
1,000 files) or those of xelo-decode, while one works on the rest.

xr.open_mfdataset runs on dask's synchronous scheduler: serial, as the goal
says, and in the thread that opened the netCDF library. In any other thread
every file prints pages of "HDF5-DIAG ... H5Aopen_by_name(): can't open
attribute": the netCDF library asks HDF5 for attributes that a file may
lack (those of quantized variables) and turns HDF5's error printing off
only in the thread it started in. Any netCDF-4 file does it, xarray's own.

The serial and the parallel open_float calls alternate on the running
cluster (its start is not timed: a user with a cluster pays none), so a
change of the machine's load falls on both; the load averages before and
after are printed beside them.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time


def best(runs, call):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return min(times)


def _spin(n):
    total = 0
    for i in range(n):
        total += i * i
    return total


def machine_speedup(rounds=3, n=3_000_000):
    """What two processes of plain arithmetic get against one at this
    moment: the ceiling the machine's load leaves for 2 workers."""
    import multiprocessing
    with multiprocessing.get_context("spawn").Pool(2) as pool:
        pool.map(_spin, [1000, 1000])
        one = best(rounds, lambda: pool.map(_spin, [n, n], chunksize=2))
        two = best(rounds, lambda: pool.map(_spin, [n, n], chunksize=1))
    return one / two


def peak_kib(argv):
    """The peak resident memory of one run of `argv` (its own process)."""
    run = subprocess.run(["/usr/bin/python3", "-c",
                          "import resource, subprocess, sys\n"
                          "subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL)\n"
                          "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)",
                          *argv], capture_output=True, text=True, check=True)
    return int(run.stdout)


def main():
    program, package, sample = sys.argv[1:4]
    cycles = int(sys.argv[4]) if len(sys.argv) > 4 else 1000
    runs = int(sys.argv[5]) if len(sys.argv) > 5 else 3
    sys.path.insert(0, package)
    import dask
    import xarray
    import xelo

    work = tempfile.mkdtemp(prefix="xelo-float-", dir="/dev/shm" if os.path.isdir("/dev/shm")
                            else None)
    try:
        data = os.path.join(work, "data")
        single = os.path.join(work, "single")
        combined = os.path.join(work, "combined")
        for folder in (data, single, combined):
            os.mkdir(folder)
        for n in range(1, cycles + 1):
            shutil.copy(sample, os.path.join(data, f"F9999_{n:04d}_sbe41.hex"))

        skip = set(filter(None, os.environ.get("XELO_BENCH_SKIP", "").split(",")))

        def decode(*args):
            subprocess.run([program, "--quiet", *args], check=True)

        if "program" not in skip:
            t_single = best(runs, lambda: decode("-j", "1", "--format", "netcdf", "-o", single,
                                                 data))
            t_combined = best(runs, lambda: decode("--combine", "float", "--format", "netcdf",
                                                   "-o", combined, data))
        else:
            decode("-j", "1", "--format", "netcdf", "-o", single, data)
        files = sorted(os.path.join(single, n) for n in os.listdir(single))

        def mfdataset():
            with dask.config.set(scheduler="synchronous"), \
                 xarray.open_mfdataset(files, combine="nested", concat_dim="obs",
                                       parallel=False) as ds:
                ds.load()

        def open_float():
            xelo.open_float(data, sensor="sbe41")

        open_float()
        if "mfdataset" not in skip:
            mfdataset()
            t_mf = best(runs, mfdataset)
        t_serial = best(runs, open_float)

        from dask.distributed import Client, LocalCluster
        with LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                          dashboard_address=None) as cluster, Client(cluster):
            xelo.open_float(data, sensor="sbe41", parallel=True)
            load_before = os.getloadavg()
            ceiling = [machine_speedup()]
            serial, parallel = [], []
            for _ in range(2 * runs):
                serial.append(best(1, open_float))
                parallel.append(best(1, lambda: xelo.open_float(data, sensor="sbe41",
                                                                parallel=True)))
            ceiling.append(machine_speedup())
            load_after = os.getloadavg()
        t_alternated, t_parallel = min(serial), min(parallel)
        pair_ratios = sorted(s / p for s, p in zip(serial, parallel))
        if "program" not in skip:
            small = os.path.join(work, "small")
            os.mkdir(small)
            for name in sorted(os.listdir(data))[:max(1, cycles // 10)]:
                shutil.copy(os.path.join(data, name), small)
            peak_small = peak_kib([program, "--quiet", "--combine", "float", "--format",
                                   "netcdf", "-o", combined, small])
            peak_all = peak_kib([program, "--quiet", "--combine", "float", "--format", "netcdf",
                                 "-o", combined, data])
    finally:
        shutil.rmtree(work)

    print(f"float of {cycles} SBE41 cycles ({os.path.basename(sample)}), best of {runs}:")
    if "mfdataset" not in skip:
        print(f"  xr.open_mfdataset {t_mf:.3f} s, xelo.open_float {t_serial:.3f} s: "
              f"{t_mf / t_serial:.2f}x (goal >= 5x)")
    print(f"  xelo.open_float parallel=True on 2 worker processes {t_parallel:.3f} s, serial "
          f"{t_alternated:.3f} s, best of {2 * runs} alternated: "
          f"{t_alternated / t_parallel:.2f}x the serial call (goal >= 1.6x); alternated pairs "
          f"{pair_ratios[0]:.2f}x to {pair_ratios[-1]:.2f}x; load average "
          f"{load_before[0]:.2f} before, {load_after[0]:.2f} after; two processes of plain "
          f"arithmetic ran {ceiling[0]:.2f}x and {ceiling[1]:.2f}x as fast as one before and "
          f"after")
    if "program" not in skip:
        print(f"  xelo-decode -j 1 single NetCDF files {t_single:.3f} s, --combine float "
              f"{t_combined:.3f} s: {t_combined / t_single:.2f}x (goal <= 1.5x)")
        print(f"  peak memory of --combine float: {peak_small} KiB for {max(1, cycles // 10)} "
              f"files, {peak_all} KiB for {cycles}")
    if "mfdataset" not in skip:
        print(f"ratio: xr.open_mfdataset vs xelo.open_float, {cycles} cycles | "
              f"{t_mf / t_serial:.2f}x | >= 5x | {t_mf:.3f} s against {t_serial:.3f} s")
    print(f"ratio: xelo.open_float serial vs parallel=True (2 workers) | "
          f"{t_alternated / t_parallel:.2f}x | >= 1.6x | {t_alternated:.3f} s against "
          f"{t_parallel:.3f} s, alternated; pairs {pair_ratios[0]:.2f}x-{pair_ratios[-1]:.2f}x, "
          f"load {load_before[0]:.1f}-{load_after[0]:.1f}, 2 processes of arithmetic "
          f"{min(ceiling):.2f}x-{max(ceiling):.2f}x")
    if "program" not in skip:
        print(f"ratio: --combine float vs -j 1 single NetCDF files (time) | "
              f"{t_combined / t_single:.2f}x | <= 1.5x | {t_combined:.3f} s against "
              f"{t_single:.3f} s")


if __name__ == "__main__":
    main()
