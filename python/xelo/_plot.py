"""Quick-look plots worth printing: per data file, its cycle (pressure against
time, coloured by phase) and its profiles against pressure, increasing
downward, each panel titled with the file.

Fields, names and units come from the catalogue; a recipe per sensor family
(_plot_fields._RECIPES) says only how its fields are drawn:
- descent and ascent in distinct colours with a legend, the ascent on top;
- channels of one quantity (radiometer, bio-optics) in one panel, one colour
  each with a legend; unrelated values in panels of their own;
- long lists (nitrate spectra, particle classes) as a heat map of list index
  against pressure, on a log colour scale where the values span decades;
- log axes only where the data span decades, else linear (a narrow range of
  large counts shows as an offset on the axis, never as a flat wall);
- the pressure range of each file's own samples, value ranges from robust
  percentiles, so that one spike does not squeeze the rest;
- missing values break lines (never joined over), and noisy values are
  drawn as points;
- a T-S diagram with potential-density contours for CTD files (the science
  library computes them);
- samples with a quality flag of 3 or 4 (in the panel's field, its pressure
  or its time) marked with a black cross.
"""
import os
from typing import Iterable, Optional, Sequence, Union

import numpy

from . import _quality
from ._catalogue import catalogue
from ._decode import Decoded, PathArg, decode
from ._plot_fields import (OPTIONS, _DEFAULT, _PHASE_COLOURS, _QC_LABEL, _RECIPES,
                           _bad_samples, _dark, _duration, _main_phase, _mark, _marked,
                           _panels,
                           _pressure_field, _pressure_limits, _profile_words, _robust_limits,
                           _spans_decades, _ts_fields, _values, axis_label, unit_text)


def _view_limits(values, low=0.5, high=99.5):
    """The value axis: the robust range of _robust_limits, widened to the
    extremes where they lie near it or belong to a feature of several
    samples (a chlorophyll peak, which must not touch the frame), not where
    they are lone spikes far beyond it; padded by 5 %. `values` are in the
    order they are drawn, so a sample's neighbours are its line's."""
    values = numpy.asarray(values, dtype=numpy.float64).ravel()
    finite = values[numpy.isfinite(values)]
    if not finite.size:
        return None
    a, b = numpy.percentile(finite, [low, high])
    span = b - a
    lo, hi = finite.min(), finite.max()

    def in_a_feature(extreme, beyond):
        # A neighbour of the extreme sample lies beyond the robust range too.
        at = int(numpy.flatnonzero(values == extreme)[0])
        around = values[max(at - 1, 0):at + 2]
        return numpy.count_nonzero(beyond(around[numpy.isfinite(around)])) > 1

    a = lo if a - lo <= 0.5 * span or in_a_feature(lo, lambda v: v < a) else a
    b = hi if hi - b <= 0.5 * span or in_a_feature(hi, lambda v: v > b) else b
    pad = (b - a) * 0.05 if b > a else (abs(a) * 0.05 or 1.0)
    return a - pad, b + pad


def _beside(ax):
    """The axes of a colour bar right beside `ax` (a colour bar of its own
    in the layout would be placed at the edge of the panel's grid cell)."""
    return ax.inset_axes([1.02, 0.0, 0.04, 1.0])


def _good_time_limits(ax, decoded):
    """The time axis over the samples whose time is not flagged 3 or 4 (one
    wrong date must not stretch it over years), padded by 2 %."""
    bad = _bad_samples(decoded)
    good = []
    for word in decoded.written:
        samples = decoded[word]
        if len(samples):
            flagged = _marked(bad, word, ("time",), len(samples))
            good.append(samples.data["time"][~flagged].astype(numpy.int64))
    good = numpy.concatenate(good) if good else numpy.empty(0, dtype=numpy.int64)
    if not good.size:
        return
    first, last = good.min(), good.max()
    pad = max((last - first) * 0.02, 60)
    import matplotlib.dates as mdates
    ax.set_xlim(mdates.date2num(numpy.datetime64(int(first - pad), "s")),
                mdates.date2num(numpy.datetime64(int(last + pad), "s")))


