"""xelo.read and xelo.open_dataset: their shape and attributes, and on every
sample equality with the tidy CSV and the NetCDF report that xelo-decode
writes (--format tidy,netcdf --all-variants)."""
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import warnings

import numpy
import pandas
import xarray

import support
import xelo

SBE41 = support.SOURCE / "samples" / "F1234_042_sbe41.hex"


class ReadTest(unittest.TestCase):
    def test_columns_types_and_units(self):
        frame = xelo.read(SBE41)
        self.assertEqual(list(frame.columns[:6]),
                         ["time", "time_qc", "phase", "mode", "pressure", "pressure_qc"])
        self.assertEqual(str(frame["time"].dtype), "datetime64[ns, UTC]")
        self.assertEqual(frame["time"].iloc[0], pandas.Timestamp("2020-05-15T06:03:20Z"))
        self.assertEqual(list(frame["phase"].cat.categories),
                         ["descent", "park", "deep_profile", "short_park", "ascent", "surface"])
        self.assertEqual(list(frame["mode"].cat.categories),
                         ["SS", "RW", "AM", "AM_SD", "AM_MD", "AM_SD_MD", "DW"])
        self.assertEqual(frame.attrs["units"]["pressure"], "dbar")
        self.assertEqual(frame.attrs["units"]["temperature"], "degree_Celsius")
        counts = xelo.decode(SBE41).counts
        self.assertEqual(frame["phase"].value_counts().to_dict(), counts)

    def test_lists_become_numbered_columns_with_missing_values(self):
        frame = xelo.read(support.SOURCE / "samples" / "F1234_043_ocr.hex")
        channels = [c for c in frame.columns if re.fullmatch(r"channel_\d+", c)]
        self.assertEqual(channels, [f"channel_{i}" for i in range(1, 8)])
        self.assertEqual(str(frame["channel_1"].dtype), "UInt32")
        rw = frame["mode"] == "RW"
        self.assertTrue(frame.loc[rw, "channel_sd_1"].isna().all())
        self.assertFalse(frame.loc[rw, "channel_1"].isna().any())


class IndependentFramesTest(unittest.TestCase):
    """read decodes into a result area reused by the next read, and builds
    its frame's blocks itself: each frame owns its values and its column
    index."""

    def test_a_frame_outlives_the_next_reads(self):
        first = xelo.read(SBE41)
        kept = first.copy(deep=True)
        for other in ("F1234_043_ocr.hex", "F1234_050_sbe41.hex", "F1234_042_sbe41.hex"):
            xelo.read(support.SOURCE / "samples" / other)
        pandas.testing.assert_frame_equal(first, kept)

    def test_values_left_in_the_area_change_nothing(self):
        # The decoders write only the values of a sample's mode: the rest of
        # the reused area keeps what earlier files left there, here huge
        # doubles and floats (0x7F...), NaNs (0xFF...) and noise. The frames
        # and datasets are those of a fresh area, with no warning (a float32
        # cast of a leftover double overflows), and every value the mode
        # leaves out is zero in the columns, whatever the area held.
        area = xelo._decode._scratch_area(xelo.catalogue().decode_buffer_size)
        noise = numpy.random.default_rng(11).integers(0, 256, len(area), dtype=numpy.uint8)
        fills = {"0x7F": numpy.uint8(0x7F), "0xFF": numpy.uint8(0xFF), "noise": noise}
        hidden = 0
        for path in support.SAMPLES:
            fresh = xelo.decode(path)  # an area of its own, zeroed
            want = {"read": xelo.read(fresh), "raw": xelo.read(fresh, raw=True)}
            want_dataset = xelo.open_dataset(fresh)
            for fill_name, fill in fills.items():
                with self.subTest(sample=path.name, fill=fill_name):
                    area[:] = fill
                    with warnings.catch_warnings():
                        warnings.simplefilter("error")
                        got = {"read": xelo.read(path), "raw": xelo.read(path, raw=True)}
                        area[:] = fill
                        dataset = xelo.open_dataset(path)
                        area[:] = fill
                        cols = xelo._columns._Columns(xelo.decode(path, _scratch=True))
                    for view, frame in got.items():
                        pandas.testing.assert_frame_equal(frame, want[view], check_exact=True)
                    for name in ("history", "date_created"):
                        dataset.attrs[name] = want_dataset.attrs[name]
                    xarray.testing.assert_identical(dataset, want_dataset)
                    for name, values in cols.values.items():
                        left_out = values[cols.masks[name]]
                        hidden += left_out.size
                        self.assertFalse(left_out.view(numpy.uint8).any(), name)
        self.assertGreater(hidden, 0)  # the samples do leave values out

    def test_reads_after_its_working_folder_is_removed(self):
        code = ("import os, tempfile, xelo\n"
                "folder = tempfile.mkdtemp(); os.chdir(folder); os.rmdir(folder)\n"
                f"print(len(xelo.read({str(SBE41)!r})), len(xelo.read({str(SBE41)!r})))\n")
        run = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                             timeout=120)
        self.assertEqual(run.returncode, 0, run.stderr)
        rows = len(xelo.read(SBE41))
        self.assertEqual(run.stdout.split(), [str(rows), str(rows)])

    def test_changing_a_frame_changes_no_other(self):
        first = xelo.read(SBE41)
        first.columns.name = "renamed"
        first.iloc[0, first.columns.get_loc("pressure")] = -1.0
        first["temperature"] += 100
        second = xelo.read(SBE41)
        self.assertIsNone(second.columns.name)
        self.assertNotEqual(second["pressure"].iloc[0], -1.0)
        self.assertTrue((second["temperature"].dropna() < 100).all())


