"""The views a float's user keeps: quality-flag masks (qc=), a float's
positions per cycle (positions=), profiles as the profile community reads
them (to_profiles) and profiles on standard pressure levels
(interp_std_levels).

qc= is one of
    "all" (or None)  every value as decoded;
    "good"           values flagged 3 (probably bad) or 4 (bad) masked;
    a set of flags   only values whose flag is in the set kept,
                     e.g. {1, 2}.
A masked value is NaN (NaT for a time); the sample, its flags and the
shape of the data stay, so that profiles keep their levels.
"""
import os

import numpy

from . import _quality

# The flags "good" leaves out.
_BAD = (_quality.PROBABLY_BAD, _quality.BAD)

# From least to most doubtful: the order in which "the worst flag" of
# several is chosen (interp_std_levels). A missing value (9) is never a
# neighbour: missing values are not used.
_SEVERITY = (_quality.GOOD, _quality.PROBABLY_GOOD, _quality.NO_QC, _quality.PROBABLY_BAD,
             _quality.BAD, _quality.MISSING)

# The inputs of the TEOS-10 variables: their values are masked where one of
# these flags is not kept.
_DERIVED_FROM = ("pressure_qc", "temperature_qc", "salinity_qc")


def _keep(qc):
    """The flags kept by `qc` as a sorted tuple, or None for every value."""
    if qc is None or (isinstance(qc, str) and qc == "all"):
        return None
    if isinstance(qc, str):
        if qc == "good":
            return tuple(f for f in _quality.FLAG_VALUES if f not in _BAD)
        raise ValueError(f"qc must be 'all', 'good' or a set of flags, not {qc!r}")
    try:
        flags = {int(f) for f in qc}
    except (TypeError, ValueError):
        raise ValueError(f"qc must be 'all', 'good' or a set of flags, not {qc!r}") from None
    unknown = flags - set(_quality.FLAG_VALUES)
    if unknown:
        raise ValueError(f"qc names flags that do not exist: {sorted(unknown)} (flags are "
                         f"{', '.join(map(str, _quality.FLAG_VALUES))})")
    return tuple(sorted(flags))


def _flags_of(ds, name):
    """The names of the flag variables that judge variable `name`."""
    if name.endswith("_qc"):
        return []
    text = ds[name].attrs.get("ancillary_variables", "")
    flags = [f for f in text.split() if f.endswith("_qc") and f in ds.variables]
    if not flags and name in {d[0] for d in _quality.DERIVED}:
        flags = [f for f in _DERIVED_FROM if f in ds.variables]
    return flags


def mask_qc(ds, qc):
    """`ds` (a Dataset of the report's variables, or profiles) with every
    value whose flag `qc` does not keep masked: NaN, or NaT for a time.
    Flags and shapes stay; integer fields have no flag and stay as they
    are. Returns `ds` itself for qc="all".

    Parameters
    ----------
    ds : xarray.Dataset
        The report's variables (:func:`xelo.open_dataset`,
        :func:`xelo.open_float`) or profiles (:func:`xelo.to_profiles`).
    qc : {"all", "good"} or set of int
        "all" (or None) keeps every value, "good" masks those flagged 3
        (probably bad) or 4 (bad), a set of flags keeps only values whose
        flag is in it, e.g. {1, 2}.

    Returns
    -------
    xarray.Dataset
        A copy of `ds` with the values not kept masked, attrs["qc"] naming
        what was kept; `ds` itself for qc="all".

    Raises
    ------
    ValueError
        For an unknown `qc` or a flag that does not exist.

    Examples
    --------
    >>> ds = xelo.open_dataset("F1234_050_sbe41.hex")
    >>> good = xelo.mask_qc(ds, "good")
    >>> int(ds["temperature"].isnull().sum()), int(good["temperature"].isnull().sum())
    (0, 3)
    >>> good.sizes == ds.sizes, good.attrs["qc"]
    (True, 'good')
    """
    keep = _keep(qc)
    if keep is None:
        return ds
    out = ds.copy()
    for name in list(ds.variables):
        flags = _flags_of(ds, name)
        if not flags:
            continue
        var = ds[name]
        kind = var.dtype.kind
        if kind not in "fM":
            continue
        bad = numpy.zeros(var.shape, dtype=bool)
        for flag in flags:
            f = ds[flag]
            if f.dims != var.dims[:f.ndim]:
                continue
            judged = ~numpy.isin(f.values, keep)
            bad |= judged.reshape(judged.shape + (1,) * (var.ndim - f.ndim))
        if not bad.any():
            continue
        empty = numpy.datetime64("NaT") if kind == "M" else numpy.nan
        out[name] = var.copy(data=numpy.where(bad, empty, var.values))
    out.attrs["qc"] = "good" if qc == "good" else " ".join(map(str, keep))
    return out


