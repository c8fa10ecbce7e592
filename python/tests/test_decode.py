"""xelo.decode: every sample decodes to the values of its classic report,
masked where the mode writes nothing; the arrays view the result area; bad
input raises DecodeError; the library is found in the documented order."""
import concurrent.futures
import errno
import os
import pathlib
import shutil
import struct
import subprocess
import tempfile
import time
import unittest

import numpy

import support
import xelo

ASCENT, DESCENT, PARK = b"[ASCENT]", b"[DESCENT]", b"[PARK]"


def classic_lines(decoded):
    """The data lines of the classic report as the decoded samples give them:
    the fields of each sample's classic line (with the stand-in values that
    the analysis formats leave missing), a counted list up to its count."""
    lines = []
    cat = xelo.catalogue()
    for phase, word in enumerate(cat.phases):
        if word not in decoded.written:
            continue
        for sample in decoded[word]:
            stamp = time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(int(sample["time"])))
            line = decoded.catalogue.classic_line(cat.profile_phases[phase], int(sample["kind"]))
            values = []
            for index, field in enumerate(decoded.catalogue.fields):
                if index not in line:
                    continue
                cell = numpy.ma.atleast_1d(sample[field.name])
                if field.count_from < 0:
                    cell = numpy.ma.getdata(cell)
                for value in cell.compressed() if numpy.ma.isMaskedArray(cell) else cell:
                    values.append(f"{float(value):.{field.decimals}f}" if field.is_float
                                  else str(int(value)))
            lines.append(",".join([stamp] + values))
    return lines


class SamplesTest(unittest.TestCase):
    def test_every_sample_gives_its_classic_report(self):
        for path in support.SAMPLES:
            report = path.with_suffix(".csv")
            if not report.exists():
                continue
            with self.subTest(sample=path.name):
                decoded = xelo.decode(path)
                self.assertTrue(decoded.classic)
                expected = [line for line in report.read_bytes().decode().split("\r\n")
                            if line and line[0].isdigit()]
                self.assertEqual(classic_lines(decoded), expected)

    def test_every_variant_decodes_also_the_refused_ones(self):
        seen = {}
        for path in support.SAMPLES:
            decoded = xelo.decode(path)
            seen[(decoded.sensor, decoded.variant)] = decoded.classic
            self.assertGreater(sum(decoded.counts.values()), 0, path.name)
        refused = {k for k, classic in seen.items() if not classic}
        self.assertEqual(refused, {("ocr", "7 channels"), ("ocr", "14 channels"),
                                   ("ecov2", "1 channel"), ("ecov2", "2 channels"),
                                   ("ecov2", "4 channels")})

    def test_arrays_view_the_result_area(self):
        decoded = xelo.decode(support.SOURCE / "samples" / "F1234_042_sbe41.hex")
        ascent = decoded["ascent"]
        self.assertTrue(numpy.shares_memory(ascent.data, decoded.buffer))
        self.assertEqual(decoded.buffer.size, 2097152)
        decoded.buffer[decoded.catalogue.array_offset[4] + 1:][:4] = [1, 0, 0, 0]
        self.assertEqual(int(ascent.data["time"][0]), 1)

    def test_threads_share_the_library_safely(self):
        paths = support.SAMPLES * 3
        sequential = [classic_lines(xelo.decode(p)) for p in paths]
        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            parallel = list(pool.map(lambda p: classic_lines(xelo.decode(p)), paths))
        self.assertEqual(parallel, sequential)


class MaskTest(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, self.folder)

    def write(self, name, data):
        path = self.folder / name
        path.write_bytes(data)
        return path

    def test_fields_the_mode_does_not_write_are_masked(self):
        # (AM)(SD) writes the deviations, the (AM) record after it does not:
        # its deviation bytes must never show through.
        path = self.write("m_sbe41.hex", support.sbe41_plain(
            (ASCENT, b"(AM)(SD)", [(1500.0, 3.0, 35.0, struct.pack("<bb", 12, -7))]),
            (ASCENT, b"(AM)", [(1400.0, 3.5, 34.9, b"")])))
        ascent = xelo.decode(path)["ascent"]
        self.assertEqual(list(ascent["kind"]), [3, 2])
        self.assertFalse(ascent.mask["temperature_sd"][0])
        self.assertTrue(ascent.mask["temperature_sd"][1])
        self.assertTrue(ascent.mask["median_pressure"].all())
        self.assertFalse(ascent.mask["pressure"].any())
        self.assertAlmostEqual(float(ascent["pressure"][1]), 1400.0, places=3)
        frame = xelo.read(path)
        self.assertEqual(frame["temperature_sd"].isna().tolist(), [False, True])

    def test_counted_list_values_past_the_count_are_masked(self):
        path = self.write("r_ramses.hex", support.ramses_fixture([
            (0, 1, 1589522400, 3, [10, 20, 30]),
            (0, 6, 1589522460, 0, []),
            (4, 1, 1589522520, 250, list(range(250)))]))
        decoded = xelo.decode(path, library=support.FIXTURE_LIBRARY)
        self.assertEqual(decoded.code, 24)
        descent = decoded["descent"]
        self.assertEqual(descent["list"][0].compressed().tolist(), [10, 20, 30])
        self.assertEqual(descent["list"][1].count(), 0)
        ascent = decoded["ascent"]
        self.assertEqual(ascent["list"][0].compressed().tolist(), list(range(245)))
        self.assertEqual(int(ascent["list_count"][0]), 250)


