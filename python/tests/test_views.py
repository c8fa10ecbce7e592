"""The views of a float: qc= masks, positions per cycle, CF profiles
(to_profiles), standard levels (interp_std_levels) against hand-computed
values and numpy.interp, the section plot and the float map, and the same
options on every entry point."""
import pathlib
import shutil
import tempfile
import unittest

import matplotlib
import numpy
import pandas
import xarray

import support
import xelo

matplotlib.use("Agg")
import matplotlib.collections  # noqa: E402
import matplotlib.pyplot as pyplot  # noqa: E402
from matplotlib.backends.backend_agg import FigureCanvasAgg  # noqa: E402

FLOAT = support.SOURCE / "samples" / "float"
CTD = sorted(FLOAT.glob("F5678_*_sbe41.hex"))
POSITIONS = FLOAT / "POSITIONS.csv"
# The damaged CTD cycle: a salinity of 65.535 at 800 dbar, flagged 4.
DAMAGED = support.SOURCE / "samples" / "F1234_050_sbe41.hex"


def float_with_damage(folder, drop=(5, 6), damaged_as=None):
    """The sample float's CTD files in `folder` without the cycles `drop`,
    and the damaged cycle as cycle `damaged_as` (its own, earlier dates)."""
    for path in CTD:
        cycle = int(path.name.split("_")[1])
        if cycle in drop or cycle == damaged_as:
            continue
        shutil.copy(path, folder / path.name)
    if damaged_as is not None:
        shutil.copy(DAMAGED, folder / f"F5678_{damaged_as:03d}_sbe41.hex")
    return folder


def profiles_by_hand(pressure, values, value_flags, pressure_flags=None):
    """A Dataset shaped as to_profiles gives one: N_PROF x N_LEVELS."""
    pressure = numpy.asarray(pressure, dtype=numpy.float64)
    if pressure_flags is None:
        pressure_flags = numpy.where(numpy.isfinite(pressure), 1, 9)
    return xarray.Dataset(
        {"temperature": (("N_PROF", "N_LEVELS"), numpy.asarray(values, dtype=numpy.float64),
                         {"ancillary_variables": "temperature_qc", "units": "degree_Celsius"}),
         "temperature_qc": (("N_PROF", "N_LEVELS"), numpy.asarray(value_flags, numpy.int8)),
         "pressure_qc": (("N_PROF", "N_LEVELS"), numpy.asarray(pressure_flags, numpy.int8))},
        coords={"pressure": (("N_PROF", "N_LEVELS"), pressure,
                             {"ancillary_variables": "pressure_qc"}),
                "cycle_number": ("N_PROF", numpy.arange(1, len(pressure) + 1))})


