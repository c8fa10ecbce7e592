"""What a data centre does with the NetCDF reports, on every bundled sample,
in both data models (netCDF-4 and classic), with and without the user's
metadata:

- ncdump | ncgen | ncdump gives the same text (the CDL round trip);
- netCDF4 opens the file in append mode, takes a new attribute and the file
  still reads back with the same data; so does ncatted (NCO), where installed;
- nccopy -k classic converts the netCDF-4 files; the classic model holds the
  same values as netCDF-4;
- the file is within 10 % of the size nccopy writes for the same data;
- a CF and ACDD check of our own: every variable has units or is a flag
  variable (or the trajectory's name), every data variable names its
  coordinates, every _FillValue has its variable's type, and every ACDD-1.3
  "highly recommended" and "recommended" global attribute is present, except
  those only the user knows when no metadata is given.

  check_ingest.py XELO_DECODE LIBRARY SAMPLES_DIR
  check_ingest.py --full-disk XELO_DECODE LIBRARY SAMPLES_DIR

--full-disk mounts a small tmpfs (root only; exit 77, a skip, when it
cannot) and fills it: the report is refused with a clear error, the old
report stays as it was and no temporary file is left; with room again the
same command writes it.
"""
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

import netCDF4
import numpy as np
import xarray as xr

NCDUMP = shutil.which("ncdump") or "/usr/bin/ncdump"
NCGEN = shutil.which("ncgen") or "/usr/bin/ncgen"
NCCOPY = shutil.which("nccopy") or "/usr/bin/nccopy"
NCATTED = shutil.which("ncatted")  # NCO, where installed

# ACDD-1.3: the highly recommended and the recommended global attributes.
ACDD = ["title", "summary", "keywords", "Conventions",
        "id", "naming_authority", "history", "source", "processing_level", "comment",
        "acknowledgement", "license", "standard_name_vocabulary", "date_created",
        "creator_name", "creator_email", "creator_url", "institution", "project",
        "publisher_name", "publisher_email", "publisher_url", "geospatial_bounds",
        "geospatial_bounds_crs", "geospatial_bounds_vertical_crs", "geospatial_lat_min",
        "geospatial_lat_max", "geospatial_lon_min", "geospatial_lon_max",
        "geospatial_vertical_min", "geospatial_vertical_max", "geospatial_vertical_positive",
        "time_coverage_start", "time_coverage_end", "time_coverage_duration",
        "time_coverage_resolution"]
# Only the user knows these (README, "NetCDF discovery metadata").
USER_ONLY = {"naming_authority", "acknowledgement", "license", "creator_name", "creator_email",
             "creator_url", "institution", "project", "publisher_name", "publisher_email",
             "publisher_url"}
# These come from --position.
FROM_POSITION = {"geospatial_bounds", "geospatial_bounds_crs", "geospatial_bounds_vertical_crs",
                 "geospatial_lat_min",
                 "geospatial_lat_max", "geospatial_lon_min", "geospatial_lon_max"}

METADATA = {
    "naming_authority": "org.example.floats", "acknowledgement": "Funded by the example fund",
    "license": "CC-BY-4.0", "creator_name": "A. Scientist",
    "creator_email": "a.scientist@example.org", "creator_url": "https://example.org/a",
    "institution": "Example Ocean Institute", "project": "Example floats",
    "publisher_name": "Example data centre", "publisher_email": "data@example.org",
    "publisher_url": "https://data.example.org", "platform": "profiling float F1234",
    "instrument": "the float's sensor", "wmo_platform_code": 6901234,
}

failures = []


def fail(message):
    failures.append(message)
    print("FAIL", message, flush=True)


def run(*command, check=True):
    result = subprocess.run([str(c) for c in command], capture_output=True, text=True)
    if check and result.returncode != 0:
        raise RuntimeError(f"{' '.join(map(str, command))}: {result.returncode}\n{result.stderr}")
    return result


