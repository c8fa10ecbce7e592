"""python3 -m xelo plot: a picture for every sample, several files on one
page, each format; bad input is a message and a failure status."""
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

import numpy

import support
import xelo


def plot(*args):
    return subprocess.run([sys.executable, "-m", "xelo", "plot", *map(str, args)],
                          capture_output=True, text=True)


class PlotTest(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, self.folder)

    def test_a_png_for_every_sample(self):
        # In this interpreter (one matplotlib start for all); the other tests
        # run the command as a program.
        import matplotlib
        matplotlib.use("Agg")
        from xelo.__main__ import main
        for path in support.SAMPLES:
            with self.subTest(sample=path.name):
                out = self.folder / (path.stem + ".png")
                self.assertEqual(main(["plot", str(path), "-o", str(out)]), 0)
                self.assertEqual(out.read_bytes()[:8], b"\x89PNG\r\n\x1a\n")

    def test_a_sensor_without_pressure_is_drawn_against_time(self):
        # RAMSES (decoded by the test library) carries no pressure: its cycle
        # is a row of times per phase and its fields are drawn against time.
        path = self.folder / "F1234_042_ramses.hex"
        path.write_bytes(support.ramses_fixture(
            [(0, 1, 1589522400 + 60 * i, 3, [10 + i, 20, 30]) for i in range(5)]
            + [(4, 1, 1589530000 + 60 * i, 4, [1, 2 * i, 3, 4]) for i in range(6)]))
        out = self.folder / "ramses.png"
        result = plot(path, "--library", support.FIXTURE_LIBRARY, "-o", out)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn("Traceback", result.stderr)
        self.assertEqual(out.read_bytes()[:8], b"\x89PNG\r\n\x1a\n")
        import matplotlib
        matplotlib.use("Agg")
        figure = xelo.plot(path, library=support.FIXTURE_LIBRARY)
        cycle = figure.axes[0]
        self.assertEqual([t.get_text() for t in cycle.get_yticklabels()], ["descent", "ascent"])
        self.assertEqual(sum(len(line.get_xdata()) for line in cycle.get_lines()), 11)
        series = [ax for ax in figure.axes[1:] if ax.get_xlabel() == "time (UTC)"]
        self.assertTrue(series, [ax.get_xlabel() for ax in figure.axes])
        for ax in series:
            self.assertNotIn("pressure", ax.get_ylabel())

    def test_files_of_one_cycle_on_one_page_in_each_format(self):
        samples = support.SOURCE / "samples"
        files = [samples / f"F1234_042_{s}.hex" for s in ("sbe41", "do", "suna", "ocr")]
        heads = {".png": b"\x89PNG", ".svg": b"<?xml", ".pdf": b"%PDF"}
        for suffix, head in heads.items():
            out = self.folder / ("cycle" + suffix)
            run = plot(*files, "-o", out)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertEqual(out.read_bytes()[:len(head)], head)
        figure = xelo.plot(files)
        # The cycle and one panel per varying field, pressure increasing
        # downward (the T–S diagram has temperature upward).
        axes = [a for a in figure.axes
                if a.get_label() != "<colorbar>" and "T–S" not in a.get_title()]
        self.assertGreater(len(axes), 4)
        self.assertTrue(all(a.yaxis_inverted() for a in axes))

    def test_default_output_beside_the_first_file(self):
        data = self.folder / "F9_sbe41.hex"
        shutil.copy(support.SOURCE / "samples" / "F1234_042_sbe41.hex", data)
        run = plot(data)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertTrue((self.folder / "F9_sbe41.png").is_file())

    def test_bad_input_is_a_message(self):
        broken = self.folder / "x_sbe41.hex"
        broken.write_bytes(b"\x02junk")
        run = plot(broken, "-o", self.folder / "x.png")
        self.assertEqual(run.returncode, 1)
        self.assertIn("The file is corrupted", run.stderr)
        self.assertNotIn("Traceback", run.stderr)
        self.assertFalse((self.folder / "x.png").exists())
        run = plot(broken, "-o", self.folder / "x.gif")
        self.assertEqual(run.returncode, 2)


SAMPLES = support.SOURCE / "samples"


def handles(legend):
    return getattr(legend, "legend_handles", None) or legend.legendHandles


def profile_axes(figure, name):
    """The profile panels of one file (not the cycle, not colour bars)."""
    return [a for a in figure.axes if a.get_title() == name]