class QcTest(unittest.TestCase):
    def test_masks_keep_samples_and_flags(self):
        ds = xelo.open_dataset(DAMAGED)
        bad = ds["salinity_qc"].values == 4
        self.assertTrue(bad.any())
        self.assertGreater(float(ds["salinity"].values[bad].max()), 60)
        for qc, masked in (("all", numpy.zeros_like(bad)), ("good", bad),
                           ({1, 2, 3}, bad), ({4}, ~bad & (ds["salinity_qc"].values != 4))):
            with self.subTest(qc=qc):
                view = xelo.open_dataset(DAMAGED, qc=qc)
                self.assertEqual(view.sizes["obs"], ds.sizes["obs"])
                numpy.testing.assert_array_equal(view["salinity_qc"].values,
                                                 ds["salinity_qc"].values)
                self.assertEqual(view["salinity_qc"].dtype, numpy.int8)
                nan = numpy.isnan(view["salinity"].values) & ~numpy.isnan(ds["salinity"].values)
                numpy.testing.assert_array_equal(nan, masked)

    def test_bad_qc_is_refused(self):
        for qc in ("best", {7}, 3.5):
            with self.subTest(qc=qc), self.assertRaises(ValueError):
                xelo.open_dataset(DAMAGED, qc=qc)

    def test_every_entry_point_takes_the_options(self):
        with tempfile.TemporaryDirectory() as work:
            folder = float_with_damage(pathlib.Path(work), drop=(), damaged_as=3)
            ds = xelo.open_float(folder, qc="good", derive=True, positions=POSITIONS)
            self.assertIn("sigma0", ds)
            self.assertIn("depth", ds)  # every cycle has a position
            self.assertLess(float(numpy.nanmax(ds["salinity"].values)), 40)
            table = xelo.read_positions(POSITIONS)
            first = ds.isel(obs=numpy.flatnonzero(ds["cycle_number"].values == 4)[0])
            self.assertAlmostEqual(float(first["latitude"]), table["latitude"][3], places=4)
            self.assertEqual(int(first["position_qc"]), 1)
            frame = xelo.read_float(folder, qc="good", derive=True, positions=table)
            self.assertIn("sigma0", frame)
            self.assertLess(frame["salinity"].max(), 40)
            frame = xelo.read_float(folder, position=(44.0, -28.0))
            self.assertIn("position_qc", frame)
            cycle = xelo.open_cycle(folder, cycle=3, qc="good", derive=True,
                                    positions=POSITIONS)
            self.assertIn("sigma0", cycle["sbe41"])
            self.assertAlmostEqual(float(cycle["sbe41"]["latitude"][0]), 43.476, places=4)
            path = folder / "F5678_003_sbe41.hex"
            with xarray.open_dataset(path, engine="xelo", backend_kwargs={
                    "qc": "good", "derive": True, "positions": str(POSITIONS)}) as opened:
                self.assertIn("sigma0", opened)
                self.assertLess(float(numpy.nanmax(opened["salinity"].values)), 40)
                self.assertAlmostEqual(float(opened["longitude"][0]), -9.842, places=4)
            self.assertEqual(len(xelo.read(path, qc={1, 2})), len(xelo.read(path, qc="good")))
            self.assertEqual(len(xelo.read(path, qc="all")), len(xelo.read(path)))
            with self.assertRaises(ValueError):
                xelo.open_float(folder, position=(1, 2), positions=POSITIONS)


class PositionsTest(unittest.TestCase):
    def test_the_file_and_its_faults(self):
        table = xelo.read_positions(POSITIONS)
        self.assertEqual(list(table["cycle"]), list(range(1, 11)))
        self.assertEqual(table["time"][0], pandas.Timestamp("2020-05-17T09:45:00"))
        self.assertEqual(table["position_qc"].dtype, numpy.int8)
        with tempfile.TemporaryDirectory() as work:
            path = pathlib.Path(work) / "p.csv"
            for text, reason in (("cycle,time,latitude\n1,2020-01-01T00:00:00Z,1\n",
                                  "longitude"),
                                 ("cycle,time,latitude,longitude\n1,2020-01-01T00:00:00Z,1,2\n"
                                  "1,2020-01-02T00:00:00Z,1,2\n", "twice"),
                                 ("cycle,time,latitude,longitude\n1,2020-01-01T00:00:00Z,91,2\n",
                                  "out of range")):
                with self.subTest(reason=reason):
                    path.write_text(text)
                    with self.assertRaisesRegex(ValueError, reason):
                        xelo.read_positions(path)
            path.write_text("cycle,time,latitude,longitude\n1,2020-01-01T00:00:00Z,1,2\n")
            self.assertEqual(int(xelo.read_positions(path)["position_qc"][0]), 0)