def _draw_timeline(ax, decoded):
    """The cycle of a sensor without pressure: its samples' times, a row per
    phase."""
    words = [w for w in decoded.written if len(decoded[w])]
    for row, word in enumerate(words):
        times = decoded[word].data["time"].astype("datetime64[s]")
        ax.plot(times, numpy.full(len(times), row), ".", markersize=4,
                color=_PHASE_COLOURS.get(word),
                label=f"{word.replace('_', ' ')}: {len(times)} samples")
    ax.set_yticks(range(len(words)), [w.replace("_", " ") for w in words])
    ax.set_ylim(len(words) - 0.5, -0.5)
    ax.set_ylabel("phase")
    _good_time_limits(ax, decoded)


def _draw_series(ax, panel):
    """A field of a sensor without pressure against time, a colour per value
    of the field; lists as an image of list index against sample."""
    decoded, field = panel.decoded, panel.field
    words = [w for w in decoded.written if len(decoded[w])]
    if panel.kind == "list":
        values = numpy.concatenate([_values(decoded[w], field) for w in words])
        image = ax.imshow(values.T, aspect="auto", origin="lower", interpolation="nearest")
        ax.figure.colorbar(image, cax=_beside(ax), label=axis_label(field))
        used = numpy.flatnonzero(numpy.isfinite(values).any(axis=0))
        if used.size:
            ax.set_ylim(-0.5, used[-1] + 0.5)
        ax.set_xlabel("sample, in phase order")
        ax.set_ylabel(f"{field.name} index")
        return
    from matplotlib import colormaps
    palette = colormaps["tab10"].colors
    columns = [panel.index] if panel.index is not None else list(range(field.repeat))
    for word in words:
        times = decoded[word].data["time"].astype("datetime64[s]")
        values = _values(decoded[word], field)
        for i in columns:
            colour = palette[i % len(palette)] if field.repeat > 1 else _PHASE_COLOURS.get(word)
            ax.plot(times, values[:, i], linestyle="none", marker=".", markersize=4,
                    color=colour)
    from matplotlib.dates import AutoDateLocator, ConciseDateFormatter
    locator = AutoDateLocator()
    ax.xaxis.set_major_locator(locator)
    ax.xaxis.set_major_formatter(ConciseDateFormatter(locator))
    _good_time_limits(ax, decoded)
    ax.set_xlabel("time (UTC)")
    ax.set_ylabel(axis_label(field, None if panel.index is None else panel.index + 1))


def _draw_cycle(ax, decoded):
    pressure_field = _pressure_field(decoded.catalogue)
    if pressure_field is None:
        _draw_timeline(ax, decoded)
    bad = _bad_samples(decoded)
    marked = False
    for word in decoded.written:
        samples = decoded[word]
        if not len(samples) or pressure_field is None:
            continue
        pressure = _values(samples, pressure_field)[:, 0]
        times = samples.data["time"].astype("datetime64[s]")
        seconds = samples.data["time"]
        label = (f"{word.replace('_', ' ')}: {len(samples)} samples, "
                 f"{_duration(int(seconds.max()) - int(seconds.min()))}")
        flagged = _marked(bad, word, ("time", pressure_field.name), len(samples))
        ax.plot(times[~flagged], pressure[~flagged], ".", markersize=3,
                color=_PHASE_COLOURS.get(word), label=label)
        marked |= _mark(ax, times, pressure, flagged)
    if marked:
        ax.plot([], [], "x", color="black", label=_QC_LABEL)
    _good_time_limits(ax, decoded)
    from matplotlib.dates import AutoDateLocator, ConciseDateFormatter
    locator = AutoDateLocator()
    ax.xaxis.set_major_locator(locator)
    ax.xaxis.set_major_formatter(ConciseDateFormatter(locator))
    ax.set_xlabel("time (UTC)")
    if pressure_field is not None:
        ax.set_ylabel("pressure (dbar)")
    ax.set_title(f"{decoded.name}: the cycle", fontsize="medium")
    if ax.get_legend_handles_labels()[0]:
        ax.legend(fontsize="small", loc="best")
    ax.grid(True, alpha=0.3)
    if not ax.yaxis_inverted():
        ax.invert_yaxis()


