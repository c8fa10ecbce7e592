"""What the quick-look plots draw of a data file: the recipe of each sensor
family, the panels and their fields, axis labels, robust value ranges, and
the samples that a quality flag of 3 or 4 marks (xelo._plot draws them)."""
import contextvars
from typing import List, Optional

import numpy

from ._catalogue import catalogue


_PHASE_COLOURS = {"descent": "tab:blue", "park": "tab:green", "deep_profile": "tab:purple",
                  "short_park": "tab:olive", "ascent": "tab:red", "surface": "tab:orange"}
# Drawn in this order: the ascent, the main profile, lies on top.
_PROFILE_PHASES = ("descent", "deep_profile", "ascent")
_PRESSURE = "sea_water_pressure"
_SALINITY = "sea_water_practical_salinity"
_TEMPERATURE = "sea_water_temperature"


class _Recipe:
    """How a sensor family's fields are drawn.

    points: values drawn as points, not joined (noisy values are drawn so
    in any family, as _noisy finds them);
    split: the values of a repeated field are unrelated (one panel each);
    list_from: a repeated field of at least this many values is a list, drawn
    as a heat map; ts: a T-S diagram;
    light: radiometer counts, drawn above their dark offset (the median of
    the deepest tenth of the profile) over the depths where light is seen."""

    def __init__(self, points=False, split=False, list_from=15, ts=False, light=False):
        self.points = points
        self.split = split
        self.list_from = list_from
        self.ts = ts
        self.light = light


_RECIPES = {
    "sbe41": _Recipe(ts=True),
    "ocr": _Recipe(light=True),
    "ramses": _Recipe(points=True, light=True),
    "uvp6_blk": _Recipe(split=True),
}
_DEFAULT = _Recipe()

# The options of the plot being drawn (xelo.plot's qc=, derive=, position=):
# {"keep": the flags kept or None for qc="all", "derive": None or True (the
# T-S diagram of a CTD) or False (none), "position": a function of a Decoded}.
OPTIONS = contextvars.ContextVar("xelo_plot_options", default={})

# Units as a person writes them (UDUNITS in the catalogue).
_UNIT_TEXT = {"degree_Celsius": "°C", "1": "", "percent": "%"}


def unit_text(field) -> str:
    """The unit of a field's axis label: °C, dbar; none for a number (and
    practical salinity, which is on the PSS-78 scale and has no unit)."""
    if field.standard_name == _SALINITY:
        return ""
    return _UNIT_TEXT.get(field.unit, field.unit.replace("^2", "²").replace("^-1", "⁻¹"))


def axis_label(field, index: Optional[int] = None) -> str:
    name = field.long_name
    if field.standard_name == _SALINITY and "PSS-78" not in name:
        name += " (PSS-78)"
    if index is not None:  # "value 3, as sent by the sensor"
        head, comma, rest = name.partition(",")
        name = f"{head} {index}{comma}{rest}"
    unit = unit_text(field)
    return f"{name} ({unit})" if unit else name


def _is_statistic(field) -> bool:
    """A deviation or median: the instrument's own statistics of the values,
    as the catalogue says."""
    return field.role != "value"


def _pressure_field(variant):
    for f in variant.fields:
        if f.standard_name == _PRESSURE and not _is_statistic(f):
            return f
    return None


def _values(samples, field):
    """A field's values as floats, NaN where masked: (n, repeat)."""
    data = numpy.asarray(samples.data[field.name], dtype=numpy.float64)
    values = numpy.where(samples.mask[field.name], numpy.nan, data)
    return values.reshape(len(samples), field.repeat)


def _robust_limits(values, low=0.5, high=99.5):
    """Limits holding all but the extreme 0.5 % at each end, padded by 5 %;
    None when nothing is finite."""
    finite = numpy.asarray(values, dtype=numpy.float64)
    finite = finite[numpy.isfinite(finite)]
    if not finite.size:
        return None
    a, b = numpy.percentile(finite, [low, high])
    if a == b:
        pad = abs(a) * 0.05 or 1.0
    else:
        pad = (b - a) * 0.05
    return a - pad, b + pad