class ProfilesTest(unittest.TestCase):
    def test_cf_profiles_with_their_own_time_place_and_flags(self):
        ds = xelo.open_float(CTD, qc="all")
        table = xelo.read_positions(POSITIONS).iloc[[0, 1, 3]]  # no cycle 3
        profiles = xelo.to_profiles(ds, positions=table)
        self.assertEqual(profiles.attrs["featureType"], "profile")
        self.assertEqual(profiles["temperature"].dims, ("N_PROF", "N_LEVELS"))
        self.assertEqual(profiles["cycle_number"].attrs["cf_role"], "profile_id")
        for name in ("time", "latitude", "longitude", "cycle_number"):
            self.assertEqual(profiles[name].dims, ("N_PROF",), name)
        ascent = ds.isel(obs=numpy.flatnonzero(ds["phase"].values == 4))
        for p, cycle in enumerate(range(1, 11)):
            rows = ascent["cycle_number"].values == cycle
            self.assertEqual(profiles["time"].values[p], ascent["time"].values[rows].max())
        numpy.testing.assert_allclose(profiles["latitude"].values[[0, 1, 3]],
                                      table["latitude"].to_numpy())
        self.assertTrue(numpy.isnan(profiles["latitude"].values[2]))
        self.assertEqual(list(profiles["position_qc"].values[:4]), [1, 1, 9, 1])
        for name in ("temperature_qc", "pressure_qc", "time_qc", "position_qc"):
            self.assertEqual(profiles[name].dtype, numpy.int8, name)
        # The padding of a shorter profile: missing values and flag 9.
        lengths = numpy.isfinite(profiles["pressure"].values).sum(axis=1)
        short = int(numpy.argmin(lengths))
        if lengths[short] < profiles.sizes["N_LEVELS"]:
            self.assertTrue((profiles["temperature_qc"].values[short, lengths[short]:] == 9).all())
        # Written and read back as a CF file.
        with tempfile.TemporaryDirectory() as work:
            path = pathlib.Path(work) / "profiles.nc"
            profiles.to_netcdf(path)
            with xarray.open_dataset(path) as back:
                self.assertEqual(back["time"].dims, ("N_PROF",))
                self.assertEqual(back["temperature_qc"].dtype, numpy.int8)

    def test_good_masks_and_keeps_the_shape(self):
        ds = xelo.open_dataset(DAMAGED)
        every = xelo.to_profiles(ds, qc="all")
        good = xelo.to_profiles(ds, qc="good")
        self.assertEqual(good.sizes, every.sizes)
        flagged = good["salinity_qc"].values == 4
        self.assertTrue(flagged.any())
        self.assertTrue(numpy.isnan(good["salinity"].values[flagged]).all())
        self.assertGreater(float(every["salinity"].values[flagged].max()), 60)
        numpy.testing.assert_array_equal(good["salinity_qc"].values, every["salinity_qc"].values)
        kept = ~flagged & numpy.isfinite(every["salinity"].values)
        numpy.testing.assert_array_equal(good["salinity"].values[kept],
                                         every["salinity"].values[kept])