def read_positions(positions):
    """A float's positions, one row per cycle, as a pandas DataFrame with
    columns cycle (int), time (UTC datetime64), latitude, longitude and
    position_qc (int8; 0, no quality control, where the table has none).

    `positions` is a DataFrame with those columns or the path of a CSV file
    "cycle,time,latitude,longitude[,position_qc]" whose times are ISO 8601
    UTC ("2020-05-15T06:00:00Z"). ValueError for a missing column, a cycle
    given twice or a position out of range.

    Parameters
    ----------
    positions : str, os.PathLike or pandas.DataFrame
        The CSV file "cycle,time,latitude,longitude[,position_qc]", or a
        DataFrame with those columns.

    Returns
    -------
    pandas.DataFrame
        One row per cycle, in cycle order.

    Raises
    ------
    ValueError
        For a missing column, a cycle given twice or a position out of range.
    FileNotFoundError
        When the CSV file does not exist.

    Examples
    --------
    >>> table = xelo.read_positions("float/POSITIONS.csv")
    >>> list(table.columns), len(table)
    (['cycle', 'time', 'latitude', 'longitude', 'position_qc'], 10)
    >>> table.iloc[0].tolist()
    [1, Timestamp('2020-05-17 09:45:00'), 43.512, -9.873, 1]
    """
    import pandas

    if isinstance(positions, pandas.DataFrame):
        table = positions.copy()
        where = "positions"
    else:
        where = os.fspath(positions)
        if isinstance(where, bytes):
            where = os.fsdecode(where)
        table = pandas.read_csv(where, comment="#", skipinitialspace=True)
    table.columns = [str(c).strip() for c in table.columns]
    missing = [c for c in ("cycle", "time", "latitude", "longitude") if c not in table.columns]
    if missing:
        raise ValueError(f"{where}: no column {', '.join(missing)} (the columns are "
                         "cycle,time,latitude,longitude[,position_qc])")
    out = pandas.DataFrame({"cycle": pandas.to_numeric(table["cycle"]).astype(numpy.int64)})
    times = pandas.to_datetime(table["time"], utc=True)
    out["time"] = times.dt.tz_convert(None).astype("datetime64[ns]")
    out["latitude"] = pandas.to_numeric(table["latitude"]).astype(numpy.float64)
    out["longitude"] = pandas.to_numeric(table["longitude"]).astype(numpy.float64)
    qc = table["position_qc"] if "position_qc" in table.columns else 0
    out["position_qc"] = numpy.asarray(
        pandas.Series(qc, index=table.index).fillna(0), dtype=numpy.int64).astype(numpy.int8)
    twice = out["cycle"][out["cycle"].duplicated()]
    if len(twice):
        raise ValueError(f"{where}: cycle {int(twice.iloc[0])} is given twice")
    bad = ~(out["latitude"].between(-90, 90) & out["longitude"].between(-180, 180))
    if bad.any():
        row = out[bad].iloc[0]
        raise ValueError(f"{where}: cycle {int(row['cycle'])}: position out of range: "
                         f"{row['latitude']}, {row['longitude']}")
    return out.sort_values("cycle", kind="stable").reset_index(drop=True)