def decode(program, library, out, samples, *options):
    result = run(program, "--library", library, "--all-variants", "--format", "netcdf",
                 "-o", out, *options, *samples, check=False)
    if result.returncode == 2 and "cannot write NetCDF" in result.stderr:
        print(f"SKIP: {result.stderr.strip()}")
        sys.exit(77)
    if result.returncode != 0:
        raise RuntimeError(f"xelo-decode {' '.join(map(str, options))}: {result.returncode}\n"
                           f"{result.stderr}")


def cdl(path):
    """ncdump's text without its first line (the dataset's name)."""
    return run(NCDUMP, path).stdout.split("\n", 1)[1]


def round_trip(path, folder):
    kind = run(NCDUMP, "-k", path).stdout.strip()
    regenerated = folder / "regenerated.nc"
    text = run(NCDUMP, path).stdout
    cdl_file = folder / "dump.cdl"
    cdl_file.write_text(text)
    result = run(NCGEN, "-k", "nc4" if kind == "netCDF-4" else "nc3", "-o", regenerated,
                 cdl_file, check=False)
    if result.returncode != 0:
        return fail(f"{path.name}: ncgen refuses ncdump's text: {result.stderr.strip()}")
    if cdl(regenerated) != cdl(path):
        fail(f"{path.name}: ncdump | ncgen | ncdump changes the file")


def append_attribute(path, folder):
    copy = folder / ("append_" + path.name)
    shutil.copyfile(path, copy)
    before = cdl(copy)
    try:
        with netCDF4.Dataset(copy, "a") as ds:
            ds.setncattr("comment_added", "edited in place")
            ds["time"].setncattr("comment", "time of the sample")
    except Exception as e:  # noqa: BLE001 - the reason is the finding
        return fail(f"{path.name}: cannot be edited in place: {e}")
    after = cdl(copy)
    expected = before
    with netCDF4.Dataset(copy) as ds:
        if ds.getncattr("comment_added") != "edited in place":
            fail(f"{path.name}: the new attribute does not read back")
    # The edit adds exactly the two attribute lines.
    added = [line for line in after.splitlines() if line not in expected.splitlines()]
    if sorted(added) != sorted(['\t\t:comment_added = "edited in place" ;',
                                '\t\ttime:comment = "time of the sample" ;']):
        fail(f"{path.name}: the edited file differs beyond the new attributes: {added}")
    if NCATTED:
        # ncatted edits the file where it lies (-h: no history line).
        result = run(NCATTED, "-h", "-a", "edited_by,global,c,c,ncatted", copy, check=False)
        if result.returncode != 0:
            return fail(f"{path.name}: ncatted cannot edit it: {result.stderr.strip()}")
        added = [line for line in cdl(copy).splitlines() if line not in after.splitlines()]
        if added != ['\t\t:edited_by = "ncatted" ;']:
            fail(f"{path.name}: after ncatted the file differs beyond its attribute: {added}")


def same_values(a, b, name):
    with xr.open_dataset(a) as x, xr.open_dataset(b) as y:
        for variable in x.variables:
            u, v = x[variable].values, y[variable].values
            equal = (np.array_equal(u, v, equal_nan=True) if u.dtype.kind in "fcmM"
                     else np.array_equal(u, v))
            if not equal:
                fail(f"{name}: {variable} differs between {a.name} and {b.name}")


def holds_missing_flag(variable):
    """A quality flag variable, whose flag 9 means missing, so it holds
    no fill: every value is a flag."""
    attributes = variable.ncattrs()
    if "flag_values" not in attributes or "flag_meanings" not in attributes:
        return False
    meanings = dict(zip(np.atleast_1d(variable.getncattr("flag_values")).tolist(),
                        variable.getncattr("flag_meanings").split()))
    return meanings.get(9) == "missing"