class StandardLevelsTest(unittest.TestCase):
    LEVELS = [5, 10, 15, 30, 40, 50]

    def test_hand_computed_values_and_flags(self):
        # One profile of three samples, out of pressure order, one padding
        # level; 20 dbar is probably good (2).
        profiles = profiles_by_hand([[40, 10, numpy.nan, 20]], [[4, 10, numpy.nan, 8]],
                                    [[1, 1, 9, 2]])
        std = xelo.interp_std_levels(profiles, self.LEVELS)
        self.assertEqual(std["temperature"].dims, ("N_PROF", "PRES_INTERPOLATED"))
        numpy.testing.assert_allclose(std["temperature"].values[0],
                                      [numpy.nan, 10, 9, 6, 4, numpy.nan])
        # Outside the profile: 9; on a sample: its flag; between: the worst.
        self.assertEqual(list(std["temperature_qc"].values[0]), [9, 1, 2, 2, 1, 9])
        self.assertEqual(std["temperature_qc"].dtype, numpy.int8)

    def test_bad_samples_are_not_used_unless_asked(self):
        profiles = profiles_by_hand([[10, 20, 40]], [[10, 99, 4]], [[1, 4, 1]])
        good = xelo.interp_std_levels(profiles, self.LEVELS)
        numpy.testing.assert_allclose(good["temperature"].values[0],
                                      [numpy.nan, 10, 9, 6, 4, numpy.nan])
        self.assertEqual(list(good["temperature_qc"].values[0]), [9, 1, 1, 1, 1, 9])
        every = xelo.interp_std_levels(profiles, self.LEVELS, qc="all")
        self.assertAlmostEqual(float(every["temperature"].values[0, 2]), 54.5)
        self.assertEqual(int(every["temperature_qc"].values[0, 2]), 4)
        # A bad pressure makes its level unusable for every field.
        profiles = profiles_by_hand([[10, 20, 40]], [[10, 99, 4]], [[1, 1, 1]], [[1, 4, 1]])
        numpy.testing.assert_allclose(
            xelo.interp_std_levels(profiles, self.LEVELS)["temperature"].values[0, 2], 9)

    def test_too_few_samples_give_nothing(self):
        profiles = profiles_by_hand([[10, 20, 40], [10, 20, 40]], [[10, 8, 4], [10, 8, 4]],
                                    [[1, 1, 1], [4, 1, 4]])
        std = xelo.interp_std_levels(profiles, self.LEVELS)
        self.assertTrue(numpy.isfinite(std["temperature"].values[0]).any())
        self.assertTrue(numpy.isnan(std["temperature"].values[1]).all())
        self.assertTrue((std["temperature_qc"].values[1] == 9).all())
        fewer = xelo.interp_std_levels(profiles, self.LEVELS, min_points=4)
        self.assertTrue(numpy.isnan(fewer["temperature"].values).all())
        for levels, points in (([30, 10], 2), ([], 2), ([10, numpy.nan], 2), ([10], 1)):
            with self.subTest(levels=levels, min_points=points), self.assertRaises(ValueError):
                xelo.interp_std_levels(profiles, levels, min_points=points)

    def test_the_sample_float_against_numpy_interp(self):
        profiles = xelo.to_profiles(xelo.open_float(CTD))
        levels = numpy.array([-10, 0, 10, 50, 100, 250, 500, 1000, 1500, 1990, 2500])
        std = xelo.interp_std_levels(profiles, levels)
        self.assertEqual(std.sizes["N_PROF"], 10)
        for p in range(10):
            pressure = profiles["pressure"].values[p].astype(numpy.float64)
            values = profiles["salinity"].values[p].astype(numpy.float64)
            ok = numpy.isfinite(pressure) & numpy.isfinite(values)
            x, y = pressure[ok], values[ok]
            inside = (levels >= x.min()) & (levels <= x.max())
            expected = numpy.where(inside, numpy.interp(levels, x, y), numpy.nan)
            numpy.testing.assert_allclose(std["salinity"].values[p], expected, rtol=1e-12)
            self.assertTrue(numpy.isnan(std["salinity"].values[p, [0, -1]]).all())
        numpy.testing.assert_array_equal(std["time"].values, profiles["time"].values)


def meshes(ax):
    return [c for c in ax.collections if isinstance(c, matplotlib.collections.QuadMesh)]


def x_span(mesh):
    x = mesh.get_coordinates()[..., 0]
    return x.min(), x.max()


