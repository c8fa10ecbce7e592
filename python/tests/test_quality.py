"""Quality flags and seawater properties in Python: xelo.read(qc="good",
derive=True) and xelo.open_dataset(derive=True) on the damaged CTD sample,
against what the sample's generator damaged and against xelo-decode's own
tidy and NetCDF reports. Both compute with the science library's code
(app/quality, app/seawater): the flags and derived values must agree bit for
bit, and the derived values with gsw (the TEOS-10 reference in Python) to
within the precision of the fits."""
import shutil
import struct
import subprocess
import sys
import tempfile
import pathlib
import unittest

import numpy
import pandas
import xarray

import support
import xelo

sys.path.insert(0, str(support.SOURCE / "tools"))
import samples.sbe41_damaged as damaged  # noqa: E402

DAMAGED = support.SOURCE / "samples" / damaged.NAME
SOUND = support.SOURCE / "samples" / "F1234_042_sbe41.hex"
POSITION = (-45.5, 12.25)


class QualityTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = pathlib.Path(tempfile.mkdtemp())
        for path in (DAMAGED, SOUND):
            subprocess.run([support.DECODE_PROGRAM, "--quiet", "--format", "tidy,netcdf",
                            "--derive", "--position", "{},{}".format(*POSITION),
                            "-o", str(cls.folder), str(path)], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def test_data_cut_inside_a_record_say_so_as_the_program_does(self):
        whole = SOUND.read_bytes()
        end = len(whole.rstrip(b"\x1a"))  # before the filler
        for length, cut in ((len(whole), None), (end, None), (end - 1, "surface"),
                            (end - 4, "surface")):
            with self.subTest(length=length):
                path = self.folder / "cut_sbe41.hex"
                path.write_bytes(whole[:length])
                decoded = xelo.decode(path)
                self.assertEqual(decoded.cut_record, cut)
                frame = xelo.read(path)
                run = subprocess.run([support.DECODE_PROGRAM, "--format", "tidy", "-o",
                                      str(self.folder), str(path)], check=True,
                                     capture_output=True, text=True)
                said = [line[len("QC: "):] for line in run.stdout.splitlines()
                        if line.startswith("QC: ")]
                self.assertEqual(said, [frame.attrs["warning"]] if cut else [])
                self.assertEqual("warning" in frame.attrs, cut is not None)
                if cut:
                    self.assertIn(cut, frame.attrs["warning"])
                # The same rows as the program's tidy report.
                tidy = pandas.read_csv(self.folder / "cut_sbe41.tidy.csv", comment="#")
                self.assertEqual(len(frame), len(tidy))

    def test_exactly_the_damaged_samples_are_bad(self):
        frame = xelo.read(DAMAGED, position=POSITION)
        ascent = numpy.flatnonzero(frame["phase"] == "ascent")
        for variable in ("time", "position", "pressure", "temperature", "salinity"):
            want = numpy.ones(len(frame), dtype=int)
            for index, spoiled in damaged.DAMAGED.items():
                if variable in spoiled:
                    want[ascent[index]] = 4
            numpy.testing.assert_array_equal(frame[variable + "_qc"].to_numpy(), want,
                                             err_msg=variable)
        sound = xelo.read(SOUND, position=POSITION)
        for column in [c for c in sound.columns if c.endswith("_qc")]:
            self.assertEqual(set(sound[column]), {1}, column)

    def test_qc_good_drops_the_bad_samples(self):
        every = xelo.read(DAMAGED)
        good = xelo.read(DAMAGED, qc="good")
        self.assertEqual(len(every) - len(good), len(damaged.DAMAGED))
        for column in [c for c in good.columns if c.endswith("_qc")]:
            self.assertTrue(good[column].isin([0, 1, 2, 9]).all(), column)
        ascent = numpy.flatnonzero(every["phase"] == "ascent")
        dropped = every[~every["time"].isin(good["time"])].index
        self.assertEqual(sorted(dropped), sorted(ascent[i] for i in damaged.DAMAGED))
        self.assertEqual(len(xelo.read(SOUND, qc="good")), len(xelo.read(SOUND)))
        with self.assertRaises(ValueError):
            xelo.read(DAMAGED, qc="bad")

    def test_read_has_the_flags_of_the_tidy_report(self):
        for path in (DAMAGED, SOUND):
            with self.subTest(sample=path.name):
                text = pandas.read_csv(self.folder / (path.name[:-3] + "tidy.csv"), comment="#")
                frame = xelo.read(path, position=POSITION, derive=True)
                names = [c.split(" (")[0] for c in text.columns]
                self.assertEqual(names, list(frame.columns))
                for name, column in zip(names, text.columns):
                    if name.endswith("_qc"):
                        numpy.testing.assert_array_equal(frame[name], text[column], name)

    def test_derived_values_carry_the_worst_flag_of_their_inputs(self):
        inputs = {"reference_salinity": ["salinity"],
                  "conservative_temperature": ["pressure", "temperature", "salinity"],
                  "potential_temperature": ["pressure", "temperature", "salinity"],
                  "sigma0": ["pressure", "temperature", "salinity"],
                  "depth": ["pressure", "position"]}
        text = pandas.read_csv(self.folder / (DAMAGED.name[:-3] + "tidy.csv"), comment="#")
        text.columns = [c.split(" (")[0] for c in text.columns]
        frame = xelo.read(DAMAGED, position=POSITION, derive=True)
        with xarray.open_dataset(self.folder / (DAMAGED.name[:-3] + "nc")) as written:
            for name, sources in inputs.items():
                want = numpy.max([text[s + "_qc"].to_numpy() for s in sources], axis=0)
                want[text[name].isna().to_numpy()] = 9
                # The damaged sample spoils each derived value it feeds.
                self.assertIn(4, want, name)
                for got in (text[name + "_qc"], frame[name + "_qc"], written[name + "_qc"]):
                    numpy.testing.assert_array_equal(numpy.asarray(got), want, name)
                self.assertEqual(written[name].attrs["ancillary_variables"], name + "_qc")
                self.assertEqual(written[name + "_qc"].attrs["flag_meanings"],
                                 "no_qc good probably_good probably_bad bad missing")
        # The salinity of all ones gives a sigma0, flagged bad.
        salty = text["salinity"] == 65.535
        self.assertTrue(salty.any())
        self.assertTrue((text.loc[salty, "sigma0_qc"] == 4).all())
        self.assertTrue(text.loc[salty, "sigma0"].notna().all())

    def test_derived_variables_are_described_as_the_measured_ones(self):
        with xarray.open_dataset(self.folder / (SOUND.name[:-3] + "nc")) as written:
            for name in ("reference_salinity", "conservative_temperature",
                         "potential_temperature", "sigma0", "depth"):
                self.assertEqual(written[name].attrs["coverage_content_type"],
                                 "physicalMeasurement", name)
                self.assertEqual(written[name + "_qc"].attrs["coverage_content_type"],
                                 "qualityInformation", name)
            for name in ("conservative_temperature", "potential_temperature", "temperature"):
                self.assertEqual(written[name].attrs["units_metadata"], "temperature: on_scale")
            self.assertEqual(written.attrs["geospatial_bounds_vertical_crs"], "EPSG:5831")
            times = numpy.unique(written["time"].values.astype("datetime64[s]").astype(int))
            self.assertEqual(written.attrs["time_coverage_resolution"],
                             f"PT{numpy.diff(times).min()}S")

    def test_the_oxygen_sensors_temperature_has_its_standard_name(self):
        path = support.SOURCE / "samples" / "F1234_042_do.hex"
        subprocess.run([support.DECODE_PROGRAM, "--quiet", "--format", "netcdf", "-o",
                        str(self.folder), str(path)], check=True)
        with xarray.open_dataset(self.folder / "F1234_042_do.nc") as written:
            self.assertEqual(written["temperature"].attrs["standard_name"],
                             "temperature_of_sensor_for_oxygen_in_sea_water")
            # CF has no name for a reading as the sensor sent it.
            for name in ("reading1", "reading2"):
                self.assertNotIn("standard_name", written[name].attrs)
            # Not the sea water's temperature: quality control leaves it alone.
            self.assertNotIn("temperature_qc", written)

    def test_open_dataset_equals_the_netcdf_report(self):
        for path in (DAMAGED, SOUND):
            with self.subTest(sample=path.name):
                with xarray.open_dataset(self.folder / (path.name[:-3] + "nc")) as written:
                    ours = xelo.open_dataset(path, position=POSITION, derive=True)
                    for name in ("title", "source", "history", "date_created"):
                        written.attrs[name] = ours.attrs[name]
                    derived = [d[0] for d in xelo._quality.DERIVED]
                    self.assertEqual(sorted(derived), sorted(set(derived) & set(written)))
                    # One implementation: the seawater properties and the
                    # flags are the program's, bit for bit.
                    xarray.testing.assert_identical(ours, written)
                    self.assertEqual(written["temperature"].attrs["ancillary_variables"],
                                     "temperature_sd median_temperature temperature_qc")

    def test_derive_needs_a_ctd_and_depth_a_position(self):
        frame = xelo.read(SOUND, derive=True)
        self.assertIn("sigma0", frame.columns)
        self.assertNotIn("depth", frame.columns)
        self.assertNotIn("position_qc", frame.columns)
        other = xelo.read(support.SOURCE / "samples" / "F1234_042_do.hex", derive=True)
        self.assertNotIn("sigma0", other.columns)
        self.assertIn("pressure_qc", other.columns)
        self.assertNotIn("temperature_qc", other.columns)

    def test_the_plot_marks_the_flagged_samples(self):
        figure = xelo.plot(DAMAGED)
        marked = {}
        for ax in figure.axes:
            for line in ax.get_lines():
                if line.get_marker() == "x":
                    # Panels by their value axis: the profile panels share a title.
                    key = ax.get_xlabel()
                    marked[key] = marked.get(key, 0) + len(line.get_xdata())
        temperature = sum(1 for s in damaged.DAMAGED.values() if "temperature" in s or
                          "pressure" in s)
        salinity = sum(1 for s in damaged.DAMAGED.values() if "salinity" in s or "pressure" in s)
        self.assertEqual(marked.get("sea water temperature (°C)"), temperature)
        self.assertEqual(marked.get("practical salinity (PSS-78)"), salinity)
        self.assertEqual(marked.get("time (UTC)"), 1)  # the cycle's panel: the pressure
        sound = xelo.plot(SOUND)
        self.assertFalse(any(line.get_marker() == "x" for ax in sound.axes
                             for line in ax.get_lines()))


def _netcdf_of_program(folder, paths):
    """The program's NetCDF reports of `paths` (derived, with POSITION)."""
    subprocess.run([support.DECODE_PROGRAM, "--quiet", "--all-variants", "--format", "netcdf",
                    "--derive", "--position", "{},{}".format(*POSITION), "-o", str(folder)]
                   + [str(p) for p in paths], check=True)
    return {p: folder / (p.name[:-3] + "nc") for p in paths}


class OneImplementationTest(unittest.TestCase):
    """xelo.open_dataset and the program's NetCDF report hold the same flags
    and derived values, bit for bit, on every bundled sample and on noisy
    random profiles of a few thousand samples; the derived values equal
    gsw's to within the precision of the fits."""

    def assert_same_as_program(self, paths):
        folder = pathlib.Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, folder)
        compared = 0
        for path, report in _netcdf_of_program(folder, paths).items():
            if not report.exists():
                continue  # a sample the program writes no dataset of
            with self.subTest(sample=path.name):
                ours = xelo.open_dataset(path, position=POSITION, derive=True)
                with xarray.open_dataset(report) as written:
                    names = [n for n in written.variables
                             if n.endswith("_qc") or n in {d[0] for d in xelo._quality.DERIVED}]
                    self.assertTrue(names)
                    for name in names:
                        got, want = ours[name].values, written[name].values
                        self.assertEqual(got.dtype, want.dtype, name)
                        if got.dtype.kind == "f":
                            same = (got.view(numpy.uint64) == want.view(numpy.uint64)) | (
                                numpy.isnan(got) & numpy.isnan(want))
                            self.assertTrue(same.all(), f"{name}: {numpy.flatnonzero(~same)[:5]}")
                        else:
                            numpy.testing.assert_array_equal(got, want, name)
                compared += 1
        return compared

    def test_every_sample(self):
        paths = sorted((support.SOURCE / "samples").glob("*.hex")) + sorted(
            (support.SOURCE / "samples" / "float").glob("*.hex"))
        self.assertGreater(self.assert_same_as_program(paths), 20)

    def test_noisy_profiles(self):
        rng = numpy.random.default_rng(35)
        folder = pathlib.Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, folder)
        paths = []
        for k in range(4):
            sections = []
            for phase in (b"[DESCENT]", b"[DEEP_PROFILE]", b"[ASCENT]"):
                n = 300
                pressure = numpy.cumsum(rng.uniform(0.5, 8.0, n))
                back = rng.random(n) < 0.05
                pressure[back] -= rng.uniform(1, 30, back.sum())
                temperature = 20 - pressure / 150 + rng.normal(0, 0.05, n)
                salinity = 34.5 + pressure / 2000 + rng.normal(0, 0.01, n)
                spikes = rng.random(n) < 0.04
                temperature[spikes] += rng.choice([-12.0, -3.0, 3.0, 12.0], spikes.sum())
                salty = rng.random(n) < 0.04
                salinity[salty] += rng.choice([-6.0, -1.0, 1.0, 6.0, 30.0], salty.sum())
                records = [(round(float(p), 1), round(float(t), 3), round(float(s), 3), b"")
                           for p, t, s in zip(numpy.clip(pressure, 0, 6000),
                                              numpy.clip(temperature, -4.9, 60),
                                              numpy.clip(salinity, 0, 60))]
                sections.append((phase, b"(AM)", records))
            path = folder / f"F0001_{k + 1:03d}_sbe41.hex"
            path.write_bytes(support.sbe41_plain(*sections))
            paths.append(path)
        self.assertEqual(self.assert_same_as_program(paths), len(paths))
        flags = xelo.read(paths[0])
        for column in ("pressure_qc", "temperature_qc", "salinity_qc"):
            self.assertGreater((flags[column] == 4).sum(), 5, column)

    def test_derived_values_equal_gsw(self):
        import gsw
        # The measured and derived values unrounded, as the dataset holds them.
        ours = xelo.open_dataset(SOUND, position=POSITION, derive=True)
        sp, t, p = (ours[v].values.astype(numpy.float64)
                    for v in ("salinity", "temperature", "pressure"))
        sr = gsw.SR_from_SP(sp)
        ct = gsw.CT_from_t(sr, t, p)
        oracle = {"reference_salinity": sr, "conservative_temperature": ct,
                  "potential_temperature": gsw.pt0_from_t(sr, t, p),
                  "sigma0": gsw.sigma0(sr, ct), "depth": -gsw.z_from_p(p, POSITION[0])}
        for name, want in oracle.items():
            numpy.testing.assert_allclose(ours[name].values, want, rtol=0, atol=1e-9,
                                          err_msg=name)
        got_sr, got_ct = xelo._quality.reference_state(sp, t, p)
        numpy.testing.assert_allclose(got_sr, sr, rtol=0, atol=1e-12)
        numpy.testing.assert_allclose(got_ct, ct, rtol=0, atol=1e-9)
        numpy.testing.assert_allclose(xelo._quality.sigma0(sr, ct), gsw.sigma0(sr, ct), rtol=0,
                                      atol=1e-9)