def cf_check(path, with_metadata, with_position, expected):
    ds = netCDF4.Dataset(path)
    # The cycle of each sample is an auxiliary coordinate the others name.
    coordinates = {"time", "latitude", "longitude", "pressure", "cycle_number"}
    for name, variable in ds.variables.items():
        attributes = variable.ncattrs()
        # ACDD-1.3 and CF-1.11, on measured and derived variables alike.
        if "coverage_content_type" not in attributes:
            fail(f"{path.name}: {name} has no coverage_content_type")
        if variable.getncattr("units") in ("degree_Celsius", "K") if "units" in attributes \
                else False:
            if "units_metadata" not in attributes:
                fail(f"{path.name}: {name} is a temperature without units_metadata")
        if "units" not in attributes and "flag_values" not in attributes \
                and "cf_role" not in attributes:
            fail(f"{path.name}: {name} has no units and is no flag variable")
        if "obs" in variable.dimensions and name not in coordinates \
                and "coordinates" not in attributes:
            fail(f"{path.name}: {name} names no coordinates")
        if "coordinates" in attributes:
            for coordinate in variable.getncattr("coordinates").split():
                if coordinate not in ds.variables:
                    fail(f"{path.name}: {name} names a coordinate {coordinate} that is missing")
        if "_FillValue" in attributes:
            fill = np.asarray(variable.getncattr("_FillValue"))
            if fill.dtype != variable.dtype:
                fail(f"{path.name}: {name} _FillValue is {fill.dtype}, "
                     f"the variable {variable.dtype}")
            if fill.item() != netCDF4.default_fillvals[variable.dtype.str[1:]]:
                fail(f"{path.name}: {name} _FillValue is not netCDF's default for its type")
        elif variable.dtype != str and variable.dtype.kind != "S" and "obs" in variable.dimensions \
                and name not in ("time", "phase", "mode") and not holds_missing_flag(variable):
            fail(f"{path.name}: {name} has no _FillValue")
        for linked in ("ancillary_variables",):
            if linked in attributes:
                for other in variable.getncattr(linked).split():
                    if other not in ds.variables:
                        fail(f"{path.name}: {name} {linked} names {other}, which is missing")
    present = set(ds.ncattrs())
    times = np.unique(np.asarray(ds.variables["time"][:]))
    if len(times) > 1:
        step = int(np.diff(times).min())
        if ds.getncattr("time_coverage_resolution") != f"PT{step}S":
            fail(f"{path.name}: time_coverage_resolution is "
                 f"{ds.getncattr('time_coverage_resolution')}, the smallest step PT{step}S")
    for name in ACDD:
        optional = (name in USER_ONLY and not with_metadata) or \
                   (name in FROM_POSITION and not with_position) or \
                   (name == "time_coverage_resolution" and len(times) < 2)
        if name not in present and not optional:
            fail(f"{path.name}: no global attribute {name}")
        if name in present and name in FROM_POSITION and not with_position:
            fail(f"{path.name}: {name} without a position")
    if not ds.getncattr("Conventions") == "CF-1.11, ACDD-1.3":
        fail(f"{path.name}: Conventions is {ds.getncattr('Conventions')}")
    if not any("coverage_content_type" in v.ncattrs() for v in ds.variables.values()):
        fail(f"{path.name}: no variable has coverage_content_type")
    if with_metadata:
        for name, value in expected.items():
            if ds.getncattr(name) != value:
                fail(f"{path.name}: {name} is {ds.getncattr(name)!r}, not {value!r}")
        if not isinstance(ds.getncattr("wmo_platform_code"), np.int32):
            fail(f"{path.name}: a JSON integer is not an int attribute")
    ds.close()