def _draw_profile(ax, panel, figure):
    decoded, field = panel.decoded, panel.field
    pressure_field = _pressure_field(decoded.catalogue)
    if panel.kind == "ts":
        _draw_ts(ax, decoded)
        return
    if pressure_field is None:
        _draw_series(ax, panel)
    elif panel.kind == "list":
        _draw_list(ax, decoded, field, pressure_field, figure)
    else:
        _draw_values(ax, panel, pressure_field)
    ax.set_title(decoded.name, fontsize="small")
    ax.grid(True, alpha=0.3)


def _draw_values(ax, panel, pressure_field):
    """Values against pressure. The main profile (the ascent) is drawn on
    top in thin lines; the other profile phases under it as wide, pale bands,
    so that both show where they coincide. Channels have a colour each."""
    from matplotlib.lines import Line2D

    decoded, field = panel.decoded, panel.field
    recipe = _RECIPES.get(decoded.sensor, _DEFAULT)
    words = _profile_words(decoded)
    main = _main_phase(decoded)
    words = [w for w in words if w != main] + [main]
    columns = [panel.index] if panel.index is not None else list(range(field.repeat))
    channels = panel.kind == "channels"
    if channels:
        from matplotlib import colormaps
        palette = colormaps["tab10" if field.repeat <= 10 else "tab20"].colors
    dark = _dark(decoded, field, pressure_field) if recipe.light else numpy.zeros(field.repeat)
    bad = _bad_samples(decoded)
    marked = False
    shown = []
    for word in words:
        samples = decoded[word]
        pressure = _values(samples, pressure_field)[:, 0]
        values = _values(samples, field) - dark
        # A flagged sample (its field or its pressure) is a mark only: out
        # of the lines and of the value range.
        flagged = _marked(bad, word, (field.name, pressure_field.name), len(samples))
        marks_at = values.copy()
        values[flagged] = numpy.nan
        under = word != main
        for i in columns:
            colour = palette[i % len(palette)] if channels else _PHASE_COLOURS.get(word)
            if panel.kind == "points":
                ax.plot(values[:, i], pressure, linestyle="none", marker=".",
                        markersize=5 if under else 3, alpha=0.5 if under else 1.0, color=colour)
            elif under:
                ax.plot(values[:, i], pressure, linewidth=4, alpha=0.35, color=colour,
                        solid_capstyle="round")
            else:
                ax.plot(values[:, i], pressure, linewidth=1.0, marker=".", markersize=2,
                        color=colour)
            shown.append(values[:, i])
        for i in columns:
            marked |= _mark(ax, marks_at[:, i], pressure, flagged)
    everything = numpy.concatenate(shown) if shown else numpy.empty(0)
    if _spans_decades(everything):
        ax.set_xscale("log")
        limits = _view_limits(numpy.log10(everything[everything > 0]), 0, 100)
        if limits is not None:
            ax.set_xlim(10 ** limits[0], 10 ** limits[1])
    else:
        # Radiometer counts keep the brightest (surface) values in view.
        limits = _view_limits(everything, *((0, 100) if recipe.light else (0.5, 99.5)))
        if limits is not None:
            ax.set_xlim(*limits)
    label = axis_label(field, None if panel.index is None else panel.index + 1)
    if recipe.light:
        label += " above its dark offset"
    ax.set_xlabel(label)
    # The legend: a colour per channel (or per phase), and how each phase is drawn.
    handles = []
    if channels:
        handles += [Line2D([], [], color=palette[i % len(palette)], linewidth=1.5,
                           label=f"{field.long_name.split(',')[0]} {i + 1}"
                           + (f" (dark {dark[i]:.0f})" if recipe.light else ""))
                    for i in columns]
    for word in words:
        under = word != main
        colour = "0.3" if channels else _PHASE_COLOURS.get(word)
        if panel.kind == "points":
            handle = Line2D([], [], linestyle="none", marker=".", markersize=8, color=colour,
                            alpha=0.5 if under else 1.0)
        else:
            handle = Line2D([], [], linewidth=4 if under else 1.0, alpha=0.35 if under else 1.0,
                            color=colour)
        handle.set_label(word.replace("_", " "))
        handles.append(handle)
    if marked:
        handles.append(Line2D([], [], linestyle="none", marker="x", color="black",
                              label=_QC_LABEL))
    ax.legend(handles=handles, fontsize="x-small", loc="best",
              ncol=2 if len(handles) > 8 else 1)


