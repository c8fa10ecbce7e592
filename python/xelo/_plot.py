"""Quick-look plots: the cycle (pressure against time, coloured by phase)
and one profile panel per varying field of each sensor against pressure,
pressure increasing downward on a shared axis. Descent and ascent are
overlaid in two colours; radiometer channels use a log x axis; lists (SUNA,
UVP6, RAMSES) are drawn as a heat map of list index against pressure.
Samples with a quality flag of 3 or 4 (in the panel's field, its pressure or
its time) are marked with a black cross."""
import os

import numpy

from ._catalogue import catalogue
from ._decode import Decoded, decode

_PHASE_COLOURS = {"descent": "tab:blue", "park": "tab:green", "deep_profile": "tab:purple",
                  "short_park": "tab:olive", "ascent": "tab:red", "surface": "tab:orange"}
# Drawn in this order, so that the descent lies over the longer ascent.
_PROFILE_PHASES = ("ascent", "deep_profile", "descent")
_RADIOMETERS = ("ocr", "ramses")


def _duration(seconds):
    seconds = int(round(seconds))
    if seconds < 60:
        return f"{seconds} s"
    hours, minutes = divmod(seconds // 60, 60)
    return f"{hours} h {minutes:02d} min" if hours else f"{minutes} min"


def _pressure_field(variant):
    for f in variant.fields:
        if f.name == "pressure":
            return f
    return None


def _values(samples, field):
    """A field's values as floats, NaN where masked: (n,) or (n, repeat)."""
    data = numpy.asarray(samples.data[field.name], dtype=numpy.float64)
    return numpy.where(samples.mask[field.name], numpy.nan, data)


def _varying_fields(decoded):
    """The fields other than pressure whose values vary over the samples."""
    fields = []
    for f in decoded.catalogue.fields:
        # Pressure is the axis; deviations and medians are the instrument's own
        # statistics of the same quantities.
        if "pressure" in f.name or f.name.endswith("_sd") or f.name.startswith("median_"):
            continue
        values = numpy.concatenate([_values(decoded[w], f).reshape(len(decoded[w]), f.repeat)
                                    for w in decoded.written] or [numpy.empty((0, f.repeat))])
        finite = values[numpy.isfinite(values)]
        if finite.size and finite.min() != finite.max():
            fields.append(f)
    return fields


def _is_list(field):
    return field.repeat > 1 and not field.name.endswith("channel")


def _bad_samples(decoded):
    """Per phase word and flagged field name (and "time"), True where the
    sample's flag is 3 or 4; pressure's flag counts for every field."""
    from ._tables import _Columns, _Quality

    cols = _Columns(decoded)
    quality = _Quality(cols, None, False)
    words = catalogue().phases
    bad = {}
    for code in numpy.unique(cols.phase):
        rows = cols.phase == code
        flags = {"time": quality.flag("time")[rows] >= 3}
        for variable, field in quality.fields.items():
            flag = quality.flag(variable)[rows]
            flags[field.name] = (flag >= 3) & (flag <= 4)
        bad[words[code]] = flags
    return bad


def _marked(bad, word, names, n):
    """True for the samples of `word` with a bad flag in any of `names`."""
    marks = numpy.zeros(n, dtype=bool)
    for name in names:
        if name in bad.get(word, {}):
            marks |= bad[word][name]
    return marks


def _mark(ax, x, y, marks, labelled):
    if marks.any():
        ax.plot(x[marks], y[marks], "x", color="black", markersize=6, markeredgewidth=1.2,
                label=None if labelled else "QC flag 3 or 4", zorder=5)
        return True
    return labelled


def _cycle_panel(ax, decoded):
    bad = _bad_samples(decoded)
    pressure_name = _pressure_field(decoded.catalogue).name
    labelled = False
    for word in decoded.written:
        samples = decoded[word]
        if not len(samples):
            continue
        pressure = _values(samples, _pressure_field(decoded.catalogue))
        times = samples.data["time"].astype("datetime64[s]")
        seconds = samples.data["time"]
        label = (f"{word.replace('_', ' ')}: {len(samples)} samples, "
                 f"{_duration(int(seconds.max()) - int(seconds.min()))}")
        ax.plot(times, pressure, ".", markersize=3, color=_PHASE_COLOURS.get(word), label=label)
        labelled = _mark(ax, times, pressure,
                         _marked(bad, word, ("time", pressure_name), len(samples)), labelled)
    from matplotlib.dates import AutoDateLocator, ConciseDateFormatter
    locator = AutoDateLocator()
    ax.xaxis.set_major_locator(locator)
    ax.xaxis.set_major_formatter(ConciseDateFormatter(locator))
    ax.set_xlabel("time (UTC)")
    ax.set_ylabel("pressure (dbar)")
    ax.set_title(f"{decoded.name}: the cycle")
    ax.legend(fontsize="small", loc="best")
    ax.grid(True, alpha=0.3)


def _profile_panel(ax, decoded, field, figure):
    pressure_field = _pressure_field(decoded.catalogue)
    words = [w for w in _PROFILE_PHASES if w in decoded.written and len(decoded[w])]
    if not words:  # a sensor with no profile samples: show what there is
        words = [w for w in decoded.written if len(decoded[w])]
    if _is_list(field):
        rows = [(_values(decoded[w], pressure_field), _values(decoded[w], field)) for w in words]
        pressure = numpy.concatenate([p for p, _ in rows])
        values = numpy.concatenate([v for _, v in rows])
        index = numpy.broadcast_to(numpy.arange(1, field.repeat + 1), values.shape)
        keep = numpy.isfinite(values) & numpy.isfinite(pressure)[:, None]
        pressures = numpy.broadcast_to(pressure[:, None], values.shape)
        image = ax.scatter(index[keep], pressures[keep], c=values[keep], marker="s", s=12,
                           cmap="viridis", linewidths=0)
        figure.colorbar(image, ax=ax, label=field.name if field.unit == "1" else field.unit)
        ax.set_xlabel(f"{field.name} index")
    else:
        bad = _bad_samples(decoded)
        labelled = False
        for word in words:
            samples = decoded[word]
            pressure = _values(samples, pressure_field)
            values = _values(samples, field).reshape(len(samples), field.repeat)
            for i in range(values.shape[1]):
                label = word.replace("_", " ") if i == 0 else None
                ax.plot(values[:, i], pressure, ".-", markersize=2, linewidth=0.6, label=label,
                        color=_PHASE_COLOURS.get(word), alpha=1.0 if values.shape[1] == 1 else 0.6)
            if field.repeat == 1:
                marks = _marked(bad, word, (field.name, pressure_field.name), len(samples))
                labelled = _mark(ax, values[:, 0], pressure, marks, labelled)
        if decoded.sensor in _RADIOMETERS and field.repeat > 1:
            finite = numpy.concatenate([_values(decoded[w], field).ravel() for w in words])
            low, high = numpy.nanmin(finite), numpy.nanmax(finite)
            if low > 0:
                from matplotlib.ticker import FormatStrFormatter, NullFormatter
                ax.set_xscale("log")
                ax.set_xticks(numpy.geomspace(low, high, 3))
                ax.xaxis.set_major_formatter(FormatStrFormatter("%.3g"))
                ax.xaxis.set_minor_formatter(NullFormatter())
        unit = "" if field.unit == "1" else f" ({field.unit})"
        ax.set_xlabel(f"{field.name}{unit}" + (f", {field.repeat} values" if field.repeat > 1
                                                else ""))
        ax.legend(fontsize="x-small", loc="best", markerscale=3)
    ax.set_title(f"{decoded.sensor}: {field.long_name}", fontsize="small")
    ax.grid(True, alpha=0.3)


def plot(paths, output=None, library=None):
    """A matplotlib Figure of one cycle: the cycle of the first file, then the
    profile panels of every file, all on one pressure axis that increases
    downward. `paths` is one data file or several (of one cycle), or Decoded
    objects. With `output` (.png, .svg, .pdf), the figure is also saved."""
    from matplotlib.figure import Figure

    if isinstance(paths, (str, bytes, os.PathLike, Decoded)):
        paths = [paths]
    decoded = [p if isinstance(p, Decoded) else decode(p, library) for p in paths]
    if not decoded:
        raise ValueError("no data file to plot")
    catalogue()
    panels = [(d, f) for d in decoded for f in _varying_fields(d)]
    columns = min(4, max(1, len(panels)))
    rows = 1 + (len(panels) + columns - 1) // columns
    figure = Figure(figsize=(max(9.0, 4.2 * columns), 4.0 * rows), layout="constrained")
    grid = figure.add_gridspec(rows, columns)
    cycle = figure.add_subplot(grid[0, :])
    _cycle_panel(cycle, decoded[0])
    for n, (d, field) in enumerate(panels):
        ax = figure.add_subplot(grid[1 + n // columns, n % columns], sharey=cycle)
        _profile_panel(ax, d, field, figure)
        if n % columns == 0:
            ax.set_ylabel("pressure (dbar)")
    cycle.invert_yaxis()
    names = ", ".join(d.name for d in decoded)
    figure.suptitle(names if len(names) < 120 else f"{len(decoded)} files")
    if output is not None:
        figure.savefig(output, dpi=100)
    return figure