class ErrorTest(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, self.folder)

    def test_bad_input_raises_with_code_and_message(self):
        descent_full = support.sbe41_plain(
            (DESCENT, b"(RW)", [(10.0, 10.0, 35.0, b"")] * 4500))
        cases = [  # name, bytes (None: no file), code, message
            ("data_sbe41.bin", b"\x02", None, "Please select a *.hex file"),
            ("data_thing.hex", b"\x02", None, "Unknown sensor type"),
            ("corrupt_sbe41.hex", b"\x02[DESCENT](XX)garbage", -3, "The file is corrupted"),
            ("empty_do.hex", b"", -3, "The file is corrupted"),
            ("full_sbe41.hex", descent_full, -4, "Too many data to decode (descent to parking)"),
            ("no_decoder_ramses.hex", b"R", None,
             'The loaded library has no decoder for "ramses." files'),
        ]
        for name, data, code, message in cases:
            with self.subTest(name=name):
                path = self.folder / name
                if data is not None:
                    path.write_bytes(data)
                with self.assertRaises(xelo.DecodeError) as caught:
                    xelo.decode(path)
                self.assertEqual(caught.exception.code, code)
                self.assertEqual(caught.exception.message, message)
                self.assertIn(message, str(caught.exception))
                self.assertEqual(caught.exception.path, str(path))

    def test_unreadable_paths_raise_the_system_error(self):
        folder = self.folder / "folder_sbe41.hex"
        folder.mkdir()
        locked = self.folder / "locked_sbe41.hex"
        locked.write_bytes(b"\x02")
        locked.chmod(0)
        cases = [(self.folder / "missing_sbe41.hex", FileNotFoundError, errno.ENOENT),
                 (folder, IsADirectoryError, errno.EISDIR),
                 (locked, PermissionError, errno.EACCES)]
        for path, error, number in cases:
            with self.subTest(path=path.name):
                if error is PermissionError and os.access(path, os.R_OK):
                    self.skipTest("this user reads every file (root)")
                for argument in (path, str(path)):
                    with self.assertRaises(error) as caught:
                        xelo.decode(argument)
                    self.assertEqual(caught.exception.errno, number)
                    self.assertEqual(caught.exception.filename, str(path))
                    self.assertIn(os.strerror(number), str(caught.exception))

    def test_a_files_contents_are_not_a_path(self):
        data = (support.SOURCE / "samples" / "F1234_042_do.hex").read_bytes()
        with self.assertRaises(TypeError) as caught:
            xelo.decode(data)
        self.assertIn("data=", str(caught.exception))
        self.assertLess(len(str(caught.exception)), 100)
        for call in (lambda: xelo.decode(), lambda: xelo.decode(data=data),
                     lambda: xelo.decode(support.SAMPLES[0], data=data, sensor="do")):
            with self.assertRaises((TypeError, ValueError)):
                call()

    def test_a_library_that_is_not_there(self):
        path = support.SOURCE / "samples" / "F1234_042_sbe41.hex"
        with self.assertRaises(xelo.LibraryError):
            xelo.decode(path, library=self.folder / "XELOLibrary_2_0.so")
        with self.assertRaises(xelo.LibraryError):
            xelo.decode(path, library=support.SOURCE / "README.md")


