"""From files to floats: identity from names, xelo-decode --combine float and
--combine cycle read back with pandas and xarray against the single files,
open_float/read_float/open_cycle against those files, the profile view,
merge_cycle against a brute-force nearest match, parallel decoding on a
dask.distributed cluster, and the section plot."""
import os
import pathlib
import shutil
import subprocess
import tempfile
import unittest

import numpy
import pandas
import xarray

import support
import xelo
from xelo import _floats

FLOAT = support.SOURCE / "samples" / "float"
CTD = sorted(FLOAT.glob("F5678_*_sbe41.hex"))


def decode_program(*args, cwd=None):
    return subprocess.run([support.DECODE_PROGRAM, *map(str, args)], capture_output=True,
                          text=True, cwd=cwd, timeout=300)


def read_tidy(path):
    """A tidy CSV with pandas, and its "# key: value" comment lines."""
    comments = {}
    with open(path) as f:
        for line in f:
            if not line.startswith("#"):
                break
            key, _, value = line[2:].rstrip("\n").partition(": ")
            comments[key] = value
    return pandas.read_csv(path, comment="#", dtype=str, keep_default_na=False), comments


class IdentityTest(unittest.TestCase):
    def test_names(self):
        cases = {
            "F1234_042_sbe41.hex": ("F1234", 42),
            "/data/F1234_042_uvp6_lpm.hex": ("F1234", 42),
            "6901234_000_do.hex": ("6901234", 0),
            "x_sbe41.hex": (None, None),
            "F1234_04a_sbe41.hex": (None, None),
            "F1234__sbe41.hex": (None, None),
            "F1234_042_.hex": (None, None),
            ".F_042_sbe41.hex": (None, None),
            "F1234_2147483648_sbe41.hex": (None, None),
            "F1234_042_sbe41.hex.bak": (None, None),
        }
        for name, expected in cases.items():
            for form in (str, os.fsencode, pathlib.PurePath):
                self.assertEqual(xelo.identity(form(name)), expected, (name, form))

    def test_read_and_open_dataset_carry_the_identity(self):
        frame = xelo.read(CTD[2])
        self.assertEqual((frame.attrs["float"], frame.attrs["cycle"]), ("F5678", 3))
        ds = xelo.open_dataset(CTD[2])
        self.assertEqual((ds.attrs["platform_id"], ds.attrs["cycle"]), ("F5678", 3))
        # "float" is a word of CDL: no attribute of that name.
        self.assertNotIn("float", ds.attrs)
        self.assertIn("cycle_number", ds.coords)
        self.assertTrue((ds["cycle_number"].values == 3).all())
        self.assertEqual(ds["trajectory"].values.tobytes().rstrip(b"\0"), b"F5678")
        self.assertEqual(ds.attrs["platform_id"], "F5678")

    def test_a_name_without_identity_omits_it_everywhere(self):
        with tempfile.TemporaryDirectory() as work:
            plain = pathlib.Path(work) / "cast_sbe41.hex"
            shutil.copy(CTD[0], plain)
            run = decode_program("--format", "tidy,netcdf", plain)
            self.assertEqual(run.returncode, 0, run.stderr)
            _, comments = read_tidy(pathlib.Path(work) / "cast_sbe41.tidy.csv")
            self.assertNotIn("float", xelo.read(plain).attrs)
            self.assertNotIn("cycle", xelo.open_dataset(plain).attrs)
            self.assertNotIn("float", comments)
            self.assertNotIn("cycle", comments)
            with xarray.open_dataset(pathlib.Path(work) / "cast_sbe41.nc") as ds:
                self.assertNotIn("platform_id", ds.attrs)
                self.assertNotIn("float", ds.attrs)
                self.assertTrue(ds["cycle_number"].isnull().all())
                self.assertEqual(ds["trajectory"].values.tobytes().rstrip(b"\0"),
                                 b"cast_sbe41.hex")

    def test_overrides_for_every_file(self):
        with tempfile.TemporaryDirectory() as work:
            run = decode_program("--format", "tidy,netcdf", "--float", "WMO42", "--cycle", "7",
                                 "-o", work, CTD[0])
            self.assertEqual(run.returncode, 0, run.stderr)
            _, comments = read_tidy(pathlib.Path(work) / "F5678_001_sbe41.tidy.csv")
            self.assertEqual((comments["float"], comments["cycle"]), ("WMO42", "7"))
            with xarray.open_dataset(pathlib.Path(work) / "F5678_001_sbe41.nc") as ds:
                self.assertEqual(ds.attrs["platform_id"], "WMO42")
                self.assertTrue((ds["cycle_number"] == 7).all())
        for bad in (["--float", "a/b"], ["--float", ""], ["--cycle", "-1"], ["--cycle", "x"]):
            run = decode_program(*bad, CTD[0])
            self.assertEqual(run.returncode, 2, bad)
            self.assertIn("xelo-decode:", run.stderr)


class CombineFloatTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = pathlib.Path(tempfile.mkdtemp())
        single = cls.work / "single"
        combined = cls.work / "combined"
        single.mkdir()
        combined.mkdir()
        run = decode_program("--format", "tidy,netcdf", "-o", single, FLOAT)
        assert run.returncode == 0, run.stderr
        # Given out of order: the combined file is in cycle order all the same.
        run = decode_program("--combine", "float", "-j", "2", "-o", combined, *reversed(CTD),
                             FLOAT / "F5678_004_do.hex", FLOAT / "F5678_001_do.hex")
        assert run.returncode == 0, run.stderr
        cls.single, cls.combined, cls.output = single, combined, run.stdout

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def test_one_file_per_float_and_sensor(self):
        self.assertEqual(sorted(p.name for p in self.combined.iterdir()),
                         ["F5678_do.nc", "F5678_do.tidy.csv", "F5678_sbe41.nc",
                          "F5678_sbe41.tidy.csv"])
        self.assertIn(f"Report: {self.combined}/F5678_sbe41.nc\n", self.output)

    def test_tidy_is_the_concatenation_of_the_single_files(self):
        parts = []
        for path in CTD:
            frame, comments = read_tidy(self.single / (path.name[:-3] + "tidy.csv"))
            frame.insert(0, "cycle", comments["cycle"])
            parts.append(frame)
        expected = pandas.concat(parts, ignore_index=True)
        combined, comments = read_tidy(self.combined / "F5678_sbe41.tidy.csv")
        self.assertEqual(comments["float"], "F5678")
        self.assertNotIn("cycle", comments)
        self.assertEqual(list(combined.columns), list(expected.columns))
        self.assertEqual(len(combined), len(expected))
        pandas.testing.assert_frame_equal(combined, expected)
        cycles = combined["cycle"].astype(int)
        self.assertTrue((numpy.diff(cycles.to_numpy()) >= 0).all())
        self.assertEqual(sorted(set(cycles)), list(range(1, 11)))

    def test_netcdf_is_the_concatenation_of_the_single_files(self):
        singles = [xarray.open_dataset(self.single / (p.name[:-3] + "nc")) for p in CTD]
        try:
            expected = xarray.concat([d.drop_vars("trajectory") for d in singles], dim="obs")
            with xarray.open_dataset(self.combined / "F5678_sbe41.nc") as combined:
                self.assertEqual(combined.sizes["obs"], sum(d.sizes["obs"] for d in singles))
                xarray.testing.assert_equal(combined.drop_vars("trajectory"), expected)
                self.assertIn("cycle_number", combined.coords)
                # The float is the one trajectory, shared with every single file.
                trajectory = combined["trajectory"].values.tobytes().rstrip(b"\0")
                self.assertEqual(trajectory, b"F5678")
                for d in singles:
                    self.assertEqual(d["trajectory"].values.tobytes().rstrip(b"\0"), trajectory)
                self.assertEqual(combined.attrs["platform_id"], "F5678")
                self.assertEqual(combined.attrs["featureType"], "trajectory")
                self.assertIn("cycles 1 to 10", combined.attrs["title"])
        finally:
            for d in singles:
                d.close()

    def test_quality_flags_and_derived_values_follow_each_file(self):
        # The combined file holds each cycle's flags and seawater properties as
        # that cycle's own file has them, in both NetCDF models, with the
        # user's attributes.
        import netCDF4
        options = ("--derive", "--position=-45.5,10.25", "--netcdf-model", "classic",
                   "--attribute", "institution=Test Lab")
        with tempfile.TemporaryDirectory() as work:
            single, combined = pathlib.Path(work) / "single", pathlib.Path(work) / "combined"
            single.mkdir()
            combined.mkdir()
            run = decode_program(*options, "--format", "tidy,netcdf", "-o", single, *CTD)
            self.assertEqual(run.returncode, 0, run.stderr)
            run = decode_program(*options, "--combine", "float", "-o", combined, *CTD)
            self.assertEqual(run.returncode, 0, run.stderr)
            names = ("time_qc", "position_qc", "pressure_qc", "temperature_qc", "salinity_qc",
                     "conservative_temperature", "sigma0", "depth")
            singles = [xarray.open_dataset(single / (p.name[:-3] + "nc")) for p in CTD]
            try:
                path = combined / "F5678_sbe41.nc"
                with netCDF4.Dataset(path) as raw:
                    self.assertEqual(raw.data_model, "NETCDF3_CLASSIC")
                    self.assertEqual(raw.getncattr("institution"), "Test Lab")
                with xarray.open_dataset(path) as ds:
                    for name in names:
                        self.assertIn(name, ds.variables)
                        expected = numpy.concatenate([d[name].values for d in singles])
                        numpy.testing.assert_array_equal(ds[name].values, expected, name)
                    self.assertEqual(set(ds.variables),
                                     set(singles[0].variables))
            finally:
                for d in singles:
                    d.close()
            frame, _ = read_tidy(combined / "F5678_sbe41.tidy.csv")
            parts = [read_tidy(single / (p.name[:-3] + "tidy.csv"))[0] for p in CTD]
            expected = pandas.concat(parts, ignore_index=True)
            for column in ("pressure_qc", "salinity_qc", "sigma0 (kg m-3)", "depth (m)"):
                self.assertIn(column, frame.columns)
                self.assertEqual(list(frame[column]), list(expected[column]), column)

    def test_open_float_equals_the_combined_file(self):
        ds = xelo.open_float(FLOAT, sensor="sbe41")
        with xarray.open_dataset(self.combined / "F5678_sbe41.nc") as combined:
            xarray.testing.assert_equal(ds, combined)
        self.assertEqual(ds.attrs["platform_id"], "F5678")
        ds = xelo.open_float([FLOAT / "F5678_004_do.hex", FLOAT / "F5678_001_do.hex"])
        with xarray.open_dataset(self.combined / "F5678_do.nc") as combined:
            xarray.testing.assert_equal(ds, combined)

    def test_read_float_equals_the_combined_tidy_csv(self):
        frame = xelo.read_float(FLOAT, sensor="sbe41")
        csv, _ = read_tidy(self.combined / "F5678_sbe41.tidy.csv")
        self.assertEqual(list(frame.columns[:2]), ["float", "cycle"])
        self.assertTrue((frame["float"] == "F5678").all())
        numpy.testing.assert_array_equal(frame["cycle"].to_numpy(int), csv["cycle"].astype(int))
        times = pandas.to_datetime(csv["time"], utc=True)
        numpy.testing.assert_array_equal(frame["time"].to_numpy(), times.to_numpy())
        for column in ("pressure", "temperature", "salinity", "median_temperature"):
            header = next(c for c in csv.columns if c.startswith(column + " ("))
            values = pandas.to_numeric(csv[header], errors="coerce")
            numpy.testing.assert_allclose(frame[column].to_numpy(float), values.to_numpy(float),
                                          atol=10 ** -4 / 2 + 1e-6, equal_nan=True)

    def test_files_that_cannot_join_are_refused_with_a_reason(self):
        with tempfile.TemporaryDirectory() as work:
            work = pathlib.Path(work)
            shutil.copy(CTD[0], work / "cast_sbe41.hex")
            shutil.copy(CTD[0], work / "F5678_001_sbe41.hex")
            shutil.copy(CTD[1], work / "F5678_002_sbe41.hex")
            eco = support.SOURCE / "samples"
            shutil.copy(eco / "F1234_042_eco.hex", work / "F9_001_eco.hex")
            shutil.copy(eco / "F1234_043_eco.hex", work / "F9_002_eco.hex")
            out = work / "out"
            out.mkdir()
            run = decode_program("--combine", "float", "-o", out, work)
            self.assertEqual(run.returncode, 1)
            self.assertIn("cast_sbe41.hex: Not combined: its name gives no float", run.stderr)
            self.assertIn("F9_002_eco.hex: Not combined: it is another variant of eco",
                          run.stderr)
            self.assertEqual(sorted(p.name for p in out.iterdir()),
                             ["F5678_sbe41.nc", "F5678_sbe41.tidy.csv", "F9_eco.nc",
                              "F9_eco.tidy.csv"])
            # Two files of one cycle: the second is refused, not mixed in.
            run = decode_program("--combine", "float", "--cycle", "5", "-o", out,
                                 work / "F5678_001_sbe41.hex", work / "F5678_002_sbe41.hex")
            self.assertEqual(run.returncode, 1)
            self.assertIn("Not combined: cycle 5 of float F5678 is already given by", run.stderr)
            with xarray.open_dataset(out / "F5678_sbe41.nc") as ds:
                self.assertTrue((ds["cycle_number"] == 5).all())
                self.assertEqual(ds.sizes["obs"], xelo.open_dataset(CTD[0]).sizes["obs"])

    def test_usage_errors(self):
        run = decode_program("--combine", "cycle", "--format", "tidy", CTD[0])
        self.assertEqual(run.returncode, 2)
        self.assertIn("--combine cycle writes NetCDF only", run.stderr)
        self.assertIn("one CSV table cannot hold", run.stderr)
        run = decode_program("--combine", "life", CTD[0])
        self.assertEqual(run.returncode, 2)
        run = decode_program("--combine", "float", "--format", "classic", CTD[0])
        self.assertEqual(run.returncode, 2)