def _draw_list(ax, decoded, field, pressure_field, figure):
    """A list per sample (a spectrum, particle classes) as a heat map of list
    index against pressure, over the main profile's samples in pressure order;
    a log colour scale where the values span decades (class 1 would swamp the
    others), and blank where a value is missing or nothing was counted."""
    from matplotlib.colors import LogNorm, Normalize

    word = _main_phase(decoded)
    samples = decoded[word]
    pressure = _values(samples, pressure_field)[:, 0]
    values = _values(samples, field)
    order = numpy.argsort(pressure[numpy.isfinite(pressure)], kind="stable")
    keep = numpy.flatnonzero(numpy.isfinite(pressure))[order]
    pressure, values = pressure[keep], values[keep]
    if len(pressure) > 1:
        middle = (pressure[1:] + pressure[:-1]) / 2
        edges = numpy.concatenate([[2 * pressure[0] - middle[0]], middle,
                                   [2 * pressure[-1] - middle[-1]]])
    else:
        edges = numpy.concatenate([pressure - 1, pressure + 1])
    positive = values[numpy.isfinite(values) & (values > 0)]
    if _spans_decades(positive):
        shown = numpy.where(values > 0, values, numpy.nan)
        norm = LogNorm(*numpy.percentile(positive, [1, 99.5]), clip=True)
        scale = ", log scale"
    else:
        shown = values
        norm = Normalize(*(_robust_limits(values) or (0, 1)), clip=True)
        scale = ""
    image = ax.pcolormesh(numpy.arange(0.5, field.repeat + 1), edges,
                          numpy.ma.masked_invalid(shown), cmap="viridis", norm=norm,
                          shading="flat")
    unit = unit_text(field)
    figure.colorbar(image, cax=_beside(ax),
                    label=f"{field.long_name}{f' ({unit})' if unit else ''}{scale}")
    ax.set_xlabel(f"index in the list of {field.repeat} ({word.replace('_', ' ')})")


def _draw_ts(ax, decoded):
    """Conservative Temperature against Reference Salinity, with contours of
    potential density anomaly referenced to 0 dbar (sigma0).

    TEOS-10 (IOC, SCOR and IAPSO 2010, The international thermodynamic
    equation of seawater - 2010, Manual and Guides No. 56): Reference Salinity
    S_R = (35.16504/35) g/kg * S_P (section 2.4, eq. 2.4.1; Millero et al.
    2008, Deep-Sea Res. I 55, 50-72), taken for Absolute Salinity since the
    position (and so the salinity anomaly) is unknown; Conservative
    Temperature from in-situ temperature (section 3.3); sigma0 = rho(S_A, CT,
    0 dbar) - 1000 kg/m3 (section 3.6). Computed by the science library, as
    the derived values are."""
    salinity_field, temperature_field, pressure_field = _ts_fields(decoded)
    bad = _bad_samples(decoded)
    names = (salinity_field.name, temperature_field.name, pressure_field.name)
    for word in _profile_words(decoded):
        samples = decoded[word]
        # A sample with any of its three flagged 3 or 4 is left out.
        good = ~_marked(bad, word, names, len(samples))
        sp = _values(samples, salinity_field)[good, 0]
        t = _values(samples, temperature_field)[good, 0]
        p = _values(samples, pressure_field)[good, 0]
        sr, ct = _quality.reference_state(sp, t, p)
        ax.plot(sr, ct, ".", markersize=3, color=_PHASE_COLOURS.get(word),
                label=word.replace("_", " "))
    ax.autoscale()
    (x0, x1), (y0, y1) = ax.get_xlim(), ax.get_ylim()
    grid_sr, grid_ct = numpy.meshgrid(numpy.linspace(x0, x1, 80), numpy.linspace(y0, y1, 80))
    sigma0 = _quality.sigma0(grid_sr, grid_ct)
    contours = ax.contour(grid_sr, grid_ct, sigma0, colors="0.55", linewidths=0.6, levels=8)
    ax.clabel(contours, fontsize="x-small", fmt="%.2f")
    ax.set_xlim(x0, x1)
    ax.set_ylim(y0, y1)
    ax.set_xlabel("Reference Salinity (g/kg)")
    ax.set_ylabel("Conservative Temperature (°C)")
    ax.set_title(f"{decoded.name}: T–S, σ0 (kg/m³ − 1000)", fontsize="small")
    ax.legend(fontsize="x-small", loc="best", markerscale=3)
    ax.grid(True, alpha=0.3)


