"""The section of a float: one field of one sensor over its profiles (x,
placed by each profile's time, or by cycle) and pressure (y, increasing
downward).

Each profile is interpolated linearly in pressure onto a common grid and
drawn as a column of the float's usual spacing between cycles (the median
of its profiles' spacing per cycle) centred on the profile: a missing cycle
is a gap, and a cycle out of time order stands where its time puts it.
Nothing is extrapolated: beyond a profile's deepest or shallowest sample the
column is empty. Flagged values (3, 4) are masked unless qc="all"; the
colour range spans the 2nd to 98th percentile of the values drawn."""
import os

import numpy

from ._views import _keep

# Units as a person writes them, by the UDUNITS text of the catalogue.
_UNITS = {"degree_Celsius": "°C", "degrees_Celsius": "°C", "kg m-3": "kg m⁻³",
          "g/kg": "g kg⁻¹", "g kg-1": "g kg⁻¹", "umol/kg": "µmol kg⁻¹",
          "umol kg-1": "µmol kg⁻¹", "umol/l": "µmol l⁻¹", "umol L-1": "µmol l⁻¹",
          "mg/m^3": "mg m⁻³", "mg m-3": "mg m⁻³", "m-1": "m⁻¹", "m^-1": "m⁻¹",
          "percent": "%", "dbar": "dbar", "m": "m"}
_SALINITY = "sea_water_practical_salinity"


def unit_label(attrs):
    """A variable's unit as a person writes it (°C, PSS-78, kg m⁻³), or ""
    for a plain number."""
    if attrs.get("standard_name") == _SALINITY:
        return "PSS-78"
    units = str(attrs.get("units", ""))
    if units in ("", "1"):
        return ""
    if units in _UNITS:
        return _UNITS[units]
    return (units.replace("^-1", "⁻¹").replace("-1", "⁻¹").replace("^-2", "⁻²")
            .replace("-2", "⁻²").replace("^-3", "⁻³").replace("-3", "⁻³").replace("^2", "²"))


def _pressure_transform(scale):
    """The forward and inverse functions of the pressure axis: "linear",
    or "upper" (square root: the upper ocean stretched)."""
    if scale == "linear":
        return None
    if scale == "upper":
        return (lambda p: numpy.sqrt(numpy.clip(p, 0, None)), lambda y: numpy.square(y))
    raise ValueError(f"pressure_scale must be 'linear' or 'upper', not {scale!r}")


def _open(path_or_dataset, sensor, qc, derive, positions, parallel, library):
    import xarray

    from ._floats import open_float
    if isinstance(path_or_dataset, xarray.Dataset):
        return path_or_dataset
    return open_float(path_or_dataset, sensor=sensor, parallel=parallel, library=library,
                      positions=positions, derive=derive, qc="all")


def _column_width(places, cycles):
    """The width of one column: the median spacing of the profiles per
    cycle (so that a missing cycle leaves a gap of its width), or 1."""
    order = numpy.argsort(cycles, kind="stable")
    dx = numpy.diff(places[order])
    dc = numpy.diff(cycles[order]).astype(numpy.float64)
    ok = (dc > 0) & numpy.isfinite(dx) & (dx > 0)
    return float(numpy.median(dx[ok] / dc[ok])) if ok.any() else 1.0


