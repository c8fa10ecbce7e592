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
"""
import os
import resource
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

        def decode(*args):
            subprocess.run([program, "--quiet", *args], check=True)

        t_single = best(runs, lambda: decode("-j", "1", "--format", "netcdf", "-o", single, data))
        t_combined = best(runs, lambda: decode("--combine", "float", "--format", "netcdf", "-o",
                                               combined, data))
        files = sorted(os.path.join(single, n) for n in os.listdir(single))

        def mfdataset():
            with xarray.open_mfdataset(files, combine="nested", concat_dim="obs",
                                       parallel=False) as ds:
                ds.load()

        def open_float():
            xelo.open_float(data, sensor="sbe41")

        mfdataset()
        open_float()
        t_mf = best(runs, mfdataset)
        t_serial = best(runs, open_float)

        from dask.distributed import Client, LocalCluster
        with LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                          dashboard_address=None) as cluster, Client(cluster):
            xelo.open_float(data, sensor="sbe41", parallel=True)
            t_parallel = best(runs, lambda: xelo.open_float(data, sensor="sbe41",
                                                            parallel=True))
        small = os.path.join(work, "small")
        os.mkdir(small)
        for name in sorted(os.listdir(data))[:max(1, cycles // 10)]:
            shutil.copy(os.path.join(data, name), small)
        peak_small = peak_kib([program, "--quiet", "--combine", "float", "--format", "netcdf",
                               "-o", combined, small])
        peak_all = peak_kib([program, "--quiet", "--combine", "float", "--format", "netcdf",
                             "-o", combined, data])
    finally:
        shutil.rmtree(work)

    print(f"float of {cycles} SBE41 cycles ({os.path.basename(sample)}), best of {runs}:")
    print(f"  xr.open_mfdataset {t_mf:.3f} s, xelo.open_float {t_serial:.3f} s: "
          f"{t_mf / t_serial:.2f}x (goal >= 5x)")
    print(f"  xelo.open_float parallel=True on 2 worker processes {t_parallel:.3f} s: "
          f"{t_serial / t_parallel:.2f}x the serial call (goal >= 1.6x)")
    print(f"  xelo-decode -j 1 single NetCDF files {t_single:.3f} s, --combine float "
          f"{t_combined:.3f} s: {t_combined / t_single:.2f}x (goal <= 1.5x)")
    print(f"  peak memory of --combine float: {peak_small} KiB for {max(1, cycles // 10)} files, "
          f"{peak_all} KiB for {cycles}")
    print(f"ratio: xr.open_mfdataset vs xelo.open_float, {cycles} cycles | "
          f"{t_mf / t_serial:.2f}x | >= 5x | {t_mf:.3f} s against {t_serial:.3f} s")
    print(f"ratio: xelo.open_float serial vs parallel=True (2 workers) | "
          f"{t_serial / t_parallel:.2f}x | >= 1.6x | {t_serial:.3f} s against {t_parallel:.3f} s")
    print(f"ratio: --combine float vs -j 1 single NetCDF files (time) | "
          f"{t_combined / t_single:.2f}x | <= 1.5x | {t_combined:.3f} s against {t_single:.3f} s")


if __name__ == "__main__":
    main()