class CombineCycleTest(unittest.TestCase):
    def test_one_group_per_sensor_in_the_single_file_schema(self):
        with tempfile.TemporaryDirectory() as work:
            run = decode_program("--combine", "cycle", "-o", work, FLOAT)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertEqual(len(list(pathlib.Path(work).glob("F5678_0*.nc"))), 10)
            path = pathlib.Path(work) / "F5678_003.nc"
            with xarray.open_dataset(path) as root:
                self.assertEqual(root.attrs["platform_id"], "F5678")
                self.assertEqual(int(root.attrs["cycle_number"]), 3)
            cycle = xelo.open_cycle(FLOAT, cycle=3)
            self.assertEqual(sorted(cycle), ["do", "eco", "sbe41"])
            for sensor, expected in cycle.items():
                with xarray.open_dataset(path, group=sensor) as group:
                    xarray.testing.assert_equal(group, expected)
                    self.assertEqual(group.attrs["sensor"], sensor)


class ProfilesTest(unittest.TestCase):
    def test_dense_profiles_in_pressure_order(self):
        ds = xelo.open_float(CTD[:3])
        profiles = xelo.to_profiles(ds, phase="ascent")
        self.assertEqual(profiles["temperature"].dims, ("N_PROF", "N_LEVELS"))
        numpy.testing.assert_array_equal(profiles["cycle_number"].values, [1, 2, 3])
        ascent = ds.isel(obs=numpy.flatnonzero(ds["phase"].values == 4))
        for p, cycle in enumerate([1, 2, 3]):
            rows = ascent.isel(obs=numpy.flatnonzero(ascent["cycle_number"].values == cycle))
            n = rows.sizes["obs"]
            pressure = profiles["pressure"].values[p]
            self.assertTrue((numpy.diff(pressure[:n]) >= 0).all())
            self.assertTrue(numpy.isnan(pressure[n:]).all())
            # Every sample of the cycle's ascent, once, with its own values.
            pairs = sorted(zip(rows["pressure"].values, rows["temperature"].values))
            dense = sorted(zip(pressure[:n], profiles["temperature"].values[p][:n]))
            self.assertEqual(pairs, dense)
        self.assertEqual(profiles.sizes["N_LEVELS"],
                         max((ascent["cycle_number"].values == c).sum() for c in (1, 2, 3)))

    def test_padding_when_profiles_differ_in_length(self):
        ds = xelo.open_float(CTD[:2])
        keep = numpy.flatnonzero(~((ds["cycle_number"].values == 2) &
                                   (ds["phase"].values == 4) & (ds["pressure"].values < 500)))
        profiles = xelo.to_profiles(ds.isel(obs=keep))
        lengths = numpy.isfinite(profiles["pressure"].values).sum(axis=1)
        self.assertGreater(lengths[0], lengths[1])
        self.assertTrue(numpy.isnat(profiles["sample_time"].values[1, lengths[1]:]).all())

    def test_unknown_phase(self):
        with self.assertRaises(ValueError):
            xelo.to_profiles(xelo.open_float(CTD[:1]), phase="ascending")