class QuickLookTest(unittest.TestCase):
    """What a scientist reads off the pictures, checked on the figure."""

    @classmethod
    def setUpClass(cls):
        import matplotlib
        matplotlib.use("Agg")

    def test_ctd_phases_units_titles_and_ts_diagram(self):
        path = SAMPLES / "F1234_042_sbe41.hex"
        figure = xelo.plot(path)
        panels = profile_axes(figure, path.name)
        labels = [a.get_xlabel() for a in panels]
        self.assertTrue(any("°C" in label for label in labels), labels)
        self.assertFalse(any("degree_Celsius" in label or "(1)" in label for label in labels))
        salinity = [label for label in labels if "salinity" in label]
        self.assertEqual(salinity, ["practical salinity (PSS-78)"])
        self.assertIn(f"{path.name}: the cycle", [a.get_title() for a in figure.axes])
        # Descent and ascent in distinct colours, named in the legend.
        legend = {t.get_text(): h for t, h in zip(panels[0].get_legend().get_texts(),
                                                  handles(panels[0].get_legend()))}
        self.assertIn("descent", legend)
        self.assertIn("ascent", legend)
        self.assertNotEqual(legend["descent"].get_color(), legend["ascent"].get_color())
        # The pressure range is the file's own, shallow end on top.
        frame = xelo.read(path)
        pressure = frame.loc[frame["phase"].isin(["descent", "deep_profile", "ascent"]),
                             "pressure"]
        bottom, top = panels[0].get_ylim()
        self.assertGreaterEqual(bottom, pressure.max())
        self.assertLess(bottom, pressure.max() * 1.1)
        self.assertLessEqual(top, pressure.min())
        ts = [a for a in figure.axes if "T–S" in a.get_title()]
        self.assertEqual(len(ts), 1)
        self.assertIn("g/kg", ts[0].get_xlabel())
        self.assertTrue(ts[0].collections, "no σ0 contours")

    def test_ocr_channels_linear_above_their_offset_over_the_lit_depths(self):
        path = SAMPLES / "F1234_042_ocr.hex"
        figure = xelo.plot(path)
        (panel,) = profile_axes(figure, path.name)
        self.assertEqual(panel.get_xscale(), "linear")
        texts = [t.get_text() for t in panel.get_legend().get_texts()]
        channels = [t for t in texts if "dark" in t]
        self.assertEqual(len(channels), 4)
        colours = {tuple(h.get_color()) for h in handles(panel.get_legend())[:4]}
        self.assertEqual(len(colours), 4)
        # Light reaches the top few hundred dbar of a 2000 dbar profile: the
        # axis ends there, and the values start near 0 above the offset.
        bottom, _ = panel.get_ylim()
        self.assertLess(bottom, 1000)
        self.assertLess(panel.get_xlim()[0], 0.05 * panel.get_xlim()[1])

    def test_particle_classes_on_a_log_colour_scale(self):
        from matplotlib.colors import LogNorm
        path = SAMPLES / "F1234_042_uvp6_lpm.hex"
        figure = xelo.plot(path)
        meshes = [c for a in figure.axes for c in a.collections if hasattr(c, "norm")
                  and c.get_array() is not None and a.get_label() != "<colorbar>"]
        self.assertTrue(any(isinstance(m.norm, LogNorm) for m in meshes))

    def test_noisy_and_missing_values_are_not_joined(self):
        # Values drawn as lines keep the gaps (NaN) of the missing values;
        # the stand-in head values of the particle counter are missing.
        path = SAMPLES / "F1234_042_uvp6_lpm.hex"
        frame = xelo.read(path)
        figure = xelo.plot(path)
        variant = xelo.decode(path).catalogue
        (field,) = [f for i, f in enumerate(variant.fields)
                    if i in variant.classic_profile_line[1] and i not in variant.profile_line[1]]
        column = field.name
        (panel,) = [a for a in profile_axes(figure, path.name)
                    if a.get_xlabel().startswith(field.long_name)]
        drawn = sum(int(numpy.isfinite(line.get_xdata()).sum()) for line in panel.lines)
        profile = frame["phase"].isin(["descent", "deep_profile", "ascent"])
        self.assertEqual(drawn, int(frame.loc[profile, column].notna().sum()))
        suna = SAMPLES / "F1234_042_suna.hex"
        styles = {a.get_xlabel(): {line.get_linestyle() for line in a.lines}
                  for a in profile_axes(xelo.plot(suna), suna.name) if a.lines}
        self.assertTrue(any(s == {"None"} for s in styles.values()), styles)
        self.assertTrue(any("-" in s for s in styles.values()), styles)

    def test_ax_and_fig_are_the_callers(self):
        from matplotlib.figure import Figure
        path = SAMPLES / "F1234_042_sbe41.hex"
        (salinity,) = [f for f in xelo.decode(path).catalogue.fields
                       if f.standard_name == "sea_water_practical_salinity"]
        figure = Figure()
        ax = figure.add_subplot()
        self.assertIs(xelo.plot(path, ax=ax, field=salinity.name), figure)
        self.assertEqual(len(figure.axes), 1)
        self.assertIn("PSS-78", ax.get_xlabel())
        self.assertTrue(ax.yaxis_inverted())
        with self.assertRaises(ValueError):
            xelo.plot(path, ax=ax, field="no_such_field")
        own = Figure()
        self.assertIs(xelo.plot([path, SAMPLES / "F1234_042_do.hex"], fig=own), own)
        self.assertGreater(len(own.axes), 3)

    def test_sensor_on_the_command_line(self):
        folder = pathlib.Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, folder)
        untagged = folder / "F1234_042.hex"
        shutil.copy(SAMPLES / "F1234_042_do.hex", untagged)
        run = plot(untagged, "-o", folder / "a.png")
        self.assertEqual(run.returncode, 1)
        self.assertIn("Unknown sensor type", run.stderr)
        run = plot("--sensor", "do", untagged, "-o", folder / "a.png")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual((folder / "a.png").read_bytes()[:4], b"\x89PNG")
        run = plot(folder / "missing_do.hex", "-o", folder / "b.png")
        self.assertEqual(run.returncode, 1)
        self.assertIn("No such file or directory", run.stderr)
        self.assertNotIn("Traceback", run.stderr)


if __name__ == "__main__":
    unittest.main()