class SectionTest(unittest.TestCase):
    def setUp(self):
        self.work = pathlib.Path(tempfile.mkdtemp())

    def tearDown(self):
        pyplot.close("all")
        shutil.rmtree(self.work)

    def test_title_gaps_and_units(self):
        folder = float_with_damage(self.work)  # no cycles 5 and 6
        ax = xelo.plot_section(folder, sensor="sbe41", field="temperature")
        self.assertIsInstance(ax, matplotlib.axes.Axes)
        self.assertIn("Float F5678", ax.get_title())
        times = xelo.to_profiles(xelo.open_float(folder))["time"].values
        places = matplotlib.dates.date2num(times.astype("datetime64[s]"))
        spans = sorted(x_span(m) for m in meshes(ax))
        self.assertEqual(len(spans), 8)
        # Each column is centred on its profile's time; cycles 5 and 6
        # leave a gap of two columns' width between cycles 4 and 7.
        for (a, b), place in zip(spans, sorted(places)):
            self.assertAlmostEqual((a + b) / 2, place, places=6)
        width = spans[0][1] - spans[0][0]
        self.assertGreater(spans[4][0] - spans[3][1], 1.5 * width)
        self.assertIn("°C", ax.figure.axes[-1].get_ylabel())
        for field, unit in (("salinity", "PSS-78"), ("sigma0", "kg m⁻³")):
            with self.subTest(field=field):
                ax = xelo.plot_section(folder, field=field, derive=True)
                self.assertIn(unit, ax.figure.axes[-1].get_ylabel())
                lines = [c for c in ax.collections if c not in meshes(ax) and c.get_paths()]
                self.assertTrue(lines, "σ0 contours")
        ax = xelo.plot_section(folder, field="salinity")
        self.assertEqual([c for c in ax.collections if c not in meshes(ax)], [])

    def test_flagged_values_masked_unless_all_and_a_cycle_out_of_time_order(self):
        # The damaged cycle, recorded before the others, as cycle 7.
        folder = float_with_damage(self.work, drop=(), damaged_as=7)
        ax = xelo.plot_section(folder, field="salinity")
        values = numpy.concatenate([m.get_array().compressed() for m in meshes(ax)])
        self.assertLess(values.max(), 40)
        self.assertLess(meshes(ax)[0].norm.vmax, 40)
        # Cycle 7 stands at its own (earliest) time, where no other is.
        times = xelo.to_profiles(xelo.open_float(folder))["time"].values
        place = matplotlib.dates.date2num(times[6].astype("datetime64[s]"))
        centres = [sum(x_span(m)) / 2 for m in meshes(ax)]
        self.assertEqual(sum(abs(c - place) < 1e-6 for c in centres), 1)
        self.assertTrue(centres[0] < place < centres[1])  # between cycles 1 and 2
        ax = xelo.plot_section(folder, field="salinity", qc="all")
        values = numpy.concatenate([m.get_array().compressed() for m in meshes(ax)])
        self.assertGreater(values.max(), 40)  # the spike, as gridded
        self.assertLess(meshes(ax)[0].norm.vmax, 40)  # the percentiles leave it out
        ax = xelo.plot_section(folder, field="salinity", qc="all", percentiles=(0, 100))
        self.assertGreater(meshes(ax)[0].norm.vmax, 40)

    def test_options_and_axes(self):
        figure, given = pyplot.subplots()
        ax = xelo.plot_section(xelo.open_float(CTD), field="temperature", ax=given,
                               pressure_scale="upper", x="cycle")
        self.assertIs(ax, given)
        self.assertEqual(ax.get_yscale(), "function")
        self.assertGreater(ax.get_ylim()[0], ax.get_ylim()[1])  # pressure down
        for bad in ({"pressure_scale": "log"}, {"x": "depth"}, {"qc": "best"},
                    {"field": "colour"}):
            with self.subTest(**bad), self.assertRaises(ValueError):
                xelo.plot_section(CTD, **dict({"field": "temperature"}, **bad))

    def test_command_line(self):
        folder = float_with_damage(self.work, drop=(), damaged_as=7)
        out = self.work / "section.png"
        for extra in ([], ["--qc", "all"],
                      ["--qc", "1,2", "--derive", "--pressure-scale", "upper",
                       "--percentiles", "5", "95"]):
            with self.subTest(extra=extra):
                run = support.python(
                    "import sys, xelo.__main__ as m; sys.exit(m.main("
                    f"['section', {str(folder)!r}, '--field', 'salinity', '-o', {str(out)!r}]"
                    f" + {extra!r}))")
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(out.read_bytes()[:8], b"\x89PNG\r\n\x1a\n")
        run = support.python("import sys, xelo.__main__ as m; sys.exit(m.main("
                             f"['section', {str(folder)!r}, '--qc', 'best', '-o', {str(out)!r}]))")
        self.assertEqual(run.returncode, 1)
        self.assertIn("--qc", run.stderr)