class MergeCycleTest(unittest.TestCase):
    def test_nearest_time_within_tolerance(self):
        cycle = xelo.open_cycle(FLOAT, cycle=4)
        merged = xelo.merge_cycle(cycle, on="sbe41", phase="ascent", tolerance=30)
        ctd = cycle["sbe41"].isel(obs=numpy.flatnonzero(cycle["sbe41"]["phase"].values == 4))
        numpy.testing.assert_array_equal(merged["pressure"].values, ctd["pressure"].values)
        for sensor, field in (("do", "reading1"), ("eco", "channel")):
            other = cycle[sensor].isel(
                obs=numpy.flatnonzero(cycle[sensor]["phase"].values == 4))
            times = other["time"].values.astype("datetime64[s]").astype(numpy.int64)
            values = other[field].values
            found = 0
            for k, t in enumerate(ctd["time"].values.astype("datetime64[s]").astype(numpy.int64)):
                gaps = numpy.abs(times - t)
                j = int(numpy.argmin(gaps))
                got = merged[f"{sensor}_{field}"].values[k]
                if gaps[j] <= 30:
                    found += 1
                    self.assertEqual(got, values[j])
                else:
                    self.assertTrue(numpy.isnan(got))
            self.assertGreater(found, 0)
        self.assertNotIn("do_pressure", merged)
        self.assertIn("do_median_pressure", merged)

    def test_tolerance_zero_leaves_only_exact_times(self):
        cycle = xelo.open_cycle(FLOAT, cycle=4)
        wide = xelo.merge_cycle(cycle, tolerance=3600)
        exact = xelo.merge_cycle(cycle, tolerance=0)
        self.assertLessEqual(numpy.isfinite(exact["do_reading1"].values).sum(),
                             numpy.isfinite(wide["do_reading1"].values).sum())
        same = exact["do_time"].values == exact["time"].values
        matched = ~numpy.isnat(exact["do_time"].values)
        numpy.testing.assert_array_equal(same, matched)