def check_samples(program, library, samples_dir):
    samples = sorted(pathlib.Path(samples_dir).glob("*.hex"))
    assert len(samples) >= 20, samples
    work = pathlib.Path(tempfile.mkdtemp())
    try:
        metadata = work / "metadata.json"
        metadata.write_text(json.dumps(METADATA))
        runs = {
            "netcdf4": ([], False, False),
            "classic": (["--netcdf-model", "classic"], False, False),
            # With the derived variables and their flags too.
            "netcdf4_meta": (["--metadata", metadata, "--position", "43.7,-7.25", "--derive",
                              "--attribute", "project=Command line project"], True, True),
            "classic_meta": (["--netcdf-model", "classic", "--metadata", metadata,
                              "--position", "43.7,-7.25", "--derive"], True, True),
        }
        for folder, (options, with_metadata, with_position) in runs.items():
            # In netcdf4_meta, --attribute wins over the file's project.
            (work / folder).mkdir()
            decode(program, library, work / folder, samples, *options)
        scratch = work / "scratch"
        scratch.mkdir()
        for sample in samples:
            name = sample.name[:-3] + "nc"
            for folder, (_, with_metadata, with_position) in runs.items():
                path = work / folder / name
                kind = run(NCDUMP, "-k", path).stdout.strip()
                wanted = "classic" if folder.startswith("classic") else "netCDF-4"
                if kind != wanted:
                    fail(f"{folder}/{name}: the file is {kind}, not {wanted}")
                round_trip(path, scratch)
                if with_metadata:
                    # The same file with more global attributes: the rest
                    # is checked on the files without them.
                    cf_check(path, with_metadata, with_position, dict(
                        METADATA, project="Command line project")
                        if folder == "netcdf4_meta" else METADATA)
                    continue
                append_attribute(path, scratch)
                cf_check(path, with_metadata, with_position, METADATA)
                # No padding: the file is within 10 % of what nccopy writes.
                copy = scratch / "copy.nc"
                run(NCCOPY, path, copy)
                ours, theirs = path.stat().st_size, copy.stat().st_size
                if abs(ours - theirs) > theirs / 10:
                    fail(f"{folder}/{name}: {ours} bytes, nccopy writes {theirs}")
            netcdf4 = work / "netcdf4" / name
            converted = scratch / ("k_classic_" + name)
            result = run(NCCOPY, "-k", "classic", netcdf4, converted, check=False)
            if result.returncode != 0:
                fail(f"{name}: nccopy -k classic fails: {result.stderr.strip()}")
            else:
                same_values(netcdf4, converted, name)
            same_values(netcdf4, work / "classic" / name, name)
            same_values(work / "netcdf4_meta" / name, work / "classic_meta" / name, name)
    finally:
        shutil.rmtree(work)


def check_full_disk(program, library, samples_dir):
    sample = pathlib.Path(samples_dir) / "F1234_042_sbe41.hex"
    work = pathlib.Path(tempfile.mkdtemp())
    mount = work / "small"
    mount.mkdir()
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", str(mount)],
                             capture_output=True, text=True)
    if mounted.returncode != 0:
        shutil.rmtree(work)
        print(f"SKIP: cannot mount a small file system here: {mounted.stderr.strip()}")
        sys.exit(77)
    try:
        old = b"the old report, which must stay as it is"
        report = mount / "F1234_042_sbe41.nc"
        report.write_bytes(old)
        stat = os.statvfs(mount)
        # Leave 64 KiB free: less than the report needs.
        filler = mount / "filler"
        with open(filler, "wb") as out:
            out.write(b"\0" * (stat.f_bavail * stat.f_frsize - 65536))
        result = subprocess.run([program, "--library", library, "--format", "netcdf", "-o",
                                 str(mount), str(sample)], capture_output=True, text=True,
                                timeout=120)
        if result.returncode != 1:
            fail(f"a full disk gives status {result.returncode}, not 1: {result.stderr}")
        if "not enough free space" not in result.stderr + result.stdout:
            fail(f"a full disk gives no clear error: {result.stderr}{result.stdout}")
        if report.read_bytes() != old:
            fail("a full disk changed the old report")
        left = sorted(p.name for p in mount.iterdir())
        if left != ["F1234_042_sbe41.nc", "filler"]:
            fail(f"a full disk left files behind: {left}")
        filler.unlink()
        result = subprocess.run([program, "--library", library, "--format", "netcdf", "-o",
                                 str(mount), str(sample)], capture_output=True, text=True,
                                timeout=120)
        if result.returncode != 0:
            fail(f"with room again the report is not written: {result.stderr}")
        elif run(NCDUMP, "-k", report).stdout.strip() != "netCDF-4":
            fail("with room again the report is no netCDF-4 file")
    finally:
        subprocess.run(["umount", str(mount)])
        shutil.rmtree(work)


if __name__ == "__main__":
    if sys.argv[1] == "--full-disk":
        check_full_disk(*(os.path.abspath(a) for a in sys.argv[2:5]))
    else:
        check_samples(*(os.path.abspath(a) for a in sys.argv[1:4]))
    if failures:
        sys.exit(f"{len(failures)} failures")
    print("ok")
