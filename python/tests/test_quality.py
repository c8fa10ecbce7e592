"""Quality flags and seawater properties in Python: xelo.read(qc="good",
derive=True) and xelo.open_dataset(derive=True) on the damaged CTD sample,
against what the sample's generator damaged and against xelo-decode's own
tidy and NetCDF reports (an implementation of its own, in C++)."""
import shutil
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

    def test_open_dataset_equals_the_netcdf_report(self):
        for path in (DAMAGED, SOUND):
            with self.subTest(sample=path.name):
                with xarray.open_dataset(self.folder / (path.name[:-3] + "nc")) as written:
                    ours = xelo.open_dataset(path, position=POSITION, derive=True)
                    for name in ("title", "source", "history", "date_created"):
                        written.attrs[name] = ours.attrs[name]
                    derived = [d[0] for d in xelo._quality.DERIVED]
                    self.assertEqual(sorted(derived), sorted(set(derived) & set(written)))
                    # The seawater properties: gsw here, the program's own
                    # TEOS-10 there; the flags and the rest are identical.
                    xarray.testing.assert_allclose(ours[derived], written[derived], rtol=0,
                                                   atol=1e-9)
                    xarray.testing.assert_identical(ours.drop_vars(derived),
                                                    written.drop_vars(derived))
                    for name in derived:
                        self.assertEqual(ours[name].attrs, written[name].attrs)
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


if __name__ == "__main__":
    unittest.main()