class ReportDigitsTest(unittest.TestCase):
    """The float64 that read() gives for a float32 is what parsing its
    "%.<d>f" text gives, bit for bit (Python's own formatting, which rounds
    exact ties to even as the C conversions do, is the reference)."""

    EDGES = [0.125, 0.375, -0.125, 2.5, 0.5, 1.5, -0.001, 0.005, 0.015, 38.17, -5.0,
             1e-30, -1e-30, 1e-45, -1e-45, 1.17549435e-38, 8388607.5, 16777215.0, 16777216.0,
             3.4e38, -3.4e38, 0.0, -0.0, float("inf"), float("-inf"), float("nan")]

    def expected(self, values, decimals):
        return numpy.array([float("%.*f" % (decimals, float(v))) for v in values])

    def assertBitsEqual(self, got, want, what):
        same = (got.view(numpy.uint64) == want.view(numpy.uint64)) | (
            numpy.isnan(got) & numpy.isnan(want))
        bad = numpy.flatnonzero(~same)
        self.assertEqual(len(bad), 0, f"{what}: first differences at {bad[:5]}: "
                         f"{got[bad[:5]]} against {want[bad[:5]]}")

    def test_edges_and_ties(self):
        values = numpy.array(self.EDGES, dtype=numpy.float32)
        for decimals in range(0, 10):
            with self.subTest(decimals=decimals):
                got = xelo._frames._report_digits(values, decimals)
                self.assertEqual(got.dtype, numpy.float64)
                self.assertBitsEqual(got, self.expected(values, decimals), decimals)

    def test_every_kind_of_float32(self):
        rng = numpy.random.default_rng(20201)
        bits = rng.integers(0, 2**32, 4000, dtype=numpy.uint64).astype(numpy.uint32)
        # Quiet NaNs only: the reference widens through Python floats.
        values = bits.view(numpy.float32)
        values = values[~numpy.isnan(values)]
        # Values near the reports' magnitudes, where the digits fall in the
        # middle of the fraction.
        near = rng.normal(0, 200, 4000).astype(numpy.float32)
        for decimals in (0, 1, 2, 3, 4, 6, 9):
            for name, sample in (("bit patterns", values), ("data-like", near)):
                with self.subTest(decimals=decimals, values=name):
                    got = xelo._frames._report_digits(sample, decimals)
                    self.assertBitsEqual(got, self.expected(sample, decimals), name)

    def test_a_block_rounds_each_row_to_its_own_decimals(self):
        # As read rounds all float32 fields at once, and all doubles: row r
        # to decimals[r]. Double rows with values near a middle go through
        # the text, row by row.
        f32_ties = [j / 2.0**(d + 1) for d in range(10) for j in (1, 3, -5, 77)]
        f64_ties = [0.125, 0.375, 2.5, -0.0625, 1.03125, 0.5, 4503599627370495.5]
        cases = [
            ("float32", xelo._frames._rounded_float32, 10, numpy.int64, f32_ties, [],
             300, 200, numpy.float32, 20203),
            ("float64", xelo._frames._rounded_float64, 16, numpy.intp, f64_ties, [1e17, 5e-324],
             20, 100, numpy.float64, 20204),
        ]
        for name, rounded, count, index, ties, extra, spread, n, dtype, seed in cases:
            rng = numpy.random.default_rng(seed)
            decimals = numpy.arange(count, dtype=index)
            edges = self.EDGES[:-1] if dtype is numpy.float32 else self.EDGES + extra
            ties = numpy.array(ties)
            row = numpy.concatenate([numpy.array(edges), ties, numpy.nextafter(ties, numpy.inf),
                                     rng.normal(0, spread, n)]).astype(dtype)
            block = numpy.stack([numpy.roll(row, r) for r in decimals])
            got = rounded(block, decimals[:, None])
            for r, d in enumerate(decimals):
                with self.subTest(type=name, decimals=int(d)):
                    self.assertBitsEqual(got[r], self.expected(block[r], int(d)), f"row {r}")

    def test_doubles(self):
        rng = numpy.random.default_rng(20202)
        bits = rng.integers(0, 2**63, 4000, dtype=numpy.uint64) * 2
        bits += rng.integers(0, 2, 4000, dtype=numpy.uint64)
        patterns = bits.view(numpy.float64)
        patterns = patterns[~numpy.isnan(patterns)]
        near = rng.normal(0, 20, 4000)
        # Exact ties at 2 to 4 decimals, and values one step beside them.
        ties = numpy.array([0.125, 0.375, 2.5, 0.0625, 1.03125, -0.125, 0.5, 4503599627370495.5])
        beside = numpy.concatenate([numpy.nextafter(ties, numpy.inf),
                                    numpy.nextafter(ties, -numpy.inf)])
        edges = numpy.array(self.EDGES + [0.1234565, -2.5e-7, 1e17, 5e-324, 1.7976931348623157e308])
        for decimals in (0, 1, 2, 3, 4, 6, 9):
            for name, sample in (("bit patterns", patterns), ("data-like", near),
                                 ("ties", numpy.concatenate([ties, beside])), ("edges", edges)):
                with self.subTest(decimals=decimals, values=name):
                    got = xelo._frames._report_digits(sample, decimals)
                    self.assertBitsEqual(got, self.expected(sample, decimals), name)


