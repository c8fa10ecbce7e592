"""The map of a float: its positions per cycle (xelo.read_positions) as a
track coloured by cycle, the first position marked as the start and the
last as the end. With Debian's python3-cartopy and its coastline data
installed the map is a cartopy map with coastlines; otherwise (or with
coastlines=False) plain longitude-latitude axes. Nothing is downloaded."""
import os

import numpy

from ._views import read_positions


def _coastlines_available():
    """True when cartopy imports and its Natural Earth coastlines are on
    disk (cartopy would otherwise try to download them)."""
    try:
        import cartopy
        import cartopy.io.shapereader as shapereader
    except Exception:  # not installed, or broken: plain axes
        return False
    try:
        path = shapereader.natural_earth(resolution="110m", category="physical",
                                         name="coastline") if _offline_ok(cartopy) else None
    except Exception:
        return False
    return path is not None and os.path.exists(path)


def _offline_ok(cartopy):
    """True when cartopy's coastline file is already in its data folders:
    asking for one that is not would download it."""
    folders = [cartopy.config.get("pre_existing_data_dir", ""), cartopy.config.get("data_dir", "")]
    for folder in filter(None, folders):
        for root, _, files in os.walk(folder):
            if any(f.startswith("ne_110m_coastline") and f.endswith(".shp") for f in files):
                return True
    return False


def plot_float_map(positions, ax=None, *, float_id=None, coastlines=None, cmap="viridis",
                   margin=1.0):
    """Draws a float's track and returns the matplotlib Axes.

    positions is a CSV file "cycle,time,latitude,longitude[,position_qc]"
    or a DataFrame (xelo.read_positions). Positions flagged 3 or 4 are left
    out of the track. coastlines=None draws coastlines when cartopy and its
    data are installed, False never, True requires them (ValueError when
    missing). ax= draws into the caller's Axes (a cartopy GeoAxes for
    coastlines).

    Parameters
    ----------
    positions : str, os.PathLike or pandas.DataFrame
        The float's positions by cycle (:func:`xelo.read_positions`).
    ax : matplotlib.axes.Axes, optional
        Draw into these Axes (a cartopy GeoAxes for coastlines).
    float_id : str, optional
        The float named in the title.
    coastlines : bool, optional
        None draws coastlines when cartopy and its data are installed,
        False never, True requires them.
    cmap : str or matplotlib.colors.Colormap, default "viridis"
        The colour map of the cycle numbers.
    margin : float, default 1.0
        Degrees shown around the track.

    Returns
    -------
    matplotlib.axes.Axes
        The Axes drawn into.

    Raises
    ------
    ValueError
        For no position to draw (every one flagged 3 or 4), or
        coastlines=True without cartopy and its data.

    Examples
    --------
    >>> import matplotlib.axes
    >>> ax = xelo.plot_float_map("float/POSITIONS.csv", float_id="F5678", coastlines=False)
    >>> isinstance(ax, matplotlib.axes.Axes), ax.get_xlabel()
    (True, 'longitude (°E)')
    """
    import matplotlib.pyplot as pyplot

    table = read_positions(positions)
    table = table[~table["position_qc"].isin([3, 4])]
    if not len(table):
        raise ValueError("no position to draw")
    lon = table["longitude"].to_numpy()
    lat = table["latitude"].to_numpy()
    cycles = table["cycle"].to_numpy()
    with_coast = _coastlines_available() if coastlines is None else bool(coastlines)
    if coastlines and not _coastlines_available():
        raise ValueError("coastlines need python3-cartopy and its Natural Earth data")
    extra = {}
    if with_coast:
        import cartopy.crs as ccrs
        extra = {"transform": ccrs.PlateCarree()}
        if ax is None:
            figure = pyplot.figure(figsize=(7, 6), layout="constrained")
            ax = figure.add_subplot(projection=ccrs.PlateCarree())
        ax.coastlines(resolution="110m", linewidth=0.6)
        ax.gridlines(draw_labels=True, linewidth=0.3)
    elif ax is None:
        _, ax = pyplot.subplots(figsize=(7, 6), layout="constrained")
    ax.plot(lon, lat, "-", color="0.55", linewidth=0.8, zorder=1, **extra)
    points = ax.scatter(lon, lat, c=cycles, cmap=cmap, s=30, zorder=2, edgecolors="none",
                        **extra)
    ax.plot(lon[:1], lat[:1], marker="^", color="tab:green", markersize=11, linestyle="none",
            markeredgecolor="black", zorder=3, label=f"start (cycle {cycles[0]})", **extra)
    ax.plot(lon[-1:], lat[-1:], marker="s", color="tab:red", markersize=10, linestyle="none",
            markeredgecolor="black", zorder=3, label=f"end (cycle {cycles[-1]})", **extra)
    span = max(numpy.ptp(lon), numpy.ptp(lat), 0.5) / 2 + margin
    mid_lon, mid_lat = (lon.min() + lon.max()) / 2, (lat.min() + lat.max()) / 2
    if with_coast:
        ax.set_extent([mid_lon - span, mid_lon + span, max(mid_lat - span, -90),
                       min(mid_lat + span, 90)], crs=extra["transform"])
    else:
        ax.set_xlim(mid_lon - span, mid_lon + span)
        ax.set_ylim(max(mid_lat - span, -90), min(mid_lat + span, 90))
        ax.set_aspect(1 / max(numpy.cos(numpy.radians(mid_lat)), 0.1))
        ax.set_xlabel("longitude (°E)")
        ax.set_ylabel("latitude (°N)")
        ax.grid(linewidth=0.3)
    colour = ax.figure.colorbar(points, ax=ax, pad=0.02, shrink=0.8)
    colour.set_label("cycle")
    ax.legend(loc="best", fontsize=8)
    first, last = table["time"].iloc[0], table["time"].iloc[-1]
    name = f"Float {float_id}" if float_id else "Float"
    ax.set_title(f"{name}: cycles {cycles[0]} to {cycles[-1]}, "
                 f"{first:%Y-%m-%d} to {last:%Y-%m-%d}")
    return ax