Paths = Union[PathArg, Decoded, Sequence[Union[PathArg, Decoded]]]


def plot(paths: Paths, output: Optional[PathArg] = None, library: Optional[PathArg] = None, *,
         ax=None, fig=None, sensor: Optional[str] = None, field: Optional[str] = None,
         qc="all", derive: Optional[bool] = None, position=None, positions=None):
    """A matplotlib Figure of one cycle: the cycle of the first file, then per
    file its profile panels (pressure increasing downward, over the file's
    own pressure range), each titled with the file's name. `paths` is one
    data file or several (of one cycle), or Decoded objects; `sensor` is as
    for xelo.decode.

    With `ax`, only one panel is drawn into that Axes: the field named
    `field` of the first file, else its first profile panel. With `fig`, the
    panels are drawn into that Figure. With `output` (.png, .svg, .pdf), the
    figure is also saved. Returns the Figure.

    Samples with a quality flag of 3 or 4 are drawn as crosses only, never
    joined, and left out of the T-S diagram and the axis ranges; qc="good"
    (or a set of flags to keep) leaves out the samples it does not keep.
    derive=False leaves out the T-S diagram;
    position= (latitude, longitude) or positions= (a float's table, see
    xelo.read_positions) is the cycle's position the quality tests use.

    Parameters
    ----------
    paths : str, os.PathLike, Decoded or a sequence of them
        The data files of one cycle, or what :func:`xelo.decode` gave.
    output : str or os.PathLike, optional
        A file to save the figure to (.png, .svg or .pdf).
    library : str or os.PathLike, optional
        The decoding library to use, in place of the one searched for.
    ax : matplotlib.axes.Axes, optional
        Draw one panel into these Axes.
    fig : matplotlib.figure.Figure, optional
        Draw the panels into this Figure.
    sensor : str, optional
        The sensor's name or tag, as ``xelo-decode --sensor`` takes it.
    field : str, optional
        With `ax`, the field to draw.
    qc : {"all", "good"} or set of int, default "all"
        "good" (or a set of flags to keep) leaves out the samples it does not
        keep; with "all", samples flagged 3 or 4 are drawn as crosses only.
    derive : bool, optional
        False leaves out the T-S diagram; by default (or True) a CTD
        file has one.
    position : tuple of float, optional
        The cycle's (latitude, longitude) the quality tests use.
    positions : str, os.PathLike or pandas.DataFrame, optional
        A float's positions by cycle (see :func:`xelo.read_positions`), in
        place of `position`.

    Returns
    -------
    matplotlib.figure.Figure
        The figure drawn into.

    Raises
    ------
    FileNotFoundError, PermissionError, IsADirectoryError
        When the file cannot be read.
    DecodeError
        When the file gives no decoded cycle.
    ValueError
        For an unknown sensor, no data file, a `field` the file does not vary,
        an unknown `qc`, or both `position` and `positions`.
    LibraryError
        When no library is found.

    Examples
    --------
    >>> fig = xelo.plot("F1234_042_sbe41.hex")
    >>> len(fig.axes)
    4
    """
    from ._views import _keep, _position_by_cycle
    from ._columns import _check_position
    from ._names import _identity_of

    keep = _keep(qc)
    if position is not None and positions is not None:
        raise ValueError("give position= or positions=, not both")
    by_cycle = _position_by_cycle(positions)
    fixed = _check_position(position)

    def position_of(decoded):
        if by_cycle is None:
            return fixed
        return _check_position(by_cycle.get(_identity_of(decoded.name)[1]))

    token = OPTIONS.set({"keep": keep, "derive": derive, "position": position_of})
    try:
        return _plot(paths, output, library, ax, fig, sensor, field)
    finally:
        OPTIONS.reset(token)