class ParallelTest(unittest.TestCase):
    def test_dask_distributed_equals_serial(self):
        import dask
        from dask.distributed import Client, LocalCluster
        serial = xelo.open_float(FLOAT, sensor="sbe41")
        serial_frame = xelo.read_float(FLOAT, sensor="eco")
        with LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                          dashboard_address=None) as cluster, Client(cluster) as client:
            # The workers are other processes that decode the files.
            self.assertEqual(len(client.scheduler_info()["workers"]), 2)
            # The files are cut into runs for the cluster's 2 worker threads.
            self.assertEqual(_floats._worker_threads(), 2)
            parallel = xelo.open_float(FLOAT, sensor="sbe41", parallel=True)
            parallel_frame = xelo.read_float(FLOAT, sensor="eco", parallel=True)
        xarray.testing.assert_equal(parallel, serial)
        # The attributes too, the extent joined from the runs among them
        # (but for the time each Dataset was made).
        made = ("date_created", "history")
        self.assertEqual({k: v for k, v in parallel.attrs.items() if k not in made},
                         {k: v for k, v in serial.attrs.items() if k not in made})
        pandas.testing.assert_frame_equal(parallel_frame, serial_frame)
        with dask.config.set(scheduler="threads"):
            xarray.testing.assert_equal(xelo.open_float(FLOAT, sensor="sbe41", parallel=True),
                                        serial)


def _first_samples(cols, quality, count):
    """The columns and flags of a file's first `count` samples."""
    import copy
    head, flags = copy.copy(cols), copy.copy(quality)
    for name in ("phase", "kind", "time"):
        setattr(head, name, getattr(cols, name)[:count])
    head.values = {k: v[:count] for k, v in cols.values.items()}
    head.masks = {k: v[:count] for k, v in cols.masks.items()}
    flags.assessment = copy.copy(quality.assessment)
    flags.assessment.flags = {k: v[:count] for k, v in quality.assessment.flags.items()}
    flags.assessment.first_bad = quality.assessment.first_bad[:count]
    flags.assessment.derived = {k: v[:count] for k, v in quality.assessment.derived.items()}
    flags.assessment.derived_flags = {k: v[:count]
                                      for k, v in quality.assessment.derived_flags.items()}
    flags.derived = flags.assessment.derived
    return head, flags