def _position_by_cycle(positions):
    """{cycle: (latitude, longitude)} of a positions table, or None."""
    if positions is None:
        return None
    table = read_positions(positions)
    return {int(c): (float(a), float(o)) for c, a, o in
            zip(table["cycle"], table["latitude"], table["longitude"])}


def apply_positions(ds, positions):
    """`ds` (samples along obs with cycle_number) with latitude, longitude
    and position_qc of each sample's cycle from `positions`; a cycle the
    table lacks keeps a missing position (flag 9)."""
    table = read_positions(positions)
    cycles = ds["cycle_number"].values
    index = {int(c): i for i, c in enumerate(table["cycle"])}
    rows = numpy.array([index.get(int(c), -1) if numpy.isfinite(c) else -1
                        for c in numpy.asarray(cycles, dtype=numpy.float64)], dtype=numpy.int64)
    found = rows >= 0
    take = numpy.where(found, rows, 0)
    out = ds.copy()
    for name in ("latitude", "longitude"):
        if name not in ds.variables:
            continue
        values = numpy.where(found, table[name].to_numpy()[take] if len(table) else numpy.nan,
                             numpy.nan).astype(ds[name].dtype)
        out[name] = ds[name].copy(data=values)
    if "position_qc" in ds.variables:
        flags = numpy.where(found, table["position_qc"].to_numpy()[take] if len(table) else 9,
                            _quality.MISSING).astype(numpy.int8)
        out["position_qc"] = ds["position_qc"].copy(data=flags)
    return out


# Variables of the samples that become one per profile, or none.
_PER_PROFILE = ("cycle_number", "phase", "latitude", "longitude", "position_qc")


def _phase_rows(ds, phase):
    from ._catalogue import catalogue
    phases = catalogue().phases
    if phase not in phases:
        raise ValueError(f"phase must be one of {', '.join(phases)}, not {phase!r}")
    return numpy.flatnonzero(ds["phase"].values == phases.index(phase))