class NoisyProfileFlagsTest(unittest.TestCase):
    """The flags of xelo.read on profiles with spikes, rollovers, steps back
    in pressure and density inversions scattered at random are those of
    xelo-decode's tidy report (the program's own implementation, in C++)."""

    def test_flags_equal_the_tidy_report(self):
        rng = numpy.random.default_rng(7)
        folder = pathlib.Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, folder)
        sections = []
        for phase in (b"[DESCENT]", b"[DEEP_PROFILE]", b"[ASCENT]"):
            n = 400
            pressure = numpy.cumsum(rng.uniform(0.5, 6.0, n))
            back = rng.random(n) < 0.05
            pressure[back] -= rng.uniform(1, 30, back.sum())
            temperature = 20 - pressure / 150 + rng.normal(0, 0.05, n)
            salinity = 34.5 + pressure / 2000 + rng.normal(0, 0.01, n)
            spikes = rng.random(n) < 0.04
            temperature[spikes] += rng.choice([-12.0, -3.0, 3.0, 12.0], spikes.sum())
            salty = rng.random(n) < 0.04
            salinity[salty] += rng.choice([-6.0, -1.0, 1.0, 6.0], salty.sum())
            # Runs of neighbouring spikes and steps that last a few samples,
            # where the last sample kept is no longer the one before.
            for start in rng.choice(n - 8, 6, replace=False):
                length = int(rng.integers(2, 6))
                temperature[start:start + length] += rng.choice([-11.0, 4.0, 11.0])
                salinity[start + 2:start + 2 + length] += rng.choice([-5.5, -0.8, 5.5])
            records = [(round(float(p), 1), round(float(t), 3), round(float(s), 3), b"")
                       for p, t, s in zip(numpy.clip(pressure, 0, 6000),
                                          numpy.clip(temperature, -4.9, 60),
                                          numpy.clip(salinity, 0, 60))]
            sections.append((phase, b"(AM)", records))
        path = folder / "F0001_001_sbe41.hex"
        path.write_bytes(support.sbe41_plain(*sections))
        subprocess.run([support.DECODE_PROGRAM, "--quiet", "--format", "tidy", str(path)],
                       check=True)
        text = pandas.read_csv(folder / "F0001_001_sbe41.tidy.csv", comment="#")
        text.columns = [re.sub(r" \((.*)\)$", "", c) for c in text.columns]
        frame = xelo.read(path)
        flags = [c for c in frame.columns if c.endswith("_qc")]
        self.assertEqual(flags, [c for c in text.columns if c.endswith("_qc")])
        for column in flags:
            numpy.testing.assert_array_equal(frame[column].to_numpy(),
                                             text[column].to_numpy(), column)
        # The profiles are noisy enough that every kind of test flagged some.
        for column in ("pressure_qc", "temperature_qc", "salinity_qc"):
            self.assertGreater((frame[column] == 4).sum(), 10, column)