class MapTest(unittest.TestCase):
    def tearDown(self):
        pyplot.close("all")

    def test_track_coloured_by_cycle_with_start_and_end(self):
        table = xelo.read_positions(POSITIONS)
        table.loc[4, "position_qc"] = 4  # a bad fix is left out
        ax = xelo.plot_float_map(table, float_id="F5678", coastlines=False)
        points = [c for c in ax.collections if isinstance(c, matplotlib.collections.PathCollection)]
        self.assertEqual(len(points), 1)
        numpy.testing.assert_array_equal(points[0].get_array(),
                                         [1, 2, 3, 4, 6, 7, 8, 9, 10])
        numpy.testing.assert_allclose(points[0].get_offsets()[:, 0],
                                      table["longitude"].drop(4).to_numpy())
        labels = ax.get_legend_handles_labels()[1]
        self.assertEqual(labels, ["start (cycle 1)", "end (cycle 10)"])
        self.assertIn("F5678", ax.get_title())
        self.assertIn("longitude", ax.get_xlabel())
        lon, lat = table["longitude"], table["latitude"]
        self.assertTrue(ax.get_xlim()[0] < lon.min() and lon.max() < ax.get_xlim()[1])
        self.assertTrue(ax.get_ylim()[0] < lat.min() and lat.max() < ax.get_ylim()[1])

    def test_command_line(self):
        with tempfile.TemporaryDirectory() as work:
            out = pathlib.Path(work) / "map.png"
            run = support.python("import sys, xelo.__main__ as m; sys.exit(m.main("
                                 f"['map', {str(FLOAT)!r}, '--positions', {str(POSITIONS)!r}, "
                                 f"'-o', {str(out)!r}]))")
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertEqual(out.read_bytes()[:8], b"\x89PNG\r\n\x1a\n")
            run = support.python("import sys, xelo.__main__ as m; sys.exit(m.main("
                                 f"['map', {str(FLOAT)!r}, '--positions', 'nothing.csv', "
                                 f"'-o', {str(out)!r}]))", cwd=work)
            self.assertEqual(run.returncode, 1)
            self.assertIn("nothing.csv", run.stderr)


def panel_of(figure, label):
    return next(a for a in figure.axes if label in a.get_xlabel())


def joined_lines(ax):
    """The data of the lines drawn with a line style (joined values)."""
    return [line for line in ax.get_lines()
            if line.get_linestyle() not in ("None", "none", "") and len(line.get_xdata())]