def to_profiles(ds, phase="ascent", qc="all", positions=None):
    """The samples of `phase` of a float (xelo.open_float) or a cycle
    (xelo.open_dataset) as a CF-1.11 profile dataset (featureType
    "profile", orthogonal-incomplete multidimensional array), in Argo's
    names: dimensions N_PROF (one profile per cycle, in cycle order) and
    N_LEVELS (the samples, in increasing pressure, padded at the end).

    Per profile: cycle_number, time (the profile's last sample: its end),
    latitude, longitude and position_qc (from `positions`, a table as
    xelo.read_positions reads it, else from the samples; missing and flag 9
    where neither knows it). Per level: pressure, every field, sample_time
    (each sample's own time) and the flags as int8 (9, missing, in the
    padding). qc= masks values as xelo.mask_qc does: levels stay.

    Parameters
    ----------
    ds : xarray.Dataset
        A float's samples (:func:`xelo.open_float`) or a cycle's
        (:func:`xelo.open_dataset`).
    phase : str, default "ascent"
        The phase whose samples make the profiles.
    qc : {"all", "good"} or set of int, default "all"
        Mask the values whose flag it does not keep (:func:`xelo.mask_qc`).
    positions : str, os.PathLike or pandas.DataFrame, optional
        A float's positions by cycle (:func:`xelo.read_positions`); without
        it, the positions of the samples.

    Returns
    -------
    xarray.Dataset
        The profiles along (N_PROF, N_LEVELS), featureType "profile".

    Raises
    ------
    ValueError
        For an unknown phase or `qc`, or a dataset without pressure.

    Examples
    --------
    >>> ds = xelo.open_float("float", sensor="sbe41")
    >>> profiles = xelo.to_profiles(ds, positions="float/POSITIONS.csv")
    >>> dict(profiles.sizes), profiles["cycle_number"].values[:3].tolist()
    ({'N_PROF': 10, 'N_LEVELS': 150}, [1, 2, 3])
    >>> profiles.attrs["featureType"], float(profiles["latitude"][0])
    ('profile', 43.512)
    """
    import xarray

    keep = _keep(qc)
    rows_of_phase = _phase_rows(ds, phase)
    samples = ds.isel(obs=rows_of_phase)
    if "pressure" not in samples:
        raise ValueError("to_profiles needs a dataset with pressure")
    cycles = numpy.asarray(samples["cycle_number"].values, dtype=numpy.float64)
    pressure = samples["pressure"].values.astype(numpy.float64)
    profiles = sorted({int(c) for c in cycles[numpy.isfinite(cycles)]})
    order = []
    for c in profiles:
        rows = numpy.flatnonzero(cycles == c)
        order.append(rows[numpy.argsort(pressure[rows], kind="stable")])
    levels = max((len(o) for o in order), default=0)
    variables = {}
    renamed = {"time": "sample_time"}
    for name, var in samples.variables.items():
        if var.dims[:1] != ("obs",) or name in _PER_PROFILE:
            continue
        values = var.values
        attrs = dict(var.attrs)
        if name.endswith("_qc"):
            values = values.astype(numpy.int8)
            empty = numpy.int8(_quality.MISSING)
        elif values.dtype.kind in "iub":
            values = values.astype(numpy.float64)
            empty = numpy.nan
        elif values.dtype.kind == "M":
            empty = numpy.datetime64("NaT")
        elif values.dtype.kind in "fc":
            empty = numpy.nan
        else:
            continue
        dense = numpy.full((len(order), levels) + values.shape[1:], empty, dtype=values.dtype)
        for p, rows in enumerate(order):
            dense[p, :len(rows)] = values[rows]
        attrs.pop("coordinates", None)
        variables[renamed.get(name, name)] = xarray.Variable(
            ("N_PROF", "N_LEVELS") + var.dims[1:], dense, attrs)
    if "sample_time" in variables:
        variables["sample_time"].attrs.update(long_name="time of the sample")
    # Per profile: its end, and its position.
    times = samples["time"].values
    ends = numpy.array([times[rows][~numpy.isnat(times[rows])].max()
                        if (~numpy.isnat(times[rows])).any() else numpy.datetime64("NaT")
                        for rows in order], dtype="datetime64[ns]")
    latitude = numpy.full(len(order), numpy.nan)
    longitude = numpy.full(len(order), numpy.nan)
    position_qc = numpy.full(len(order), _quality.MISSING, dtype=numpy.int8)
    if positions is not None:
        table = read_positions(positions)
        known = {int(c): i for i, c in enumerate(table["cycle"])}
        for p, c in enumerate(profiles):
            if c in known:
                i = known[c]
                latitude[p] = table["latitude"].iloc[i]
                longitude[p] = table["longitude"].iloc[i]
                position_qc[p] = table["position_qc"].iloc[i]
    elif "latitude" in samples.variables:
        lat = samples["latitude"].values.astype(numpy.float64)
        lon = samples["longitude"].values.astype(numpy.float64)
        flags = (samples["position_qc"].values if "position_qc" in samples.variables else None)
        for p, rows in enumerate(order):
            ok = rows[numpy.isfinite(lat[rows]) & numpy.isfinite(lon[rows])]
            if len(ok):
                latitude[p], longitude[p] = lat[ok[0]], lon[ok[0]]
                position_qc[p] = flags[ok[0]] if flags is not None else _quality.NO_QC
    flag_attrs = {"flag_values": numpy.array(_quality.FLAG_VALUES, dtype=numpy.int8),
                  "flag_meanings": _quality.FLAG_MEANINGS}
    coords = {
        "cycle_number": ("N_PROF", numpy.asarray(profiles, dtype=numpy.int32),
                         {"long_name": "float cycle number", "cf_role": "profile_id"}),
        "time": ("N_PROF", ends, {"standard_name": "time", "axis": "T",
                                  "long_name": "time of the profile's end (its last sample)"}),
        "latitude": ("N_PROF", latitude, {"standard_name": "latitude", "units": "degrees_north",
                                          "axis": "Y", "ancillary_variables": "position_qc"}),
        "longitude": ("N_PROF", longitude, {"standard_name": "longitude",
                                            "units": "degrees_east", "axis": "X",
                                            "ancillary_variables": "position_qc"}),
    }
    variables["position_qc"] = xarray.Variable(
        "N_PROF", position_qc, dict(flag_attrs, long_name="quality flag of the position"))
    out = xarray.Dataset(variables, coords=coords, attrs=dict(ds.attrs))
    if "pressure" in out:
        out["pressure"].attrs.update(axis="Z", positive="down")
        out = out.set_coords("pressure")
    for name in out.data_vars:
        if not name.endswith("_qc") and out[name].dims[:2] == ("N_PROF", "N_LEVELS"):
            out[name].attrs["coordinates"] = "time latitude longitude pressure"
    out.attrs.update(featureType="profile", cdm_data_type="Profile", phase=phase)
    out.attrs.pop("cycle", None)
    if keep is not None:
        out = mask_qc(out, qc)
    return out