class DatasetTest(unittest.TestCase):
    def test_cf_trajectory(self):
        ds = xelo.open_dataset(SBE41)
        self.assertEqual(ds.attrs["Conventions"], "CF-1.11, ACDD-1.3")
        self.assertEqual(ds.attrs["featureType"], "trajectory")
        self.assertEqual(ds["trajectory"].attrs["cf_role"], "trajectory_id")
        # The trajectory is the float, which the name F1234_042_sbe41.hex gives.
        self.assertEqual(ds["trajectory"].item(), b"F1234")
        self.assertEqual(ds["pressure"].attrs["positive"], "down")
        self.assertEqual(ds["phase"].attrs["flag_meanings"].split()[2], "deep_profile")
        self.assertTrue(ds["latitude"].isnull().all())
        self.assertIn("unknown", ds.attrs["comment"])
        self.assertEqual(ds["time"].values[0], numpy.datetime64("2020-05-15T06:03:20"))
        frame = xelo.read(SBE41, raw=True)
        numpy.testing.assert_array_equal(ds["temperature_sd"].values,
                                         frame["temperature_sd"].to_numpy(numpy.float32))
        # The instrument's float32 values stay float32, in xarray and with raw=True.
        self.assertEqual(ds["pressure"].dtype, numpy.float32)
        self.assertEqual(frame["pressure"].dtype, numpy.float32)
        self.assertEqual(xelo.decode(SBE41)["ascent"]["pressure"].dtype, numpy.float32)

    def test_writes_and_reads_back_as_netcdf(self):
        folder = pathlib.Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, folder)
        for name in ("F1234_042_suna.hex", "F1234_045_ecov2.hex"):
            ds = xelo.open_dataset(support.SOURCE / "samples" / name, position=(-45.5, 12.25))
            ds.to_netcdf(folder / "out.nc")
            with xarray.open_dataset(folder / "out.nc") as back:
                xarray.testing.assert_identical(back, ds)
            self.assertEqual(float(ds["latitude"][0]), -45.5)
        with self.assertRaises(ValueError):
            xelo.open_dataset(SBE41, position=(91, 0))


def tidy_cell(value, field):
    if value is pandas.NA or (isinstance(value, float) and numpy.isnan(value)):
        return ""
    return f"{value:.{field.decimals}f}" if field.is_float else str(int(value))