class ScienceLibraryTest(unittest.TestCase):
    def test_found_beside_the_decoding_library(self):
        science = xelo._quality.science()
        decoding = xelo._library.load()
        self.assertEqual(pathlib.Path(science.path).parent, pathlib.Path(decoding.path).parent)

    def test_a_named_file_that_is_missing_is_an_error(self):
        import os
        saved = os.environ.get("XELO_SCIENCE_LIBRARY")
        os.environ["XELO_SCIENCE_LIBRARY"] = "/nonexistent/libxelo_science.so"
        try:
            with self.assertRaisesRegex(OSError, "not found"):
                xelo._quality.science()
        finally:
            if saved is None:
                del os.environ["XELO_SCIENCE_LIBRARY"]
            else:
                os.environ["XELO_SCIENCE_LIBRARY"] = saved


class DensityInversionTest(unittest.TestCase):
    """One ascent sample of the sample float's first cycle made denser or
    lighter than its neighbours allow: the density test flags that sample,
    in temperature and salinity, and no other, in xelo.read and in the
    program's tidy report alike."""

    SAMPLE = support.SOURCE / "samples" / "float" / "F5678_001_sbe41.hex"

    @staticmethod
    def locate(data, pressure, temperature, salinity):
        """The offset of the record whose raw pressure, temperature and
        salinity (FormatCode 2: three little-endian 16-bit counts) give
        these values."""
        raw = struct.pack("<HHH", round((pressure + 100) * 10), round((temperature + 5) * 1000),
                          round(salinity * 1000))
        at = data.find(raw)
        assert at >= 0 and data.find(raw, at + 1) < 0, (pressure, raw)
        return at

    def test_the_sample_that_caused_the_inversion_is_the_only_one_flagged(self):
        folder = pathlib.Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, folder)
        original = self.SAMPLE.read_bytes()
        sound = xelo.read(self.SAMPLE)
        ascent = sound[sound["phase"] == "ascent"]
        self.assertTrue((sound["temperature_qc"] == 1).all())
        # The salinity of 656 dbar with its low byte's top bit flipped is
        # the issue's own case (byte 1716 of the file).
        self.assertEqual(self.locate(original, 656.0, float(ascent["temperature"][
            ascent["pressure"].sub(656.0).abs().idxmin()]), 34.938) + 4, 1716)
        # (pressure, salinity step, temperature step), in thousandths: each
        # step is below the spike test's limit at that pressure and above
        # what the density gradient there absorbs.
        for pressure, salinity, temperature in ((40, 400, 2000), (160, 400, 2000),
                                                (400, 128, 1000), (656, 128, 1000),
                                                (800, 128, 1000), (960, 128, 1000)):
            row = ascent["pressure"].sub(pressure).abs().idxmin()
            sample = ascent.loc[row]
            at = self.locate(original, float(sample["pressure"]), float(sample["temperature"]),
                             float(sample["salinity"]))
            changes = (("salinity up", 4, salinity), ("salinity down", 4, -salinity),
                       ("temperature up", 2, temperature),
                       ("temperature down", 2, -temperature))
            for name, offset, step in changes:
                with self.subTest(pressure=float(sample["pressure"]), change=name):
                    data = bytearray(original)
                    count = struct.unpack_from("<H", data, at + offset)[0] + step
                    struct.pack_into("<H", data, at + offset, count)
                    path = folder / "F5678_001_sbe41.hex"
                    path.write_bytes(bytes(data))
                    frame = xelo.read(path)
                    subprocess.run([support.DECODE_PROGRAM, "--quiet", "--format", "tidy",
                                    "-o", str(folder), str(path)], check=True)
                    tidy = pandas.read_csv(folder / "F5678_001_sbe41.tidy.csv", comment="#")
                    tidy.columns = [c.split(" (")[0] for c in tidy.columns]
                    for flags in (frame, tidy):
                        for variable in ("temperature", "salinity"):
                            bad = numpy.flatnonzero(flags[variable + "_qc"].to_numpy() == 4)
                            self.assertEqual(bad.tolist(), [row], variable)
                        self.assertTrue((flags["pressure_qc"] == 1).all())


if __name__ == "__main__":
    unittest.main()