def plot_section(path_or_dataset, sensor="sbe41", field="temperature", qc="good", ax=None, *,
                 phase="ascent", x="time", derive=False, pressure_scale="linear",
                 percentiles=(2, 98), vmin=None, vmax=None, cmap="viridis", positions=None,
                 parallel=False, library=None, levels=200):
    """Draws a section of `field` and returns the matplotlib Axes.

    path_or_dataset is a float's files or folder (as xelo.open_float takes)
    or a Dataset of xelo.open_float. qc="good" (default) masks values
    flagged 3 or 4, qc="all" shows every value, a set of flags keeps those.
    x="time" places each profile at its end time, x="cycle" at its cycle
    number. The colour range spans the `percentiles` of the values drawn
    (vmin=, vmax= fix it). pressure_scale="upper" stretches the upper ocean
    (square root of pressure). derive=True (a CTD) draws contours of σ0.
    ax= draws into the caller's Axes.

    Parameters
    ----------
    path_or_dataset : str, os.PathLike, a sequence of them, or xarray.Dataset
        A float's data files or folder, or what :func:`xelo.open_float` gave.
    sensor : str, default "sbe41"
        The sensor whose files are drawn.
    field : str, default "temperature"
        The field drawn.
    qc : {"all", "good"} or set of int, default "good"
        The flags of the values drawn (:func:`xelo.mask_qc`).
    ax : matplotlib.axes.Axes, optional
        Draw into these Axes instead of a new figure's.
    phase : str, default "ascent"
        The phase whose samples make the profiles.
    x : {"time", "cycle"}, default "time"
        Place each profile at its end time or at its cycle number.
    derive : bool, default False
        Add the TEOS-10 variables and draw contours of σ0 (a CTD; from the
        science library).
    pressure_scale : {"linear", "upper"}, default "linear"
        "upper" stretches the upper ocean (square root of pressure).
    percentiles : tuple of float, default (2, 98)
        The percentiles of the values drawn that span the colour range.
    vmin, vmax : float, optional
        Fix the colour range's ends.
    cmap : str or matplotlib.colors.Colormap, default "viridis"
        The colour map.
    positions : str, os.PathLike or pandas.DataFrame, optional
        A float's positions by cycle (:func:`xelo.read_positions`).
    parallel : bool, default False
        Decode the files as dask.delayed tasks, as :func:`xelo.open_float`.
    library : str or os.PathLike, optional
        The decoding library to use, in place of the one searched for.
    levels : int, default 200
        The number of pressures of the grid each profile is drawn on.

    Returns
    -------
    matplotlib.axes.Axes
        The Axes drawn into.

    Raises
    ------
    ValueError
        For an unknown `qc` or `x`, a field the sensor lacks, no samples of
        `phase`, no pressure, or a profile without time with x="time".
    FileNotFoundError
        For a path that names nothing.

    Examples
    --------
    >>> import matplotlib.axes
    >>> ax = xelo.plot_section("float", field="salinity", x="cycle")
    >>> isinstance(ax, matplotlib.axes.Axes), ax.get_ylabel()
    (True, 'pressure (dbar)')
    """
    import matplotlib.dates as mdates
    import matplotlib.pyplot as pyplot

    from ._views import to_profiles

    _keep(qc)  # a bad qc= is refused before any decoding
    transform = _pressure_transform(pressure_scale)
    if x not in ("time", "cycle"):
        raise ValueError(f"x must be 'time' or 'cycle', not {x!r}")
    ds = _open(path_or_dataset, sensor, qc, derive, positions, parallel, library)
    sensor = ds.attrs.get("sensor", sensor)
    if field not in ds or ds[field].dims != ("obs",) or field == "pressure":
        fields = [n for n, v in ds.data_vars.items()
                  if v.dims == ("obs",) and v.dtype.kind == "f"
                  and n not in ("latitude", "longitude") and not n.endswith("_qc")]
        raise ValueError(f"{sensor} has no field {field!r} to draw (one of: {', '.join(fields)})")
    profiles = to_profiles(ds, phase=phase, qc=qc)
    if profiles.sizes["N_PROF"] == 0 or profiles.sizes["N_LEVELS"] == 0:
        raise ValueError(f"the {sensor} files hold no {phase} samples")
    pressure = profiles["pressure"].values.astype(numpy.float64)
    if not numpy.isfinite(pressure).any():
        raise ValueError(f"the {sensor} {phase} profiles have no pressure to draw")
    grid = numpy.linspace(numpy.nanmin(pressure), numpy.nanmax(pressure), levels)

    def gridded(name):
        values = profiles[name].values.astype(numpy.float64)
        columns = numpy.full((len(grid), profiles.sizes["N_PROF"]), numpy.nan)
        for p in range(profiles.sizes["N_PROF"]):
            ok = numpy.isfinite(pressure[p]) & numpy.isfinite(values[p])
            if ok.sum() < 2:
                continue
            px, v = pressure[p][ok], values[p][ok]
            order = numpy.argsort(px, kind="stable")
            px, v = px[order], v[order]
            inside = (grid >= px[0]) & (grid <= px[-1])
            columns[inside, p] = numpy.interp(grid[inside], px, v)
        return columns

    columns = gridded(field)
    cycles = profiles["cycle_number"].values.astype(numpy.float64)
    if x == "time":
        times = profiles["time"].values
        if numpy.isnat(times).any():
            raise ValueError("a profile without time: draw with x='cycle'")
        places = mdates.date2num(times.astype("datetime64[s]"))
    else:
        places = cycles
    width = _column_width(places, cycles)

    drawn = columns[numpy.isfinite(columns)]
    if vmin is None or vmax is None:
        low, high = (numpy.percentile(drawn, percentiles) if drawn.size else (0.0, 1.0))
        vmin = low if vmin is None else vmin
        vmax = high if vmax is None else vmax
    if ax is None:
        _, ax = pyplot.subplots(figsize=(10, 5.5), layout="constrained")
    figure = ax.figure
    edges = numpy.concatenate([[grid[0]], (grid[1:] + grid[:-1]) / 2, [grid[-1]]])
    mesh = None
    for p in range(len(places)):
        mesh = ax.pcolormesh([places[p] - width / 2, places[p] + width / 2], edges,
                             columns[:, p:p + 1], cmap=cmap, vmin=vmin, vmax=vmax,
                             shading="flat")
    if derive and "sigma0" in profiles:
        sigma = gridded("sigma0")
        order = numpy.argsort(places, kind="stable")
        lines = ax.contour(places[order], grid, sigma[:, order], colors="white",
                           linewidths=0.7, levels=8)
        ax.clabel(lines, fmt="%.1f", fontsize=7)
    if transform is not None:
        ax.set_yscale("function", functions=transform)
    ax.set_ylim(grid[-1], grid[0])
    ax.set_xlim(places.min() - width, places.max() + width)
    ax.set_ylabel("pressure (dbar)")
    if x == "time":
        ax.xaxis_date()
        ax.set_xlabel("profile time (UTC)")
        marks = ax.secondary_xaxis("top")
        marks.set_xticks(places, [str(int(c)) for c in cycles])
        marks.set_xlabel("cycle")
        for label in ax.get_xticklabels():
            label.set_rotation(30)
            label.set_horizontalalignment("right")
    else:
        ax.set_xlabel("cycle")
    unit = unit_label(ds[field].attrs)
    name = ds[field].attrs.get("long_name", field)
    colour = figure.colorbar(mesh, ax=ax, pad=0.02, extend="both")
    colour.set_label(f"{name} ({unit})" if unit and unit not in name else name)
    float_id = ds.attrs.get("platform_id") or ds.attrs.get("float") or "?"
    shown = "all values" if _keep(qc) is None else (
        "flags 3, 4 masked" if qc == "good" else "flags " + ", ".join(map(str, _keep(qc))))
    contours = ", σ0 contours (kg m⁻³)" if derive and "sigma0" in profiles else ""
    ax.set_title(f"Float {float_id}: {sensor} {name}, {phase} profiles ({shown}){contours}")
    return ax


def section(paths_or_folder, sensor="sbe41", field="temperature", output=None, phase="ascent",
            parallel=False, library=None, levels=200, **options):
    """Draws the section (plot_section's options) and returns the matplotlib
    Figure, saved to `output` when given."""
    ax = plot_section(paths_or_folder, sensor=sensor, field=field, phase=phase,
                      parallel=parallel, library=library, levels=levels, **options)
    if output is not None:
        ax.figure.savefig(os.fsdecode(output) if isinstance(output, bytes) else output, dpi=110)
    return ax.figure
