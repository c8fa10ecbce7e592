"""xelo-decode --format archive, run as a user runs it, its files judged by
the independent checker (archive_checker.py) and read back with real
readers:

- every file written for samples/float/ and for every sample cycle with a
  CTD is accepted by the checker with no error, and shares its variables'
  types, dimensions and attributes with the community's real files;
- its PRES, TEMP, PSAL and flags are the tidy report's ascent (or descent)
  samples, surface first, flag for flag; JULD is the profile's last sample;
- the positions file fills the position of its cycles, and a cycle without a
  row gets fill values and POSITION_QC 9;
- ncdump | ncgen gives the same file back, and xarray opens it;
- a cycle without a CTD file writes nothing and says why;
- usage errors (a table) name every bad key or line, and write nothing.

    check_archive_files.py XELO_DECODE LIBRARY SAMPLES_DIR
"""
import io
import json
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

import netCDF4
import numpy
import pandas
import xarray

import archive_checker as checker

HERE = pathlib.Path(__file__).resolve().parent
METADATA = HERE / "float" / "FLOAT.json"
POSITIONS = HERE / "float" / "POSITIONS.csv"
DECODE = LIBRARY = SAMPLES = None


def run(*args, expect=0):
    done = subprocess.run([str(DECODE), "--library", str(LIBRARY), *map(str, args)],
                          capture_output=True, text=True, timeout=300)
    if done.returncode != expect:
        raise AssertionError(f"exit {done.returncode}, not {expect}: {args}\n{done.stdout}\n"
                             f"{done.stderr}")
    return done


def chars(var):
    return netCDF4.chartostring(var[:]) if var.ndim > 1 else "".join(
        c.decode() for c in numpy.asarray(var[:]).reshape(-1))