def _plot(paths, output, library, ax, fig, sensor, field):
    from matplotlib.figure import Figure

    if isinstance(paths, (str, bytes, os.PathLike, Decoded)):
        paths = [paths]
    decoded = [p if isinstance(p, Decoded) else decode(p, library, sensor=sensor)
               for p in paths]
    if not decoded:
        raise ValueError("no data file to plot")
    catalogue()
    if ax is not None:
        figure = ax.figure
        panels = _panels(decoded[0])
        if field is not None:
            panels = [p for p in panels if p.field is not None and p.field.name == field]
            if not panels:
                raise ValueError(f"{decoded[0].name} has no varying field {field!r}")
        if panels:
            _draw_profile(ax, panels[0], figure)
            if panels[0].kind != "ts":
                _limit_pressure(ax, decoded[0])
                ax.set_ylabel("pressure (dbar)")
        else:
            _draw_cycle(ax, decoded[0])
    else:
        figure = fig if fig is not None else Figure(layout="constrained")
        _layout(figure, decoded, resize=fig is None)
    if output is not None:
        # matplotlib takes a str or os.PathLike path, not bytes.
        figure.savefig(os.fsdecode(output) if isinstance(output, bytes) else output, dpi=100)
    return figure


def _limit_pressure(ax, decoded):
    limits = _pressure_limits(decoded)
    if limits is not None:
        ax.set_ylim(*limits)
    elif not ax.yaxis_inverted():
        ax.invert_yaxis()


def _layout(figure, decoded: Iterable[Decoded], resize: bool):
    """The cycle on top, then the panels of each file in rows of at most four,
    each file starting a row; a file's panels share its pressure axis."""
    per_file = [(d, _panels(d)) for d in decoded]
    columns = min(4, max([1] + [len(p) for _, p in per_file]))
    # A file whose samples carry nothing but pressure (trigger times) has
    # its cycle only.
    rows = [(d, panels[i:i + columns]) for d, panels in per_file
            for i in range(0, len(panels), columns)]
    if resize:
        figure.set_size_inches(max(9.0, 4.2 * columns), 3.4 + 4.2 * len(rows))
    if resize and not rows:
        figure.set_size_inches(9.0, 4.2)
    grid = figure.add_gridspec(1 + len(rows), columns, height_ratios=[0.8] + [1] * len(rows))
    cycle = figure.add_subplot(grid[0, :])
    _draw_cycle(cycle, next(iter(decoded)))
    shared = {}
    for r, (d, panels) in enumerate(rows, start=1):
        for c, panel in enumerate(panels):
            if panel.kind == "ts":
                ax = figure.add_subplot(grid[r, c])
                _draw_profile(ax, panel, figure)
                continue
            if _pressure_field(d.catalogue) is None:
                # Against time: every panel has its own value axis.
                ax = figure.add_subplot(grid[r, c])
                _draw_profile(ax, panel, figure)
                continue
            ax = figure.add_subplot(grid[r, c], sharey=shared.get(id(d)))
            _draw_profile(ax, panel, figure)
            if id(d) not in shared:
                shared[id(d)] = ax
                _limit_pressure(ax, d)
            ax.set_ylabel("pressure (dbar)" if c == 0 else "")