class ReportsTest(unittest.TestCase):
    """The package against xelo-decode's own analysis reports."""

    @classmethod
    def setUpClass(cls):
        cls.folder = pathlib.Path(tempfile.mkdtemp())
        run = subprocess.run([support.DECODE_PROGRAM, "--format", "tidy,netcdf",
                              "--all-variants", "-o", str(cls.folder)] +
                             [str(p) for p in support.SAMPLES], capture_output=True, text=True)
        cls.refused = None
        if not list(cls.folder.glob("*.tidy.csv")):
            cls.refused = (f"this build's xelo-decode writes no tidy CSV or NetCDF report "
                           f"(status {run.returncode}: {(run.stderr or run.stdout).strip()[:200]})")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def setUp(self):
        if self.refused:
            self.skipTest(self.refused)

    def test_read_equals_the_tidy_csv(self):
        for path in support.SAMPLES:
            with self.subTest(sample=path.name):
                tidy = self.folder / (path.name[:-3] + "tidy.csv")
                text = pandas.read_csv(tidy, comment="#", dtype=str, keep_default_na=False)
                frame = xelo.read(path)
                header = [re.sub(r" \((.*)\)$", "", c) for c in text.columns]
                self.assertEqual(header, list(frame.columns))
                units = {re.sub(r" \((.*)\)$", "", c): re.search(r"\((.*)\)$", c).group(1)
                         for c in text.columns[4:] if not c.endswith("_qc")}
                self.assertEqual(units, frame.attrs["units"])
                self.assertEqual(text["time"].tolist(),
                                 frame["time"].dt.strftime("%Y-%m-%dT%H:%M:%SZ").tolist())
                self.assertEqual(text["phase"].tolist(), frame["phase"].astype(str).tolist())
                self.assertEqual(text["mode"].tolist(), frame["mode"].astype(str).tolist())
                variant = xelo.decode(path).catalogue
                for field in variant.fields:
                    for column, name in zip(field.columns, text.columns[4:][
                            list(frame.columns[4:]).index(field.columns[0]):]):
                        cells = [tidy_cell(v, field) for v in frame[column]]
                        self.assertEqual(text[name].tolist(), cells, column)

    def test_read_holds_the_numbers_of_the_tidy_csv(self):
        # pandas' own reading of the report: the reports' digits (38.17, not
        # 38.16999816894531), with no rounding left to the user.
        for path in support.SAMPLES:
            with self.subTest(sample=path.name):
                tidy = self.folder / (path.name[:-3] + "tidy.csv")
                text = pandas.read_csv(tidy, comment="#")
                text.columns = [re.sub(r" \((.*)\)$", "", c) for c in text.columns]
                frame = xelo.read(path)
                floats = [c for c in frame.columns if frame[c].dtype == numpy.float64]
                self.assertTrue(floats)
                for column in floats:
                    numpy.testing.assert_array_equal(frame[column].to_numpy(),
                                                     text[column].to_numpy(numpy.float64), column)

    def test_stand_in_values_are_missing_in_every_analysis_view(self):
        # UVP6 LPM profile RW and DW records carry no head value; the classic
        # report prints the decoder's 0 (the classic test above holds it),
        # the tidy CSV, NetCDF and the package leave it missing.
        path = support.SOURCE / "samples" / "F1234_042_uvp6_lpm.hex"
        variant = xelo.decode(path).catalogue
        rw = 1
        left_out = [f for i, f in enumerate(variant.fields)
                    if i in variant.classic_profile_line[rw] and i not in variant.profile_line[rw]]
        self.assertEqual(len(left_out), 1)
        column = left_out[0].name
        cat = xelo.catalogue()
        profile = [w for w, p in zip(cat.phases, cat.profile_phases) if p]
        frame = xelo.read(path)
        stand_in = (frame["phase"].isin(profile) & frame["mode"].isin(["RW", "DW"])).to_numpy()
        self.assertTrue(stand_in.any() and not stand_in.all())
        self.assertTrue((frame["mode"][stand_in] == "DW").any())
        tidy = pandas.read_csv(self.folder / "F1234_042_uvp6_lpm.tidy.csv", comment="#")
        tidy.columns = [re.sub(r" \((.*)\)$", "", c) for c in tidy.columns]
        with xarray.open_dataset(self.folder / "F1234_042_uvp6_lpm.nc") as written:
            views = {"read": frame[column].isna().to_numpy(),
                     "tidy CSV": tidy[column].isna().to_numpy(),
                     "NetCDF": written[column].isnull().to_numpy(),
                     "open_dataset": xelo.open_dataset(path)[column].isnull().to_numpy()}
        for view, missing in views.items():
            numpy.testing.assert_array_equal(missing, stand_in, view)
        # The classic report still prints 0 there.
        classic = support.SOURCE / "samples" / "F1234_042_uvp6_lpm.csv"
        lines = [s for s in classic.read_text().splitlines() if s[:1].isdigit()]
        self.assertEqual(len(lines), len(frame))
        heads = numpy.array([s.split(",")[1] for s in lines])
        self.assertTrue((heads[stand_in] == "0").all())
        self.assertTrue((heads[~stand_in] != "0").any())

    def test_open_dataset_equals_the_netcdf_report(self):
        # Title, source, history and the date of creation name the program
        # that wrote the file and when.
        own = ("title", "source", "history", "date_created")
        for path in support.SAMPLES:
            with self.subTest(sample=path.name):
                report = self.folder / (path.name[:-3] + "nc")
                with xarray.open_dataset(report) as written:
                    ours = xelo.open_dataset(path)
                    for name in own:
                        self.assertIn(name, written.attrs)
                        written.attrs[name] = ours.attrs[name]
                    xarray.testing.assert_identical(ours, written)
                    self.assertSameEncoding(ours, written)

    def assertSameEncoding(self, ours, written):
        """What assert_identical does not see: the order of the attributes and
        the type on disk (a widened integer decodes as the same floats)."""
        self.assertEqual(list(ours.attrs), list(written.attrs))
        for name, variable in written.variables.items():
            self.assertEqual(list(ours[name].attrs), list(variable.attrs), name)
            self.assertEqual(ours[name].encoding.get("dtype"), variable.encoding["dtype"], name)
            self.assertEqual(ours[name].encoding.get("_FillValue"),
                             variable.encoding.get("_FillValue"), name)

    def test_open_dataset_with_a_position_equals_the_netcdf_report(self):
        folder = pathlib.Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, folder)
        for path in (SBE41, support.SOURCE / "samples" / "F1234_042_suna.hex"):
            with self.subTest(sample=path.name):
                run = subprocess.run([support.DECODE_PROGRAM, "--format", "netcdf",
                                      "--position", "-45.5,12.25", "-o", str(folder), str(path)],
                                     capture_output=True, text=True)
                self.assertEqual(run.returncode, 0, run.stderr)
                with xarray.open_dataset(folder / (path.name[:-3] + "nc")) as written:
                    ours = xelo.open_dataset(path, position=(-45.5, 12.25))
                    for name in ("title", "source", "history", "date_created"):
                        written.attrs[name] = ours.attrs[name]
                    xarray.testing.assert_identical(ours, written)
                    self.assertSameEncoding(ours, written)
                    self.assertIn("the user gave", ours.attrs["comment"])

    def test_data_cut_inside_a_record_are_said_in_the_comment_as_in_the_report(self):
        folder = pathlib.Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, folder)
        for sample in (SBE41, support.SOURCE / "samples" / "F1234_042_do.hex",
                       support.SOURCE / "samples" / "F1234_044_ocr.hex"):
            whole = sample.read_bytes()
            end = len(whole.rstrip(b"\x1a"))  # before the filler
            for length in (end - 1, end - 4):
                with self.subTest(sample=sample.name, length=length):
                    path = folder / sample.name
                    path.write_bytes(whole[:length])
                    run = subprocess.run([support.DECODE_PROGRAM, "--format", "netcdf",
                                          "--all-variants", "-o", str(folder), str(path)],
                                         capture_output=True, text=True)
                    self.assertEqual(run.returncode, 0, run.stderr)
                    with xarray.open_dataset(folder / (path.name[:-3] + "nc")) as written:
                        ours = xelo.open_dataset(path)
                        for name in ("title", "source", "history", "date_created"):
                            written.attrs[name] = ours.attrs[name]
                        self.assertIn("\nWarning: the data end inside a record of the ",
                                      written.attrs["comment"])
                        xarray.testing.assert_identical(ours, written)
                        self.assertSameEncoding(ours, written)


class PackageTest(unittest.TestCase):
    def test_no_module_imports_one_that_imports_it_back(self):
        """The modules' imports of one another, at the top or inside a
        function, form no cycle (the readers, the float functions and the
        plots each build on the ones below)."""
        import ast
        folder = support.SOURCE / "python" / "xelo"
        imports = {}
        for path in folder.glob("*.py"):
            names = set()
            for node in ast.walk(ast.parse(path.read_text())):
                if isinstance(node, ast.ImportFrom) and node.level == 1:
                    names |= {node.module} if node.module else {a.name for a in node.names}
            imports[path.stem] = {n for n in names if (folder / (n + ".py")).exists()}
        self.assertIn("_decode", imports["_floats"])  # what the walk below relies on

        def reaches(start, goal, seen):
            for n in imports.get(start, ()):
                if n == goal or (n not in seen and (seen.add(n) or reaches(n, goal, seen))):
                    return True
            return False

        for module in imports:
            if module == "__init__":
                continue
            with self.subTest(module=module):
                self.assertFalse(reaches(module, module, set()), module)


if __name__ == "__main__":
    unittest.main()
