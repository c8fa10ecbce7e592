"""The section of a float: one field of one sensor over time (x) and
pressure (y, increasing downward). Each cycle's profile (the ascent by
default) is interpolated linearly in pressure onto a common grid and drawn
as a column reaching halfway to its neighbours' times; the profiles' times
are marked along the top. Nothing is extrapolated: beyond a profile's
deepest or shallowest sample the column is empty."""
import os

import numpy

from ._floats import open_float, to_profiles


def _edges(centres):
    """Edges halfway between sorted centres, the outer ones mirrored."""
    centres = numpy.asarray(centres, dtype=numpy.float64)
    if centres.size == 1:
        return numpy.array([centres[0] - 0.5, centres[0] + 0.5])
    middle = (centres[1:] + centres[:-1]) / 2
    return numpy.concatenate([[2 * centres[0] - middle[0]], middle,
                              [2 * centres[-1] - middle[-1]]])


def section(paths_or_folder, sensor="sbe41", field="temperature", output=None, phase="ascent",
            parallel=False, library=None, levels=200):
    """Draws the section; returns the matplotlib Figure (saved to `output`
    when given). ValueError for a field the sensor does not have or a
    phase without samples."""
    import matplotlib.dates as mdates
    import matplotlib.pyplot as pyplot

    ds = open_float(paths_or_folder, sensor=sensor, parallel=parallel, library=library)
    if field not in ds or ds[field].dims != ("obs",) or field == "pressure":
        fields = [n for n, v in ds.data_vars.items()
                  if v.dims == ("obs",) and n not in ("phase", "mode", "latitude", "longitude")]
        raise ValueError(f"{sensor} has no field {field!r} to draw (one of: {', '.join(fields)})")
    profiles = to_profiles(ds, phase=phase)
    if profiles.sizes["profile"] == 0 or profiles.sizes["level"] == 0:
        raise ValueError(f"the {sensor} files hold no {phase} samples")
    pressure = profiles["pressure"].values.astype(numpy.float64)
    values = profiles[field].values.astype(numpy.float64)
    grid = numpy.linspace(numpy.nanmin(pressure), numpy.nanmax(pressure), levels)
    columns = numpy.full((len(grid), profiles.sizes["profile"]), numpy.nan)
    for p in range(profiles.sizes["profile"]):
        ok = numpy.isfinite(pressure[p]) & numpy.isfinite(values[p])
        if ok.sum() < 2:
            continue
        x, y = pressure[p][ok], values[p][ok]
        inside = (grid >= x.min()) & (grid <= x.max())
        columns[inside, p] = numpy.interp(grid[inside], x, y)
    # A profile's time: the middle of its samples.
    times = profiles["time"].values.astype("datetime64[s]").astype(numpy.float64)
    centres = numpy.array([numpy.nanmedian(numpy.where(numpy.isnat(profiles["time"].values[p]),
                                                       numpy.nan, times[p]))
                           for p in range(profiles.sizes["profile"])])
    days = mdates.date2num(centres.astype("datetime64[s]"))

    figure, axes = pyplot.subplots(figsize=(10, 5.5), layout="constrained")
    mesh = axes.pcolormesh(_edges(days), _edges(grid), columns, cmap="viridis", shading="flat")
    axes.xaxis_date()
    axes.set_ylim(_edges(grid)[-1], _edges(grid)[0])
    axes.set_ylabel("pressure (dbar)")
    axes.set_xlabel("time (UTC)")
    marks = axes.secondary_xaxis("top")
    marks.set_xticks(days, [str(int(c)) for c in profiles["cycle_number"].values])
    marks.set_xlabel("cycle")
    units = ds[field].attrs.get("units", "")
    long_name = ds[field].attrs.get("long_name", field)
    colour = figure.colorbar(mesh, ax=axes)
    colour.set_label(f"{field} ({units})" if units else field)
    axes.set_title(f"Float {ds.attrs.get('float', '')}: {sensor} {long_name}, {phase} profiles")
    figure.autofmt_xdate()
    if output is not None:
        figure.savefig(os.fsdecode(output) if isinstance(output, bytes) else output, dpi=110)
    return figure