class StoredTest(unittest.TestCase):
    """The runs of files that dask workers send back, joined by the caller:
    the same arrays and extent as the files stored in one run."""

    def test_runs_join_as_one_run(self):
        from xelo import _columns, _datasets
        position = (43.5, 7.25)
        cols = [_floats._columns(str(path), None) for path in CTD[:3]]
        quality = [_columns._Quality(c, position, True) for c in cols]
        # A run of no samples, and one whose pressures are all left out.
        empty = _first_samples(cols[0], quality[0], 0)
        cols[1].masks["pressure"] = numpy.ones_like(cols[1].masks["pressure"])
        runs = [empty, (cols[0], quality[0]), (cols[1], quality[1]), (cols[2], quality[2])]

        def stored(runs):
            return _datasets._Stored(_columns._Columns.joined([c for c, _ in runs]),
                                     _columns._Quality.joined([q for _, q in runs]))

        whole = stored(runs)
        for cut in ([runs[:1], runs[1:2], runs[2:]], [runs[:2], runs[2:3], runs[3:]]):
            joined = _datasets._Stored.joined([stored(r) for r in cut])
            self.assertEqual(joined.n, whole.n)
            self.assertEqual(joined.extent, whole.extent)
            self.assertEqual(list(joined.arrays), list(whole.arrays))
            for name, values in whole.arrays.items():
                self.assertEqual(joined.arrays[name].dtype, values.dtype, name)
                numpy.testing.assert_array_equal(joined.arrays[name], values, name)
        self.assertIn("sigma0", whole.arrays)
        # The least pressure is that of the files with pressures.
        self.assertEqual(whole.extent[2], min(c.values["pressure"].min()
                                              for c in (cols[0], cols[2])))

    def test_runs_of_no_samples_have_no_extent(self):
        from xelo import _columns, _datasets
        cols = _floats._columns(str(CTD[0]), None)
        run = _first_samples(cols, _columns._Quality(cols, None, False), 0)
        one = _datasets._Stored(_columns._Columns.joined([run[0]]), run[1])
        joined = _datasets._Stored.joined([one, one])
        self.assertEqual(joined.n, 0)
        self.assertEqual(joined.extent, (None, None, None, None))


class ChunkTest(unittest.TestCase):
    """How parallel=True cuts the files into dask tasks."""

    def test_runs_cover_the_files_in_order_one_per_worker_thread(self):
        few = _floats._CHUNK_FEWEST
        for files, workers, expected in [
                (0, 2, []), (1, 2, [1]), (3, 1, [3]), (7, 2, [7]), (10, 2, [5, 5]),
                (1000, 2, [500, 500]), (1000, 1, [1000]), (1001, 2, [501, 500]),
                (1000, 64, [16] * 40 + [15] * 24), (37, 3, [13, 12, 12]), (20, 8, [4] * 5)]:
            with self.subTest(files=files, workers=workers):
                items = [f"f{i}" for i in range(files)]
                runs = _floats._chunks(items, workers)
                self.assertEqual([i for run in runs for i in run], items)
                self.assertEqual([len(run) for run in runs], expected)
                # Never more runs than worker threads, and no run shorter
                # than the fewest files unless it is the only one.
                self.assertLessEqual(len(runs), max(1, workers))
                if len(runs) > 1:
                    self.assertTrue(all(len(run) >= few for run in runs))

    def test_dask_starts_the_longest_runs_first(self):
        import dask
        from dask.order import order
        from dask.base import collections_to_dsk
        with dask.config.set(num_workers=2, scheduler="threads"):
            tasks = _floats._chunk_tasks(_floats._read_chunk, [f"f{i}" for i in range(301)],
                                         None)
        graph = dict(collections_to_dsk(tasks))
        priority = order(graph)
        started = sorted((priority[t.key], len(graph[t.key][1])) for t in tasks)
        sizes = [size for _, size in started]
        self.assertGreater(sizes[0], sizes[-1])
        self.assertEqual(sizes, sorted(sizes, reverse=True))


def cut_short(data):
    """A file's contents cut 4 bytes before their end (the filler left out):
    the data end inside the last record."""
    return data[:len(data.rstrip(b"\x1a")) - 4]


