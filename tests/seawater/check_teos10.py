"""The program's seawater properties against python3-gsw (TEOS-10).

A grid over the oceanographic range goes through xelo_teos10_values, and
every sample of every CTD data file through xelo-decode's NetCDF report
with --derive and --position; both must agree with gsw's SR_from_SP,
CT_from_t, pt0_from_t, sigma0 and z_from_p to 1e-9 g/kg, 1e-9 degC,
1e-6 kg/m3 and 1e-6 m.

usage: check_teos10.py VALUES_TOOL XELO_DECODE LIBRARY SAMPLES_DIR
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile

import gsw
import numpy as np

TOLERANCE = {"SR": 1e-9, "CT": 1e-9, "pt0": 1e-9, "sigma0": 1e-6, "z": 1e-6}


def expected(sp, t, p, lat):
    sr = gsw.SR_from_SP(sp)
    ct = gsw.CT_from_t(sr, t, p)
    return {"SR": sr, "CT": ct, "pt0": gsw.pt0_from_t(sr, t, p),
            "sigma0": gsw.sigma0(sr, ct), "z": gsw.z_from_p(p, lat)}


def compare(label, got, want):
    failures = 0
    for name, tolerance in TOLERANCE.items():
        g, w = np.asarray(got[name], float), np.asarray(want[name], float)
        bad = ~(np.abs(g - w) <= tolerance)
        if bad.any():
            i = int(np.flatnonzero(bad)[0])
            print(f"{label}: {name} differs at {bad.sum()} of {bad.size} points, "
                  f"first at {i}: {g[i]!r} against gsw {w[i]!r}")
            failures += 1
    return failures


def grid(tool):
    sp = np.array([0.5, 5, 20, 30, 33, 34.5, 35, 36, 38, 40, 42])
    t = np.array([-2, -1, 0, 2, 5, 10, 15, 20, 25, 30, 35, 40])
    p = np.array([0, 5, 50, 100, 500, 1000, 2000, 3000, 4000, 5000, 6000, 8000])
    lat = np.array([-80, -45, 0, 10, 30, 60, 89])
    S, T, P, L = (a.ravel() for a in np.meshgrid(sp, t, p, lat, indexing="ij"))
    text = "".join(f"{a!r} {b!r} {c!r} {d!r}\n" for a, b, c, d in zip(S, T, P, L))
    out = subprocess.run([tool], input=text, capture_output=True, text=True, check=True).stdout
    values = np.array([[float(v) for v in line.split()] for line in out.splitlines()])
    if values.shape != (S.size, 5):
        print(f"grid: {values.shape[0]} result lines for {S.size} points")
        return 1
    got = dict(zip(["SR", "CT", "pt0", "sigma0", "z"], values.T))
    return compare(f"grid of {S.size} points", got, expected(S, T, P, L))


def samples(decode, library, folder):
    import netCDF4
    failures = 0
    files = sorted(glob.glob(os.path.join(folder, "*sbe41*.hex")))
    if not files:
        print("no CTD data file in", folder)
        return 1
    with tempfile.TemporaryDirectory() as work:
        shutil.copy(library, work)
        for path in files:
            run = subprocess.run(
                [decode, "--quiet", "--format", "netcdf", "--derive", "--position", "43.5,7.25",
                 "--output-dir", work, os.path.abspath(path)],
                cwd=work, capture_output=True, text=True)
            report = os.path.join(work, os.path.basename(path)[:-3] + "nc")
            if not os.path.exists(report):
                print(f"{path}: no NetCDF report ({run.stderr.strip()})")
                failures += 1
                continue
            with netCDF4.Dataset(report) as nc:
                nc.set_auto_mask(False)
                sp = nc["salinity"][:].astype(float)
                t = nc["temperature"][:].astype(float)
                p = nc["pressure"][:].astype(float)
                got = {"SR": nc["reference_salinity"][:], "CT": nc["conservative_temperature"][:],
                       "pt0": nc["potential_temperature"][:], "sigma0": nc["sigma0"][:],
                       "z": -nc["depth"][:]}
            if sp.size == 0:
                print(f"{path}: no sample")
                failures += 1
                continue
            failures += compare(f"{os.path.basename(path)} ({sp.size} samples)", got,
                                expected(sp, t, p, np.full_like(p, 43.5)))
    return failures


def main():
    tool, decode, library, folder = (os.path.abspath(a) for a in sys.argv[1:5])
    failures = grid(tool) + samples(decode, library, folder)
    print("seawater properties agree with gsw" if failures == 0 else f"{failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