class MemoryAndSensorTest(unittest.TestCase):
    """data= decodes a file's contents without a file; sensor= overrides the
    name tag with the command line's sensor names and tags."""

    def setUp(self):
        self.folder = pathlib.Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, self.folder)

    def test_data_equals_the_file_for_every_sample(self):
        import pandas
        for path in support.SAMPLES:
            sensor = xelo.decode(path).sensor
            with self.subTest(sample=path.name):
                contents = path.read_bytes()
                for data in (contents, bytearray(contents), memoryview(contents)):
                    frame = xelo.read(data=data, sensor=sensor)
                    pandas.testing.assert_frame_equal(frame, xelo.read(path))
                self.assertEqual(frame.attrs["source"], "data")
                named = xelo.decode(data=contents, sensor=sensor, name=path.name)
                self.assertEqual(named.name, path.name)
                self.assertIsNone(named.path)
                self.assertEqual(classic_lines(named), classic_lines(xelo.decode(path)))
        do = support.SOURCE / "samples" / "F1234_042_do.hex"
        import xarray
        # (The history attribute holds the time of the call.)
        xarray.testing.assert_equal(
            xelo.open_dataset(data=do.read_bytes(), sensor="do", name=do.name),
            xelo.open_dataset(do))

    def test_sensor_overrides_the_name(self):
        do = support.SOURCE / "samples" / "F1234_042_do.hex"
        untagged = self.folder / "F1234_042.hex"
        shutil.copy(do, untagged)
        with self.assertRaises(xelo.DecodeError) as caught:
            xelo.decode(untagged)
        self.assertEqual(caught.exception.message, "Unknown sensor type")
        for sensor in ("do", "do."):
            decoded = xelo.decode(untagged, sensor=sensor)
            self.assertEqual(decoded.sensor, "do")
            self.assertEqual(classic_lines(decoded), classic_lines(xelo.decode(do)))
        # A wrong sensor decodes as that sensor: here its message.
        with self.assertRaises(xelo.DecodeError) as caught:
            xelo.decode(untagged, sensor="sbe41")
        self.assertEqual(caught.exception.message, "The file is corrupted")
        with self.assertRaises(ValueError) as caught:
            xelo.decode(untagged, sensor="ctd")
        self.assertIn("sbe41", str(caught.exception))

    def test_corrupt_data_gives_the_reason(self):
        with self.assertRaises(xelo.DecodeError) as caught:
            xelo.read(data=b"\x02[DESCENT](XX)garbage", sensor="sbe41")
        self.assertEqual((caught.exception.code, caught.exception.message),
                         (-3, "The file is corrupted"))


class SearchTest(unittest.TestCase):
    """library=, then $XELO_LIBRARY, then the installed library, then the
    build tree's bin/."""
    probe = "import xelo._library as l; print(l.load({}).path)"

    def found(self, argument="", env=None, path=None, cwd=None):
        env = dict(env or {})
        env["PYTHONPATH"] = str(path or support.PACKAGE_DIR)
        run = support.python(self.probe.format(argument), env, cwd)
        self.assertEqual(run.returncode, 0, run.stderr)
        return run.stdout.strip()

    def test_build_tree_then_environment_then_argument(self):
        built = str(support.BUILD / "bin" / "XELOLibrary_2_0.so")
        fixture = support.FIXTURE_LIBRARY
        self.assertEqual(self.found(), built)
        self.assertEqual(self.found(env={"XELO_LIBRARY": fixture}), fixture)
        self.assertEqual(self.found(f"{built!r}", env={"XELO_LIBRARY": fixture}), built)

    def test_not_found_says_how_to_name_the_library(self):
        folder = pathlib.Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, folder)
        shutil.copytree(support.PACKAGE_DIR / "xelo", folder / "xelo")
        run = support.python(self.probe.format(""), {"PYTHONPATH": str(folder)}, cwd=folder)
        self.assertNotEqual(run.returncode, 0)
        for text in ("library=", "XELO_LIBRARY", str(folder / "xelo" / "XELOLibrary_2_0.so")):
            self.assertIn(text, run.stderr)

    def test_environment_naming_no_file_is_an_error(self):
        env = {"PYTHONPATH": str(support.PACKAGE_DIR), "XELO_LIBRARY": "/nonexistent.so"}
        run = support.python(self.probe.format(""), env)
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("LibraryError", run.stderr)

    def test_installed_package_finds_the_installed_library(self):
        prefix = pathlib.Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, prefix)
        subprocess.run([os.environ["XELO_CMAKE"], "--install", str(support.BUILD), "--prefix",
                        str(prefix)], check=True, capture_output=True)
        package = prefix / "lib" / "python3" / "dist-packages"
        self.assertTrue((package / "xelo" / "catalogue.json").is_file())
        self.assertEqual(self.found(path=package, cwd=prefix),
                         str(prefix / "lib" / "xelo" / "XELOLibrary_2_0.so"))
        sample = support.SOURCE / "samples" / "F1234_042_sbe41.hex"
        run = support.python(f"import xelo; print(xelo.decode({str(sample)!r}).code)",
                             {"PYTHONPATH": str(package)}, cwd=prefix)
        self.assertEqual(run.stdout.strip(), "3", run.stderr)


if __name__ == "__main__":
    unittest.main()