class QuickLookTest(unittest.TestCase):
    def tearDown(self):
        pyplot.close("all")

    def test_flagged_samples_are_marks_only_and_out_of_the_ranges(self):
        figure = xelo.plot(DAMAGED)
        salinity = panel_of(figure, "practical salinity")
        for line in joined_lines(salinity):
            self.assertFalse((numpy.asarray(line.get_xdata(), float) > 60).any())
        marks = [line for line in salinity.get_lines() if line.get_marker() == "x"]
        self.assertTrue(any((numpy.asarray(m.get_xdata(), float) > 60).any() for m in marks))
        self.assertLess(salinity.get_xlim()[1], 40)
        ts = panel_of(figure, "Reference Salinity")
        self.assertLess(ts.get_xlim()[1], 40)
        for line in ts.get_lines():
            self.assertFalse((numpy.asarray(line.get_xdata(), float) > 40).any())
        # The spike of temperature at 300 dbar: a mark, the line broken there.
        temperature = panel_of(figure, "sea water temperature")
        spike = [m for m in temperature.get_lines() if m.get_marker() == "x"]
        self.assertTrue(spike)
        # qc="good": the flagged samples are not drawn at all.
        figure = xelo.plot(DAMAGED, qc="good")
        salinity = panel_of(figure, "practical salinity")
        self.assertEqual([m for m in salinity.get_lines() if m.get_marker() == "x"], [])
        with self.assertRaises(ValueError):
            xelo.plot(DAMAGED, qc="best")
        figure = xelo.plot(DAMAGED, derive=False)
        self.assertEqual([a for a in figure.axes if "Reference Salinity" in a.get_xlabel()], [])

    def test_plot_command_line_options(self):
        with tempfile.TemporaryDirectory() as work:
            out = pathlib.Path(work) / "x.png"
            for extra, code in ((["--qc", "good", "--position", "43.5", "-9.8"], 0),
                                (["--qc", "1,2", "--positions", str(POSITIONS)], 0),
                                (["--qc", "best"], 1)):
                with self.subTest(extra=extra):
                    run = support.python(
                        "import sys, xelo.__main__ as m; sys.exit(m.main("
                        f"['plot', {str(DAMAGED)!r}, '-o', {str(out)!r}] + {extra!r}))")
                    self.assertEqual(run.returncode, code, run.stderr)
                    if code:
                        self.assertIn("--qc", run.stderr)
                    else:
                        self.assertEqual(out.read_bytes()[:4], b"\x89PNG")

    def test_the_time_axis_spans_the_good_times(self):
        ascent, descent = b"[ASCENT]", b"[DESCENT]"
        good = support.sbe41_plain(
            (descent, b"(AM)", [(10.0 * i, 10 - i * 0.1, 35.0, b"") for i in range(1, 20)]),
            (ascent, b"(AM)", [(200 - 10.0 * i, 8 + i * 0.1, 35.0, b"") for i in range(19)]))
        # One more ascent record dated 1990: its time is flagged 4.
        old = support.sbe41_plain((ascent, b"(AM)", [(5.0, 9.9, 35.0, b"")]))[1:].replace(
            (1589522400).to_bytes(4, "little"), (631152000).to_bytes(4, "little"))
        with tempfile.TemporaryDirectory() as work:
            path = pathlib.Path(work) / "t_sbe41.hex"
            path.write_bytes(good + old)
            self.assertEqual(int(xelo.open_dataset(path)["time_qc"].values[-1]), 4)
            cycle = xelo.plot(path).axes[0]
            first, last = matplotlib.dates.num2date(cycle.get_xlim()[0]), \
                matplotlib.dates.num2date(cycle.get_xlim()[1])
            self.assertEqual((first.year, last.year), (2020, 2020))

    def test_legends_colour_bars_and_frames(self):
        figure = xelo.plot(support.SOURCE / "samples" / "F1234_042_ocr.hex")
        texts = [t.get_text() for a in figure.axes if a.get_legend()
                 for t in a.get_legend().get_texts() if "dark" in t.get_text()]
        self.assertTrue(texts)
        for text in texts:
            self.assertRegex(text, r"\(dark -?\d+\)$")
        for name in ("F1234_042_suna.hex", "F1234_042_uvp6_lpm.hex"):
            with self.subTest(name=name):
                figure = xelo.plot(support.SOURCE / "samples" / name)
                canvas = FigureCanvasAgg(figure)
                canvas.draw()
                renderer = canvas.get_renderer()
                pairs = [(a, child) for a in figure.axes for child in a.child_axes]
                self.assertTrue(pairs)
                width = figure.bbox.width
                for panel, bar in pairs:
                    gap = (bar.get_window_extent(renderer).x0
                           - panel.get_window_extent(renderer).x1)
                    self.assertTrue(0 <= gap < 0.03 * width, gap)
        for name in ("F1234_042_eco.hex", "F1234_043_eco.hex", "F1234_044_eco.hex",
                     "F1234_042_ecov2.hex", "F1234_042_sbe41.hex", "F1234_042_do.hex"):
            with self.subTest(name=name):
                figure = xelo.plot(support.SOURCE / "samples" / name)
                for ax in figure.axes[1:]:
                    (x0, x1), (y0, y1) = sorted(ax.get_xlim()), sorted(ax.get_ylim())
                    for line in joined_lines(ax):
                        x = numpy.asarray(line.get_xdata(), float)
                        y = numpy.asarray(line.get_ydata(), float)
                        ok = numpy.isfinite(x) & numpy.isfinite(y)
                        if not ok.any() or ax.get_xscale() != "linear":
                            continue
                        self.assertTrue(x0 < x[ok].min() and x[ok].max() < x1, ax.get_xlabel())
                        self.assertTrue(y0 < y[ok].min() and y[ok].max() < y1, ax.get_xlabel())

    def test_a_peak_widens_the_value_axis_and_a_lone_spike_does_not(self):
        from xelo._plot import _view_limits
        base = numpy.linspace(40.0, 60.0, 1000)
        # (what, values put in at 300 and on, and at 700, whether the axis
        # holds them)
        cases = (("a lone spike", [1000.0], [], False),
                 ("two lone spikes", [1000.0], [1200.0], False),
                 ("a peak of several samples", [300.0, 600.0, 1000.0, 700.0], [], True),
                 ("a peak beside a lone spike", [300.0, 600.0, 1000.0, 700.0], [1200.0], False))
        for what, first, second, kept in cases:
            with self.subTest(what=what):
                values = numpy.concatenate([base[:300], first, base[300:700], second,
                                            base[700:]])
                low, high = _view_limits(values)
                self.assertLess(low, 40.0)
                self.assertEqual(high > max(first + second), kept, (low, high))
                self.assertLess(high, 1200.0 if second else 2000.0)


if __name__ == "__main__":
    unittest.main()