class EntryPointTest(unittest.TestCase):
    """The float functions take paths as the other entry points do."""

    def test_a_path_that_names_nothing_raises_the_system_error(self):
        missing = pathlib.Path(tempfile.gettempdir()) / "xelo-no-such-folder"
        under_a_file = CTD[0] / "x"
        calls = [("open_float", lambda p: xelo.open_float(p, sensor="sbe41")),
                 ("read_float", lambda p: xelo.read_float(p, sensor="sbe41")),
                 ("open_cycle", lambda p: xelo.open_cycle(p)),
                 ("open_float of a list", lambda p: xelo.open_float([CTD[0], p]))]
        for name, call in calls:
            for path, error in ((missing, FileNotFoundError),
                                (under_a_file, NotADirectoryError)):
                with self.subTest(call=name, path=path):
                    with self.assertRaises(error) as caught:
                        call(path)
                    self.assertEqual(caught.exception.filename, str(path))

    def test_section_of_a_path_that_names_nothing_says_so(self):
        with tempfile.TemporaryDirectory() as work:
            out = pathlib.Path(work) / "section.png"
            run = support.python(f"import sys, xelo.__main__ as m; sys.exit(m.main("
                                 f"['section', 'nope', '-o', {str(out)!r}]))", cwd=work)
            self.assertEqual(run.returncode, 1)
            self.assertEqual(run.stderr, "xelo: nope: No such file or directory\n")
            self.assertFalse(out.exists())

    def test_bytes_and_path_like_paths(self):
        sample = CTD[2]
        library = support.BUILD / "bin" / xelo._library.library_file_name()
        forms = [("str", str), ("bytes", os.fsencode), ("pathlib", pathlib.Path)]
        calls = [
            ("decode", lambda f: xelo.decode(f(sample)).code, None),
            ("read", lambda f: xelo.read(f(sample)), pandas.testing.assert_frame_equal),
            ("open_dataset", lambda f: xelo.open_dataset(f(sample)), xarray.testing.assert_equal),
            ("library=", lambda f: xelo.read(sample, library=f(library)),
             pandas.testing.assert_frame_equal),
            ("open_float", lambda f: xelo.open_float(f(FLOAT), sensor="sbe41"),
             xarray.testing.assert_equal),
            ("read_float", lambda f: xelo.read_float([f(p) for p in CTD[:3]]),
             pandas.testing.assert_frame_equal),
            ("open_cycle", lambda f: xelo.open_cycle(f(FLOAT), cycle=2)["do"],
             xarray.testing.assert_equal),
        ]
        for name, call, same in calls:
            expected = call(str)
            for form, f in forms[1:]:
                with self.subTest(call=name, form=form):
                    got = call(f)
                    if same is None:
                        self.assertEqual(got, expected)
                    else:
                        same(got, expected)
        with tempfile.TemporaryDirectory() as work:
            for form, f in forms:
                with self.subTest(call="plot", form=form):
                    out = pathlib.Path(work) / f"plot_{form}.png"
                    xelo.plot(f(sample), output=f(out))
                    self.assertEqual(out.read_bytes()[:8], b"\x89PNG\r\n\x1a\n")

    def test_merge_cycle_takes_any_time_pandas_takes(self):
        import datetime
        cycle = xelo.open_cycle(FLOAT, cycle=4)
        expected = xelo.merge_cycle(cycle, tolerance=30)
        for tolerance in (30, 30.0, numpy.int64(30), "30s", "0.5min", pandas.Timedelta(seconds=30),
                          datetime.timedelta(seconds=30), numpy.timedelta64(30, "s")):
            with self.subTest(tolerance=tolerance):
                xarray.testing.assert_identical(xelo.merge_cycle(cycle, tolerance=tolerance),
                                                expected)
        wide = xelo.merge_cycle(cycle, tolerance="10min")
        self.assertGreaterEqual(numpy.isfinite(wide["do_reading1"].values).sum(),
                                numpy.isfinite(expected["do_reading1"].values).sum())
        for bad in ("nope", None, "NaT"):
            with self.subTest(tolerance=bad):
                with self.assertRaises(ValueError):
                    xelo.merge_cycle(cycle, tolerance=bad)