# The sample's mode is a number per sample, not a quantity.
_NOT_INTERPOLATED = ("mode",)


def _worst(a, b):
    """The more doubtful of two int8 flag arrays (_SEVERITY)."""
    rank = numpy.full(256, len(_SEVERITY), dtype=numpy.int16)
    for i, f in enumerate(_SEVERITY):
        rank[f] = i
    a, b = numpy.asarray(a, dtype=numpy.int8), numpy.asarray(b, dtype=numpy.int8)
    ra, rb = rank[a.view(numpy.uint8)], rank[b.view(numpy.uint8)]
    return numpy.where(ra >= rb, a, b).astype(numpy.int8)


def interp_std_levels(profiles, levels, qc="good", min_points=2):
    """The profiles of xelo.to_profiles on standard pressure `levels`
    (dbar, increasing): dimensions N_PROF by PRES_INTERPOLATED.

    Each field is interpolated linearly in pressure within each profile,
    from its own usable samples: pressure and value present and both flags
    kept by `qc` (default "good": not 3 or 4). A level outside a profile's
    shallowest and deepest usable sample is missing: nothing is
    extrapolated. A profile with fewer than `min_points` usable samples
    (default 2, the least a straight line needs) of a field has none of
    that field. Each interpolated field <name> has a flag <name>_qc (int8):
    the worst flag of the two samples it lies between (the worst of the
    value's and the pressure's), the sample's own where a level falls on
    one, 9 where the level is missing. Worst means, in increasing order of
    doubt: 1, 2, 0, 3, 4.

    Fields of several values per sample and integer fields are left out.

    Parameters
    ----------
    profiles : xarray.Dataset
        Profiles as :func:`xelo.to_profiles` gives them.
    levels : sequence of float
        The standard pressures (dbar), finite and strictly increasing.
    qc : {"all", "good"} or set of int, default "good"
        The flags of the samples used.
    min_points : int, default 2
        The fewest usable samples a profile needs for a field.

    Returns
    -------
    xarray.Dataset
        The fields and their flags along (N_PROF, PRES_INTERPOLATED).

    Raises
    ------
    ValueError
        For empty, unordered or non-finite `levels`, `min_points` below 2,
        an unknown `qc`, or a dataset that is not profiles.

    Examples
    --------
    >>> profiles = xelo.to_profiles(xelo.open_float("float", sensor="sbe41"))
    >>> std = xelo.interp_std_levels(profiles, [10, 50, 100])
    >>> dict(std.sizes), std["temperature"].dims
    ({'N_PROF': 10, 'PRES_INTERPOLATED': 3}, ('N_PROF', 'PRES_INTERPOLATED'))
    >>> std["temperature_qc"].values[0].tolist()
    [1, 1, 1]
    """
    import xarray

    levels = numpy.asarray(levels, dtype=numpy.float64)
    if levels.ndim != 1 or not len(levels):
        raise ValueError("levels must be a non-empty list of pressures")
    if not (numpy.isfinite(levels).all() and (numpy.diff(levels) > 0).all()):
        raise ValueError("levels must be finite and strictly increasing")
    if int(min_points) < 2:
        raise ValueError("min_points must be at least 2: a line needs two samples")
    keep = _keep(qc)
    if "pressure" not in profiles or profiles["pressure"].dims != ("N_PROF", "N_LEVELS"):
        raise ValueError("interp_std_levels needs profiles of xelo.to_profiles "
                         "(N_PROF by N_LEVELS, with pressure)")
    pressure = profiles["pressure"].values.astype(numpy.float64)
    n = profiles.sizes["N_PROF"]
    p_flag = (profiles["pressure_qc"].values if "pressure_qc" in profiles
              else numpy.full(pressure.shape, _quality.NO_QC, dtype=numpy.int8))

    def kept(flags):
        return numpy.ones(flags.shape, dtype=bool) if keep is None else numpy.isin(flags, keep)

    out_vars = {}
    for name, var in profiles.data_vars.items():
        if (var.dims != ("N_PROF", "N_LEVELS") or name.endswith("_qc")
                or var.dtype.kind != "f" or name in _NOT_INTERPOLATED):
            continue
        values = var.values.astype(numpy.float64)
        flag_names = [f for f in _flags_of(profiles, name) if profiles[f].dims == var.dims]
        flag = p_flag
        for f in flag_names:
            flag = _worst(flag, profiles[f].values)
        usable = (numpy.isfinite(values) & numpy.isfinite(pressure) & kept(flag) &
                  kept(p_flag))
        result = numpy.full((n, len(levels)), numpy.nan)
        result_flag = numpy.full((n, len(levels)), _quality.MISSING, dtype=numpy.int8)
        for p in range(n):
            rows = numpy.flatnonzero(usable[p])
            if len(rows) < min_points:
                continue
            rows = rows[numpy.argsort(pressure[p, rows], kind="stable")]
            x, y, f = pressure[p, rows], values[p, rows], flag[p, rows]
            inside = (levels >= x[0]) & (levels <= x[-1])
            if not inside.any():
                continue
            at = levels[inside]
            result[p, inside] = numpy.interp(at, x, y)
            # The samples each level lies between: x[hi - 1] < level <= x[hi].
            hi = numpy.clip(numpy.searchsorted(x, at, side="left"), 0, len(x) - 1)
            lo = numpy.where(x[hi] == at, hi, numpy.maximum(hi - 1, 0))
            result_flag[p, inside] = _worst(f[lo], f[hi])
        attrs = {k: v for k, v in var.attrs.items()
                 if k not in ("ancillary_variables", "coordinates")}
        attrs["ancillary_variables"] = name + "_qc"
        out_vars[name] = xarray.Variable(("N_PROF", "PRES_INTERPOLATED"), result, attrs)
        out_vars[name + "_qc"] = xarray.Variable(
            ("N_PROF", "PRES_INTERPOLATED"), result_flag,
            {"long_name": f"quality flag of the interpolated {name}: the worst of its two "
                          "neighbours",
             "flag_values": numpy.array(_quality.FLAG_VALUES, dtype=numpy.int8),
             "flag_meanings": _quality.FLAG_MEANINGS})
    coords = {name: profiles[name] for name in ("cycle_number", "time", "latitude", "longitude")
              if name in profiles.coords}
    coords["PRES_INTERPOLATED"] = ("PRES_INTERPOLATED", levels,
                                   {"long_name": "standard pressure level", "units": "dbar",
                                    "standard_name": "sea_water_pressure", "axis": "Z",
                                    "positive": "down"})
    out = xarray.Dataset(out_vars, coords=coords, attrs=dict(profiles.attrs))
    if "position_qc" in profiles:
        out["position_qc"] = profiles["position_qc"]
    out.attrs["interpolation"] = (f"linear in pressure within each profile, no extrapolation, "
                                  f"at least {int(min_points)} usable samples")
    return out