def _spans_decades(values) -> bool:
    finite = numpy.asarray(values, dtype=numpy.float64)
    finite = finite[numpy.isfinite(finite)]
    if not finite.size or finite.min() <= 0:
        return False
    a, b = numpy.percentile(finite, [1, 99])
    return a > 0 and b / a >= 100


def _noisy(values) -> bool:
    """Values whose sample-to-sample steps are large against their range
    (more than a tenth of it, typically): joining them draws a zigzag."""
    finite = values[numpy.isfinite(values)]
    if finite.size < 4:
        return False
    limits = _robust_limits(finite)
    span = limits[1] - limits[0]
    return bool(span > 0 and numpy.median(numpy.abs(numpy.diff(finite))) > 0.1 * span)


def _main_phase(decoded):
    """The profile phase with the most samples (the ascent, as a rule)."""
    words = _profile_words(decoded)
    return max(reversed(words), key=lambda w: len(decoded[w])) if words else None


def _dark(decoded, field, pressure_field):
    """Per value of a radiometer field, its dark offset: the median of the
    deepest tenth of the main profile's samples."""
    samples = decoded[_main_phase(decoded)]
    pressure = _values(samples, pressure_field)[:, 0]
    values = _values(samples, field)
    order = numpy.argsort(numpy.where(numpy.isfinite(pressure), pressure, -numpy.inf))
    deepest = values[order[-max(1, len(order) // 10):]]
    return numpy.nanmedian(deepest, axis=0) if len(deepest) else numpy.zeros(field.repeat)


def _lit_depth(decoded, field, pressure_field):
    """The deepest pressure where some value stands more than 1 % of its
    range above its dark offset; None when none does."""
    dark = _dark(decoded, field, pressure_field)
    words = _profile_words(decoded)
    above = {w: _values(decoded[w], field) - dark for w in words}
    span = numpy.nanmax(numpy.abs(numpy.concatenate(list(above.values()))), axis=0)
    deepest = None
    for word in words:
        pressure = _values(decoded[word], pressure_field)[:, 0]
        lit = (numpy.abs(above[word]) > 0.01 * numpy.where(span > 0, span, numpy.inf)).any(axis=1)
        lit &= numpy.isfinite(pressure)
        if lit.any():
            depth = float(pressure[lit].max())
            deepest = depth if deepest is None else max(deepest, depth)
    return deepest


def _profile_words(decoded):
    words = [w for w in _PROFILE_PHASES if w in decoded.written and len(decoded[w])]
    # A sensor with no profile samples: show what there is.
    return words or [w for w in decoded.written if len(decoded[w])]


class _Panel:
    """One profile panel: a field (all its values, or value `index`)."""

    def __init__(self, decoded, field, index=None, kind="line"):
        self.decoded = decoded
        self.field = field
        self.index = index
        self.kind = kind  # "line", "points", "channels", "list", "ts"


def _panels(decoded) -> List[_Panel]:
    """The panels of one file, in catalogue order: every field other than
    pressure and the statistics whose values vary."""
    recipe = _RECIPES.get(decoded.sensor, _DEFAULT)
    words = _profile_words(decoded)
    pressure = _pressure_field(decoded.catalogue)
    panels = []
    for f in decoded.catalogue.fields:
        if f is pressure or _is_statistic(f):
            continue
        values = numpy.concatenate([_values(decoded[w], f) for w in words] or
                                   [numpy.empty((0, f.repeat))])
        varies = [numpy.nanmin(c) != numpy.nanmax(c) if numpy.isfinite(c).any() else False
                  for c in values.T]
        if not any(varies):
            continue
        if f.repeat >= recipe.list_from:
            panels.append(_Panel(decoded, f, kind="list"))
        elif f.repeat > 1 and recipe.split:
            panels.extend(_Panel(decoded, f, i, "points" if recipe.points or _noisy(values[:, i])
                                 else "line") for i in range(f.repeat) if varies[i])
        elif f.repeat > 1:
            panels.append(_Panel(decoded, f, kind="channels"))
        else:
            panels.append(_Panel(decoded, f, kind="points" if recipe.points or
                                 _noisy(values[:, 0]) else "line"))
    derive = OPTIONS.get().get("derive")
    if recipe.ts and derive is not False and _ts_fields(decoded) is not None:
        panels.append(_Panel(decoded, None, kind="ts"))
    return panels


def _ts_fields(decoded):
    fields = {f.standard_name: f for f in decoded.catalogue.fields if not _is_statistic(f)}
    if _SALINITY in fields and _TEMPERATURE in fields and _PRESSURE in fields:
        return fields[_SALINITY], fields[_TEMPERATURE], fields[_PRESSURE]
    return None


def _pressure_limits(decoded):
    """The pressure range of the file's profile samples, shallow end on top;
    for radiometers, down to a little below the deepest light seen."""
    field = _pressure_field(decoded.catalogue)
    if field is None:
        return None
    bad = _bad_samples(decoded)
    # A pressure flagged 3 or 4 is left out of the range (it is a mark).
    values = numpy.concatenate([
        numpy.where(_marked(bad, w, (field.name,), len(decoded[w])), numpy.nan,
                    _values(decoded[w], field)[:, 0])
        for w in _profile_words(decoded)] or [numpy.empty(0)])
    finite = values[numpy.isfinite(values)]
    if not finite.size:
        return None
    low, high = max(0.0, float(finite.min())), float(finite.max())
    if _RECIPES.get(decoded.sensor, _DEFAULT).light:
        depths = [_lit_depth(decoded, f, field) for f in decoded.catalogue.fields
                  if f.repeat > 1 and not _is_statistic(f) and f is not field]
        depths = [d for d in depths if d is not None]
        if depths:
            high = min(high, 1.3 * max(depths) + 5.0)
    pad = max((high - low) * 0.03, 1.0)
    # Never clipped at 0: a sample at the surface must not touch the frame.
    return high + pad, low - pad


def _duration(seconds):
    seconds = int(round(seconds))
    if seconds < 60:
        return f"{seconds} s"
    hours, minutes = divmod(seconds // 60, 60)
    return f"{hours} h {minutes:02d} min" if hours else f"{minutes} min"


def _bad_samples(decoded):
    """Per phase word and flagged field name (and "time"), True where the
    sample's flag is 3 or 4; pressure's flag counts for every field."""
    from ._columns import _Columns, _Quality

    options = OPTIONS.get()
    keep = options.get("keep")
    position = options.get("position", lambda d: None)(decoded)

    def judged(flag):
        if keep is None:
            return (flag >= 3) & (flag <= 4)
        return ~numpy.isin(flag, keep) & (flag != 9)

    cols = _Columns(decoded)
    quality = _Quality(cols, position, False)
    words = catalogue().phases
    bad = {}
    for code in numpy.unique(cols.phase):
        rows = cols.phase == code
        flags = {"time": judged(quality.flag("time")[rows])}
        for variable, field in quality.fields.items():
            flags[field.name] = judged(quality.flag(variable)[rows])
        bad[words[code]] = flags
    return bad


def _marked(bad, word, names, n):
    """True for the samples of `word` with a bad flag in any of `names`."""
    marks = numpy.zeros(n, dtype=bool)
    for name in names:
        if name in bad.get(word, {}):
            marks |= bad[word][name]
    return marks


def _mark(ax, x, y, marks):
    """Crosses on the marked samples (none when the plot leaves flagged
    samples out: qc other than "all"); True when there was one."""
    if OPTIONS.get().get("keep") is not None:
        return False
    if marks.any():
        ax.plot(x[marks], y[marks], "x", color="black", markersize=6, markeredgewidth=1.2,
                zorder=5)
    return bool(marks.any())


_QC_LABEL = "QC flag 3 or 4"