class DamagedFloatTest(unittest.TestCase):
    """A float with a corrupted cycle (3) and a cycle cut short (5):
    open_float, read_float and section keep the readable cycles, warn of
    the others and equal what xelo-decode --combine float writes."""

    @classmethod
    def setUpClass(cls):
        cls.work = pathlib.Path(tempfile.mkdtemp())
        cls.folder = cls.work / "float"
        cls.folder.mkdir()
        for path in CTD:
            shutil.copy(path, cls.folder)
        cls.corrupt = cls.folder / "F5678_003_sbe41.hex"
        cls.corrupt.write_bytes(b"\x02[DESCENT](XX)garbage")
        cls.cut = cls.folder / "F5678_005_sbe41.hex"
        cls.cut.write_bytes(cut_short(cls.cut.read_bytes()))
        cls.combined = cls.work / "combined"
        cls.combined.mkdir()
        cls.program = decode_program("--combine", "float", "-o", cls.combined, cls.folder)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def assert_warned_of_the_corrupt_cycle(self, caught):
        said = [str(w.message) for w in caught if issubclass(w.category, UserWarning)]
        self.assertEqual(len(said), 1, said)
        self.assertIn(str(self.corrupt), said[0])
        self.assertIn("The file is corrupted", said[0])
        self.assertIn("cycle 3", said[0])

    def test_the_program_writes_the_readable_cycles_and_fails(self):
        self.assertEqual(self.program.returncode, 1, self.program.stderr)
        self.assertIn("The file is corrupted", self.program.stderr)

    def test_open_float_equals_the_combined_file(self):
        import warnings
        for parallel in (False, True):
            with self.subTest(parallel=parallel), warnings.catch_warnings(record=True) as caught:
                warnings.simplefilter("always")
                ds = xelo.open_float(self.folder, parallel=parallel)
                self.assert_warned_of_the_corrupt_cycle(caught)
                with xarray.open_dataset(self.combined / "F5678_sbe41.nc") as combined:
                    xarray.testing.assert_equal(ds, combined)
                    for name in ("title", "platform_id", "id", "summary", "comment"):
                        self.assertEqual(ds.attrs.get(name), combined.attrs.get(name), name)
                self.assertNotIn(3, ds["cycle_number"].values)
                self.assertIn("cycles 1 to 10", ds.attrs["title"])
                self.assertIn("Warning: cycle 5: the data end inside a record of the ",
                              ds.attrs["comment"])

    def test_read_float_equals_the_combined_tidy_csv(self):
        import warnings
        for parallel in (False, True):
            with self.subTest(parallel=parallel), warnings.catch_warnings(record=True) as caught:
                warnings.simplefilter("always")
                frame = xelo.read_float(self.folder, parallel=parallel)
                self.assert_warned_of_the_corrupt_cycle(caught)
                csv, comments = read_tidy(self.combined / "F5678_sbe41.tidy.csv")
                self.assertEqual(frame.attrs["warning"], comments["warning"])
                numpy.testing.assert_array_equal(frame["cycle"].to_numpy(int),
                                                 csv["cycle"].astype(int))
                numpy.testing.assert_array_equal(
                    frame["time"].to_numpy(), pandas.to_datetime(csv["time"], utc=True).to_numpy())
                self.assertEqual(frame.attrs["warning"].count("\n"), 0)
                self.assertTrue(frame.attrs["warning"].startswith(
                    "cycle 5: the data end inside a record of the "), frame.attrs["warning"])

    def test_errors_raise_makes_it_strict(self):
        for name, call in (("open_float", xelo.open_float), ("read_float", xelo.read_float)):
            with self.subTest(call=name):
                with self.assertRaises(xelo.DecodeError) as caught:
                    call(self.folder, errors="raise")
                self.assertEqual(caught.exception.path, str(self.corrupt))
                with self.assertRaises(ValueError):
                    call(self.folder, errors="ignore")

    def test_no_readable_cycle_raises_the_first_error(self):
        for name, call in (("open_float", xelo.open_float), ("read_float", xelo.read_float)):
            with self.subTest(call=name), self.assertRaises(xelo.DecodeError) as caught:
                call([self.corrupt])
            self.assertEqual(caught.exception.message, "The file is corrupted")

    def test_section_draws_the_readable_cycles(self):
        out = self.work / "section.png"
        run = support.python(f"import sys, xelo.__main__ as m; sys.exit(m.main("
                             f"['section', {str(self.folder)!r}, '-o', {str(out)!r}]))")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn("The file is corrupted", run.stderr)
        self.assertEqual(out.read_bytes()[:8], b"\x89PNG\r\n\x1a\n")

    def test_open_cycle_names_the_cycle_of_a_record_cut_short(self):
        out = self.work / "cycles"
        out.mkdir()
        run = decode_program("--combine", "cycle", "-o", out, self.cut, self.folder / CTD[3].name)
        self.assertEqual(run.returncode, 0, run.stderr)
        for cycle, cut in ((5, True), (4, False)):
            with self.subTest(cycle=cycle):
                comment = xelo.open_cycle(self.folder, cycle=cycle)["sbe41"].attrs["comment"]
                with xarray.open_dataset(out / f"F5678_{cycle:03d}.nc", group="sbe41") as group:
                    self.assertEqual(comment, group.attrs["comment"])
                self.assertEqual(f"\nWarning: cycle {cycle}: the data end inside a record of the "
                                 in comment, cut)


class SectionTest(unittest.TestCase):
    def test_section_plot(self):
        with tempfile.TemporaryDirectory() as work:
            out = pathlib.Path(work) / "section.png"
            run = support.python(f"import sys, xelo.__main__ as m; sys.exit(m.main("
                                 f"['section', {str(FLOAT)!r}, '--sensor', 'sbe41', "
                                 f"'--field', 'temperature', '-o', {str(out)!r}]))")
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertEqual(out.read_bytes()[:8], b"\x89PNG\r\n\x1a\n")
            run = support.python(f"import sys, xelo.__main__ as m; sys.exit(m.main("
                                 f"['section', {str(FLOAT)!r}, '--sensor', 'sbe41', "
                                 f"'--field', 'colour', '-o', {str(out)!r}]))")
            self.assertNotEqual(run.returncode, 0)
            self.assertIn("colour", run.stderr)


if __name__ == "__main__":
    unittest.main()