class Archive(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = pathlib.Path(tempfile.mkdtemp())
        cls.floatDir = cls.folder / "float"
        cls.floatDir.mkdir()
        cls.floatRun = run("--format", "archive", "--float-metadata", METADATA, "--positions",
                           POSITIONS, "-o", cls.floatDir, SAMPLES / "float")
        cls.samplesDir = cls.folder / "samples"
        cls.samplesDir.mkdir()
        metadata = json.loads(METADATA.read_text())
        metadata["FLOAT_SERIAL_NO"] = "F1234"
        # What the sample sensors' fields measure, which our format does not
        # say: the metadata names their R03 parameters.
        metadata["parameters"] = {
            "eco.channel": "FLUORESCENCE_CHLA",
            "eco.channel_1": "FLUORESCENCE_CHLA",
            "eco.channel_2": "BETA_BACKSCATTERING700",
            "eco.channel_3": "FLUORESCENCE_CDOM",
            "ocr.channel_1": "RAW_DOWNWELLING_IRRADIANCE380",
            "ocr.channel_2": "RAW_DOWNWELLING_IRRADIANCE412",
            "ocr.channel_3": "RAW_DOWNWELLING_IRRADIANCE490",
            "ocr.channel_4": "RAW_DOWNWELLING_PAR",
            "sbeph.reading": "VRS_PH",
            "crover.reading": "TRANSMITTANCE_PARTICLE_BEAM_ATTENUATION660",
            "suna.spectrum": "UV_INTENSITY_NITRATE",
        }
        cls.samplesMetadata = cls.folder / "F1234.json"
        cls.samplesMetadata.write_text(json.dumps(metadata))
        # Cycles without a CTD file are refused: exit 1.
        cls.samplesRun = run("--format", "archive", "--float-metadata", cls.samplesMetadata,
                             "-o", cls.samplesDir, SAMPLES, expect=1)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def written(self):
        return sorted(self.floatDir.glob("*.nc")) + sorted(self.samplesDir.glob("*.nc"))

    def test_files_named_per_cycle_and_direction(self):
        names = sorted(p.name for p in self.floatDir.glob("*.nc"))
        expected = sorted(f"{b}R6990999_{c:03d}{d}.nc" for c in range(1, 11) for d in ("", "D")
                          for b in ("", "B"))
        self.assertEqual(names, expected)
        for name in names:
            self.assertIn(f"Report: {self.floatDir / name}\n", self.floatRun.stdout)
        self.assertEqual(sorted(p.name for p in self.samplesDir.glob("*.nc")),
                         ["BR6990999_042.nc", "BR6990999_042D.nc", "BR6990999_043.nc",
                          "BR6990999_043D.nc", "R6990999_042.nc", "R6990999_042D.nc",
                          "R6990999_043.nc", "R6990999_043D.nc", "R6990999_050.nc",
                          "R6990999_050D.nc"])

    def test_the_checker_accepts_every_file(self):
        files = self.written()
        self.assertTrue(files)
        for path in files:
            with self.subTest(path.name):
                self.assertEqual(checker.check_file(path), [])
                self.assertEqual(checker.compare_with_examples(path), [])

    def test_values_and_flags_are_the_tidy_reports(self):
        tidy = self.folder / "tidy"
        tidy.mkdir()
        for cycle in (1, 7):
            source = SAMPLES / "float" / f"F5678_{cycle:03d}_sbe41.hex"
            run("--format", "tidy", "-o", tidy, source)
            table = pandas.read_csv(tidy / f"F5678_{cycle:03d}_sbe41.tidy.csv", comment="#")
            for phase, suffix in (("ascent", ""), ("descent", "D")):
                with self.subTest(cycle=cycle, phase=phase):
                    rows = table[table.phase == phase]
                    if phase == "ascent":
                        rows = rows.iloc[::-1]  # surface first, as the format orders levels
                    with netCDF4.Dataset(self.floatDir / f"R6990999_{cycle:03d}{suffix}.nc") as nc:
                        nc.set_auto_mask(False)
                        self.assertEqual(len(nc.dimensions["N_LEVELS"]), len(rows))
                        for param, column in (("PRES", "pressure (dbar)"),
                                              ("TEMP", "temperature (degree_Celsius)"),
                                              ("PSAL", "salinity (1)")):
                            values = nc[param][0, :]
                            expected = rows[column].to_numpy(dtype="f8")
                            # The tidy report prints the sensor's decimals of
                            # the same float32 values.
                            numpy.testing.assert_allclose(values, expected, atol=6e-4)
                            flags = "".join(c.decode() for c in nc[param + "_QC"][0, :])
                            qc = column.split(" ")[0] + "_qc"
                            self.assertEqual(flags, "".join(str(int(f)) for f in rows[qc]))
                            self.assertTrue(numpy.all(nc[param + "_ADJUSTED"][0, :] == 99999.0))
                        last = pandas.Timestamp(rows.time.iloc[0 if phase == "ascent" else -1])
                        juld = pandas.Timestamp("1950-01-01", tz="UTC") + pandas.Timedelta(
                            days=float(nc["JULD"][0]))
                        self.assertLess(abs((juld - last).total_seconds()), 0.01)

    def test_b_file_profiles(self):
        # Profile 1 is the CTD's; the other sensors' profiles follow with
        # their own pressure levels, in the core file and the b-file alike.
        tidy = self.folder / "tidy-b"
        tidy.mkdir()
        run("--format", "tidy", "-o", tidy, SAMPLES / "float" / "F5678_003_eco.hex")
        table = pandas.read_csv(tidy / "F5678_003_eco.tidy.csv", comment="#")
        rows = table[table.phase == "ascent"].iloc[::-1]
        with netCDF4.Dataset(self.floatDir / "BR6990999_003.nc") as b, \
                netCDF4.Dataset(self.floatDir / "R6990999_003.nc") as core:
            b.set_auto_mask(False)
            core.set_auto_mask(False)
            self.assertEqual(len(b.dimensions["N_PROF"]), 3)
            self.assertEqual(len(core.dimensions["N_PROF"]), 3)
            stations = [[s.strip() for s in p] for p in netCDF4.chartostring(
                b["STATION_PARAMETERS"][:])]
            self.assertEqual(stations[0][:1], ["PRES"])
            self.assertEqual(sorted(s for s in stations[1] + stations[2] if s),
                             ["CHLA", "FLUORESCENCE_CHLA", "PRES", "PRES", "TEMP_DOXY"])
            k = [i for i, s in enumerate(stations) if "FLUORESCENCE_CHLA" in s][0]
            n = len(rows)
            numpy.testing.assert_allclose(b["FLUORESCENCE_CHLA"][k, :n],
                                          rows["channel (1)"].to_numpy(dtype="f8"))
            numpy.testing.assert_allclose(b["PRES"][k, :n], core["PRES"][k, :n])
            numpy.testing.assert_allclose(core["PRES"][k, :n],
                                          rows["pressure (dbar)"].to_numpy(dtype="f8"), atol=6e-3)
            self.assertTrue(numpy.all(core["TEMP"][k, :] == 99999.0))
            flags = "".join(c.decode() for c in b["FLUORESCENCE_CHLA_QC"][k, :n])
            self.assertEqual(set(flags), {"0"})
            modes = netCDF4.chartostring(b["PARAMETER_DATA_MODE"][:])
            self.assertEqual(str(modes[k]).strip(), "R" * len([s for s in stations[k] if s]))
            schemes = netCDF4.chartostring(b["VERTICAL_SAMPLING_SCHEME"][:])
            self.assertTrue(schemes[0].startswith("Primary sampling"))
            self.assertTrue(schemes[k].startswith("Secondary sampling"))

    def test_chla_from_counts_with_its_range_test(self):
        # CHLA = (FLUORESCENCE_CHLA - DARK_CHLA) x SCALE_CHLA, flagged 4
        # outside -0.1 to 100 mg/m3 and 1 inside; a scale that puts the
        # bloom's counts beyond 100 shows both flags.
        for scale, folder in ((0.0073, self.floatDir), (4.0, None)):
            with self.subTest(scale=scale):
                if folder is None:
                    folder = self.folder / "chla"
                    folder.mkdir()
                    metadata = json.loads(METADATA.read_text())
                    metadata["SCALE_CHLA"] = scale
                    path = self.folder / "chla.json"
                    path.write_text(json.dumps(metadata))
                    run("--format", "archive", "--float-metadata", path, "-o", folder,
                        *sorted((SAMPLES / "float").glob("F5678_005_*.hex")))
                with netCDF4.Dataset(folder / "BR6990999_005.nc") as b:
                    b.set_auto_mask(False)
                    stations = [[x.strip() for x in p] for p in netCDF4.chartostring(
                        b["STATION_PARAMETERS"][:])]
                    k = [i for i, x in enumerate(stations) if "CHLA" in x][0]
                    counts = b["FLUORESCENCE_CHLA"][k, :].astype("f8")
                    present = counts != 99999.0
                    chla = b["CHLA"][k, :].astype("f8")
                    expected = ((counts - 46) * scale).astype("f4")
                    numpy.testing.assert_array_equal(chla[present], expected[present])
                    self.assertTrue(numpy.all(chla[~present] == 99999.0))
                    flags = numpy.array([c.decode() for c in b["CHLA_QC"][k, :]])
                    inside = (expected >= -0.1) & (expected <= 100)
                    self.assertTrue(numpy.all(flags[present & inside] == "1"))
                    self.assertTrue(numpy.all(flags[present & ~inside] == "4"))
                    self.assertEqual(scale == 4.0, bool((present & ~inside).any()))
                    self.assertTrue(numpy.all(b["CHLA_ADJUSTED"][k, :] == 99999.0))

    def test_positions(self):
        table = pandas.read_csv(POSITIONS)
        for cycle in range(1, 11):
            row = table[table.cycle == cycle]
            with netCDF4.Dataset(self.floatDir / f"R6990999_{cycle:03d}.nc") as nc:
                nc.set_auto_mask(False)
                qc = chars(nc["POSITION_QC"])
                if row.empty:
                    self.assertEqual(set(qc), {"9"})
                    self.assertEqual(float(nc["LATITUDE"][0]), 99999.0)
                    self.assertEqual(float(nc["JULD_LOCATION"][0]), 999999.0)
                else:
                    self.assertEqual(set(qc), {"1"})
                    self.assertEqual(float(nc["LATITUDE"][0]), row.latitude.iloc[0])
                    self.assertEqual(float(nc["LONGITUDE"][0]), row.longitude.iloc[0])
                    when = pandas.Timestamp(row.time.iloc[0])
                    juld = pandas.Timestamp("1950-01-01", tz="UTC") + pandas.Timedelta(
                        days=float(nc["JULD_LOCATION"][0]))
                    self.assertLess(abs((juld - when).total_seconds()), 0.01)
        self.assertTrue((table.cycle == 10).sum() == 0, "cycle 10 must lack a row")

    def test_cdl_round_trip_and_xarray(self):
        for path in self.written()[:4] + self.written()[-4:]:
            with self.subTest(path.name):
                cdl = subprocess.run(["ncdump", str(path)], check=True, capture_output=True,
                                     text=True).stdout
                again = self.folder / "again.nc"
                subprocess.run(["ncgen", "-o", str(again)], input=cdl, check=True, text=True)
                back = subprocess.run(["ncdump", str(again)], check=True, capture_output=True,
                                      text=True).stdout
                self.assertEqual(back.split("\n", 1)[1], cdl.split("\n", 1)[1])
                with xarray.open_dataset(path) as ds:
                    param = "PRES" if path.name.startswith("B") else "TEMP"
                    self.assertEqual(ds[param].dims, ("N_PROF", "N_LEVELS"))
                    self.assertTrue(numpy.isfinite(ds[param].values).any())

    def test_left_out_fields_and_refused_cycles(self):
        self.assertIn("Left out: sbe41.temperature_sd:", self.floatRun.stdout)
        self.assertIn("Left out: do.reading1: our format does not say what it measures",
                      self.floatRun.stdout)
        self.assertIn("Left out: suna.spectrum: UV_INTENSITY_NITRATE needs the N_VALUES "
                      "dimension, which is not written yet", self.samplesRun.stdout)
        self.assertIn("Left out: uvp6_lpm: the particle camera's fields have no parameter in "
                      "table R03", self.samplesRun.stdout)
        self.assertIn("F1234_044_eco.hex: Not written: cycle 44 has no CTD file",
                      self.samplesRun.stderr)
        self.assertFalse(list(self.samplesDir.glob("*044*")))

    def test_value_beyond_the_formats_range(self):
        # Cycle 50's ascent holds a salinity beyond R03's valid range (41),
        # flagged bad by the global range test: the file holds the fill value
        # with the bad flag, and the run says so.
        self.assertIn("Left out: cycle 50 ascent, sbe41: 1 value beyond the format's valid range, "
                      "written as the fill value\n", self.samplesRun.stdout)
        with netCDF4.Dataset(self.samplesDir / "R6990999_050.nc") as nc:
            nc.set_auto_mask(False)
            flags = "".join(c.decode() for c in nc["PSAL_QC"][0, :])
            filled = numpy.flatnonzero(nc["PSAL"][0, :] == 99999.0)
            self.assertEqual(len(filled), 1)
            self.assertEqual(flags[filled[0]], "4")
            self.assertEqual(chars(nc["PROFILE_PSAL_QC"]), "B")


USAGE = [
    ("missing keys named", {"drop": ["PI_NAME", "WMO_INST_TYPE"]},
     ["PI_NAME is missing", "WMO_INST_TYPE is missing"]),
    ("invalid values named", {"set": {"PLATFORM_NUMBER": "12345", "POSITIONING_SYSTEM": "LORAN",
                                      "DATA_CENTRE": "i1", "WMO_INST_TYPE": "84"}},
     ["PLATFORM_NUMBER '12345' is not a WMO float number", "POSITIONING_SYSTEM 'LORAN'",
      "DATA_CENTRE 'i1'", "WMO_INST_TYPE '84'"]),
    ("unknown key", {"set": {"PLATFORM_NUMBR": "6990999"}},
     ["PLATFORM_NUMBR is not a key of the float's metadata"]),
    ("scheme outside R16", {"set": {"VERTICAL_SAMPLING_SCHEME": {"sbe41": "Whatever"}}},
     ["VERTICAL_SAMPLING_SCHEME.sbe41 'Whatever' does not start with a label of table R16"]),
    ("parameter outside R03", {"set": {"parameters": {"ocr.channel_1": "DOWN_IRRADIANCE999"}}},
     ["parameters.ocr.channel_1 is not a current parameter name of table R03"]),
    ("too long", {"set": {"PROJECT_NAME": "x" * 65}},
     ["PROJECT_NAME is longer than 64 characters"]),
    ("one CHLA coefficient", {"drop": ["SCALE_CHLA"]},
     ["SCALE_CHLA is missing: CHLA needs both DARK_CHLA and SCALE_CHLA"]),
]

POSITION_ERRORS = [
    ("bad header", "cycle,lat,lon\n1,2,3\n", "line 1 is not the header"),
    ("bad time", "cycle,time,latitude,longitude\n1,yesterday,10,20\n", "line 2: time 'yesterday'"),
    ("bad latitude", "cycle,time,latitude,longitude\n1,2020-05-01T00:00:00Z,91,20\n",
     "line 2: latitude '91'"),
    ("repeated cycle", "cycle,time,latitude,longitude\n1,2020-05-01T00:00:00Z,1,2\n"
     "1,2020-05-01T00:00:00Z,1,2\n", "line 3: cycle 1 has a row already"),
    ("bad flag", "cycle,time,latitude,longitude,position_qc\n1,2020-05-01T00:00:00Z,1,2,7\n",
     "position_qc '7' is not a flag of table RD2"),
]


class UsageErrors(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(tempfile.mkdtemp())

    def tearDown(self):
        shutil.rmtree(self.folder)

    def refused(self, args, parts):
        done = run(*args, "-o", self.folder, SAMPLES / "float" / "F5678_001_sbe41.hex", expect=2)
        for part in parts:
            self.assertIn(part, done.stderr)
        self.assertEqual(list(self.folder.glob("*.nc")), [])

    def test_metadata_errors(self):
        for name, change, parts in USAGE:
            with self.subTest(name):
                metadata = json.loads(METADATA.read_text())
                for key in change.get("drop", []):
                    del metadata[key]
                metadata.update(change.get("set", {}))
                path = self.folder / "FLOAT.json"
                path.write_text(json.dumps(metadata))
                self.refused(["--format", "archive", "--float-metadata", path], parts)

    def test_position_errors(self):
        for name, text, part in POSITION_ERRORS:
            with self.subTest(name):
                path = self.folder / "POSITIONS.csv"
                path.write_text(text)
                self.refused(["--format", "archive", "--float-metadata", METADATA,
                              "--positions", path], [part])

    def test_option_errors(self):
        for args, part in (
                (["--format", "archive"], "--format archive needs the float's metadata"),
                (["--format", "archive,tidy", "--float-metadata", METADATA],
                 "--format archive writes the community's profile files only"),
                (["--format", "archive", "--combine", "cycle", "--float-metadata", METADATA],
                 "leave out --combine"),
                (["--format", "netcdf", "--float-metadata", METADATA],
                 "--float-metadata is read by --format archive"),
                (["--format", "archive", "--float-metadata", self.folder / "none.json"],
                 "--float-metadata: cannot read"),
                (["--format", "archive", "--float-metadata", io.__file__], "not valid JSON")):
            with self.subTest(args=args):
                self.refused(args, [part])


if __name__ == "__main__":
    DECODE, LIBRARY, SAMPLES = (pathlib.Path(a).resolve() for a in sys.argv[1:4])
    unittest.main(argv=sys.argv[:1] + sys.argv[4:], verbosity=2)
