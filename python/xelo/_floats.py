"""From files to floats: the float and cycle a file's name gives, one
dataset per float and sensor (open_float, read_float), the sensors of one
cycle (open_cycle), the profile view (to_profiles), the sensors of an
ascent matched to the CTD (merge_cycle).

A name "<float>_<cycle>_<tag>.hex" gives its float and cycle:
"F1234_042_sbe41.hex" is float "F1234", cycle 42. Other names have no
identity. parallel=True decodes the files as dask.delayed tasks on the
active dask scheduler (threads, processes or a dask.distributed cluster).
"""
import numbers
import os

import numpy

from ._catalogue import catalogue
from ._columns import _check_position, _Columns, _Quality
from ._datasets import _dataset, _file_dataset, _Stored
from ._decode import DecodeError, decode
from ._frames import read
from ._names import _sensor_of, data_files, identity
from ._views import _keep, _position_by_cycle, apply_positions, mask_qc


def _select(paths_or_folder, sensor):
    """The files of one float and sensor, in cycle order; ValueError for a
    choice left open or a file without identity."""
    files = data_files(paths_or_folder)
    if sensor is None:
        sensors = sorted({s for s in map(_sensor_of, files) if s})
        if len(sensors) != 1:
            raise ValueError(f"sensor= is needed: the files hold {', '.join(sensors) or 'none'}")
        sensor = sensors[0]
    files = [f for f in files if _sensor_of(f) == sensor]
    if not files:
        raise ValueError(f"no {sensor} file given")
    keyed = []
    for f in files:
        float_id, cycle = identity(f)
        if float_id is None:
            raise ValueError(f"{f}: its name gives no float and cycle "
                             "(<float>_<cycle>_<tag>.hex)")
        keyed.append((float_id, cycle, f))
    floats = sorted({k[0] for k in keyed})
    if len(floats) != 1:
        raise ValueError(f"the files are of several floats: {', '.join(floats)}")
    keyed.sort(key=lambda k: k[1])
    for a, b in zip(keyed, keyed[1:]):
        if a[1] == b[1]:
            raise ValueError(f"cycle {a[1]} is given twice: {a[2]}, {b[2]}")
    return floats[0], sensor, keyed


def _columns(path, library):
    """One file's columns, small enough to travel between processes."""
    decoded = decode(path, library, _scratch=True)  # copied out below
    cols = _Columns(decoded)
    cols.cycle = identity(path)[1]
    cols.facts = {"sensor": decoded.sensor, "library": decoded.library_version,
                  "format_code": decoded.format_code, "variant": decoded.variant,
                  "code": decoded.code, "name": decoded.name, "cycle": cols.cycle,
                  "cut_record": decoded.cut_record}
    cols.decoded = None
    return cols


def _columns_of_chunk(paths, library):
    return [_columns(p, library) for p in paths]


# Files per dask task. Each task costs the scheduler, the worker and the
# transfer of its result a few milliseconds whatever its length: on a
# 2-worker LocalCluster, 1,000 cycle files in 2 runs decoded 1.6 to 1.7
# times as fast as serially, in 4 runs 1.4 to 1.5 times, in 36 runs of
# decreasing length 1.35 times. So the files go in one run per worker thread,
# the runs of equal length within one file (a float's cycle files are of
# about one size), each of at least _CHUNK_FEWEST files.
_CHUNK_FEWEST = 4


def _worker_threads():
    """How many tasks the active dask scheduler runs at once: the threads of
    a dask.distributed cluster's workers when a client is the scheduler,
    else dask's num_workers setting or the machine's processors."""
    import dask
    from dask.base import get_scheduler
    client = getattr(get_scheduler(), "__self__", None)
    if callable(getattr(client, "nthreads", None)) and not getattr(client, "asynchronous", True):
        return max(1, sum(client.nthreads().values()))
    return max(1, dask.config.get("num_workers", None) or os.cpu_count() or 1)


def _chunks(items, workers=None):
    """`items` in one run per worker thread (by default those of the active
    dask scheduler), in order, the longer runs first."""
    if workers is None:
        workers = _worker_threads()
    if not items:
        return []
    count = max(1, min(workers, len(items) // _CHUNK_FEWEST))
    size, longer = divmod(len(items), count)
    runs, start = [], 0
    for i in range(count):
        end = start + size + (1 if i < longer else 0)
        runs.append(items[start:end])
        start = end
    return runs


def _chunk_tasks(function, items, *args):
    """One dask.delayed call of function(run, *args) per run of `items`,
    named so that dask starts them in the order of the runs (the longest
    first); a name holds a token of its arguments, as pure tasks have."""
    import dask
    from dask.base import tokenize
    name = function.__name__.strip("_").replace("_", "-")
    return [dask.delayed(function)(run, *args,
                                   dask_key_name=f"xelo-{name}-{i:06d}-{tokenize(run, *args)}")
            for i, run in enumerate(_chunks(items))]


_ERRORS = ("warn", "raise")


def _check_errors(errors):
    if errors not in _ERRORS:
        raise ValueError(f"errors must be 'warn' or 'raise', not {errors!r}")
    return errors == "raise"


# What makes a file damaged: the decoder refuses it, or it cannot be read.
# Such a file is left out of a float, as xelo-decode --combine leaves it out.
_DAMAGED = (DecodeError, OSError)


def _tried(function, path, strict):
    """function() for a file; with `strict` its error raised, else the error
    instead of the result (a file left out)."""
    try:
        return function()
    except _DAMAGED as e:
        if strict:
            raise
        return _Damaged(path, e)


class _Damaged:
    """A file that is left out, with the error that says why."""

    def __init__(self, path, error):
        self.path, self.error = path, error

    def reason(self):
        e = self.error
        if isinstance(e, DecodeError):
            return str(e)
        if isinstance(e, OSError):
            return f"{e.filename if e.filename is not None else self.path}: {e.strerror or e}"
        return f"{self.path}: {e}"


def _left_out(damaged, kept, float_id):
    """Warns of each damaged file, naming it and its reason; raises the first
    one's error when no file is left (`kept` is empty)."""
    import warnings

    if damaged and not kept:
        raise damaged[0].error
    for d in damaged:
        warnings.warn(f"{d.reason()}; cycle {identity(d.path)[1]} is left out of float "
                      f"{float_id}", UserWarning, stacklevel=3)


def _float_chunk(paths, library, position, derive=False, strict=False, sent=False):
    """The samples of a run of files as the NetCDF report stores them, and
    each file's facts (a _Damaged for a file left out); with `sent`, as a
    dask task sends them back: a list of small objects and the arrays in one
    area (_Stored.sent), whatever the number of its files. `position` is
    one (latitude, longitude) or a dict of them by cycle."""
    tried = [_tried(lambda: _columns(p, library), p, strict) for p in paths]
    parts = [t for t in tried if not isinstance(t, _Damaged)]
    facts = [t if isinstance(t, _Damaged) else t.facts for t in tried]
    if len({p.facts["code"] for p in parts}) != 1:
        return facts, None  # several variants (the caller refuses them), or none
    quality = _Quality.joined([
        _Quality(p, position.get(p.cycle) if isinstance(position, dict) else position, derive)
        for p in parts])
    stored = _Stored(_Columns.joined(parts), quality)
    return (facts, stored.sent()) if sent else (facts, stored)


def _decode_all(paths, library, parallel, position, strict, derive=False):
    """The facts of every file (a _Damaged for a file left out) and the
    samples of the others as stored, joined (None when they are of several
    variants or there are none)."""
    if not parallel:
        chunks = [_float_chunk(paths, library, position, derive, strict)]
    else:
        import dask
        chunks = dask.compute(*_chunk_tasks(_float_chunk, list(paths), library, position,
                                            derive, strict, True))
    facts = [f for chunk in chunks for f in chunk[0]]
    if len({f["code"] for f in facts if not isinstance(f, _Damaged)}) != 1:
        return facts, None
    parts = [c[1] if not parallel else _Stored.received(*c[1]) for c in chunks
             if c[1] is not None]
    return facts, _Stored.joined(parts)


def _cut_records(facts, name_cycle):
    """The warnings of the files whose data end inside a record, each naming
    its cycle when `name_cycle`, as the NetCDF report's comment has them."""
    message = catalogue().messages["cut_record"]
    lines = []
    for f in facts:
        if f["cut_record"] is not None:
            text = message.format(phase=f["cut_record"])
            lines.append(f"cycle {f['cycle']}: {text}" if name_cycle else text)
    return lines


def _one_position(position, positions, cycles):
    """The position of every cycle: one (latitude, longitude), a dict by
    cycle when every cycle is in `positions`, or None."""
    if position is not None and positions is not None:
        raise ValueError("give position= (one for every cycle) or positions= (per cycle), "
                         "not both")
    if positions is None:
        return _check_position(position)
    by_cycle = _position_by_cycle(positions)
    if all(c in by_cycle for c in cycles):
        return by_cycle
    return None  # the samples of a cycle without a position: as without any


def open_float(paths_or_folder, sensor=None, parallel=False, library=None, position=None,
               errors="warn", *, positions=None, derive=False, qc="all"):
    """One float's samples of one sensor over all cycles given, as an xarray
    Dataset equal to `xelo-decode --combine float`'s NetCDF file: the
    single file's variables along `obs`, in cycle order then sample order,
    `cycle_number` per sample (a coordinate), `trajectory` the float id.
    attrs["platform_id"] is the float.

    A file that cannot be decoded or read is left out with a UserWarning
    naming it and the reason, as the program leaves it out; errors="raise"
    raises its error instead (DecodeError, OSError). Data that end inside a
    record say so in attrs["comment"], naming the cycle. A path that names
    nothing raises FileNotFoundError.

    position= is one (latitude, longitude) for every cycle; positions= a
    table of one per cycle (a CSV file "cycle,time,latitude,longitude
    [,position_qc]" or a DataFrame, see xelo.read_positions), which gives
    each sample its cycle's latitude, longitude and position_qc (9 for a
    cycle the table lacks). derive=True adds the TEOS-10 variables of a CTD
    (depth when every cycle has a position). qc= masks flagged values
    (xelo.mask_qc): "all" (default), "good" or a set of flags to keep.

    Parameters
    ----------
    paths_or_folder : str, os.PathLike or a sequence of them
        The data files, or a folder of them, named <float>_<cycle>_<tag>.hex.
    sensor : str, optional
        The sensor, needed when the files hold several.
    parallel : bool, default False
        Decode the files as dask.delayed tasks on the active scheduler.
    library : str or os.PathLike, optional
        The decoding library to use, in place of the one searched for.
    position : tuple of float, optional
        The (latitude, longitude) of every cycle, if known.
    errors : {"warn", "raise"}, default "warn"
        "warn" leaves a file that cannot be decoded or read out with a
        UserWarning; "raise" raises its error.
    positions : str, os.PathLike or pandas.DataFrame, optional
        A table of one position per cycle (a CSV file
        "cycle,time,latitude,longitude[,position_qc]" or a DataFrame, see
        :func:`xelo.read_positions`), which gives each sample its cycle's
        latitude, longitude and position_qc (9 for a cycle the table lacks);
        in place of `position`.
    derive : bool, default False
        Add the TEOS-10 variables of a CTD (depth when every cycle has a
        position), computed by the science library as xelo-decode does.
    qc : {"all", "good"} or set of int, default "all"
        Mask flagged values (see :func:`xelo.mask_qc`): "all" keeps every
        value, "good" masks those flagged 3 or 4, a set keeps the flags in it.

    Returns
    -------
    xarray.Dataset
        Every sample of every cycle along `obs`.

    Raises
    ------
    FileNotFoundError
        For a path that names nothing.
    ValueError
        When the files hold several sensors and no `sensor` is given, no file
        of `sensor`, names without float and cycle, several floats, a cycle
        given twice, several variants of the sensor, an unknown `qc`, or
        both `position` and `positions`.
    DecodeError, OSError
        With errors="raise", for a file that cannot be decoded or read.

    Examples
    --------
    >>> ds = xelo.open_float("float", sensor="sbe41")
    >>> dict(ds.sizes), ds.attrs["platform_id"], int(ds["cycle_number"].max())
    ({'obs': 1930}, 'F5678', 10)
    """
    strict = _check_errors(errors)
    _keep(qc)  # a bad qc= is refused before any decoding
    float_id, sensor, keyed = _select(paths_or_folder, sensor)
    position = _one_position(position, positions, [k[1] for k in keyed])
    facts, stored = _decode_all([k[2] for k in keyed], library, parallel, position, strict,
                                derive)
    parts = [f for f in facts if not isinstance(f, _Damaged)]
    _left_out([f for f in facts if isinstance(f, _Damaged)], parts, float_id)
    variants = {(p["code"]) for p in parts}
    if len(variants) != 1:
        labels = sorted({p["variant"] for p in parts})
        raise ValueError(f"the {sensor} files are of several variants: {', '.join(labels)}")
    head = parts[0]
    names = [p["name"] for p in parts]
    source = names[0] if len(names) == 1 else f"{names[0]} to {names[-1]} ({len(names)} files)"
    facts = {"sensor": head["sensor"], "file": source, "library": head["library"],
             "format_code": head["format_code"]}
    ds = _dataset(stored, float_id, float_id, facts,
                  None if isinstance(position, dict) else position,
                  warnings=_cut_records(parts, True))
    cycles = [p["cycle"] for p in parts]
    ds.attrs["title"] = (f"{sensor} samples of float {float_id}, cycles {cycles[0]} to "
                         f"{cycles[-1]}")
    if positions is not None:
        ds = apply_positions(ds, positions)
    return mask_qc(ds, qc)


def read_float(paths_or_folder, sensor=None, parallel=False, library=None, errors="warn",
               position=None, *, positions=None, derive=False, qc=None):
    """One float's samples of one sensor as a pandas DataFrame: the columns
    of xelo.read after `float` and `cycle`, in cycle order then sample
    order (the rows of the combined tidy CSV). Damaged files and errors=
    are as for open_float; data that end inside a record say so in
    attrs["warning"], a line per such cycle naming it. position=,
    positions= and derive= are as for open_float, qc= as for xelo.read
    (rows dropped).

    Parameters
    ----------
    paths_or_folder : str, os.PathLike or a sequence of them
        The data files, or a folder of them, named <float>_<cycle>_<tag>.hex.
    sensor : str, optional
        The sensor, needed when the files hold several.
    parallel : bool, default False
        Decode the files as dask.delayed tasks on the active scheduler.
    library : str or os.PathLike, optional
        The decoding library to use, in place of the one searched for.
    errors : {"warn", "raise"}, default "warn"
        "warn" leaves a file that cannot be decoded or read out with a
        UserWarning; "raise" raises its error.
    position : tuple of float, optional
        The (latitude, longitude) of every cycle, if known.
    positions : str, os.PathLike or pandas.DataFrame, optional
        A table of one position per cycle (a CSV file
        "cycle,time,latitude,longitude[,position_qc]" or a DataFrame, see
        :func:`xelo.read_positions`), in place of `position`.
    derive : bool, default False
        Add the TEOS-10 columns of a CTD (from the science library).
    qc : {None, "all", "good"} or set of int, optional
        As for :func:`xelo.read`: the samples it does not keep are dropped.

    Returns
    -------
    pandas.DataFrame
        One row per sample of every cycle.

    Raises
    ------
    FileNotFoundError, ValueError, DecodeError, OSError
        As :func:`xelo.open_float`.

    Examples
    --------
    >>> df = xelo.read_float("float", sensor="sbe41")
    >>> list(df.columns[:3]), len(df), df["cycle"].nunique()
    (['float', 'cycle', 'time'], 1930, 10)
    """
    import pandas
    strict = _check_errors(errors)
    _keep(qc)
    float_id, sensor, keyed = _select(paths_or_folder, sensor)
    if position is not None and positions is not None:
        raise ValueError("give position= (one for every cycle) or positions= (per cycle), "
                         "not both")
    by_cycle = _position_by_cycle(positions) or {}
    # Each file with read's options: its own cycle's position.
    paths = [(k[2], dict(position=by_cycle.get(k[1]) if positions is not None else position,
                         derive=derive, qc=qc)) for k in keyed]
    if parallel:
        import dask
        tasks = _chunk_tasks(_read_chunk, paths, library, strict)
        frames = [frame for chunk in dask.compute(*tasks) for frame in chunk]
    else:
        frames = _read_chunk(paths, library, strict)
    kept = [(f, k[1]) for f, k in zip(frames, keyed) if not isinstance(f, _Damaged)]
    _left_out([f for f in frames if isinstance(f, _Damaged)], kept, float_id)
    for frame, cycle in kept:
        frame.insert(0, "cycle", pandas.array([cycle] * len(frame), dtype="Int64"))
        frame.insert(0, "float", pandas.Categorical([float_id] * len(frame)))
    frame = pandas.concat([f for f, _ in kept], ignore_index=True)
    frame.attrs.update({k: v for k, v in kept[0][0].attrs.items()
                        if k not in ("source", "cycle", "warning", "position")})
    cut = [f"cycle {cycle}: {f.attrs['warning']}" for f, cycle in kept if "warning" in f.attrs]
    if cut:
        frame.attrs["warning"] = "\n".join(cut)
    frame.attrs["float"] = float_id
    return frame


def _read_chunk(paths, library, strict=False):
    """`paths` are (path, read's options) pairs."""
    return [_tried(lambda: read(p, library, **o), p, strict) for p, o in paths]


def open_cycle(paths_or_folder, cycle=None, library=None, position=None, *, positions=None,
               derive=False, qc="all"):
    """The sensors of one cycle: {sensor: Dataset} as xelo.open_dataset
    gives each file, except that a comment on data that end inside a
    record names the cycle. `cycle` picks one when the files hold several.
    A path that names nothing raises FileNotFoundError. position=,
    positions=, derive= and qc= are as for open_float.

    Parameters
    ----------
    paths_or_folder : str, os.PathLike or a sequence of them
        The data files, or a folder of them, named <float>_<cycle>_<tag>.hex.
    cycle : int, optional
        The cycle, needed when the files hold several.
    library : str or os.PathLike, optional
        The decoding library to use, in place of the one searched for.
    position : tuple of float, optional
        The cycle's (latitude, longitude), if known.
    positions : str, os.PathLike or pandas.DataFrame, optional
        A table of one position per cycle (a CSV file
        "cycle,time,latitude,longitude[,position_qc]" or a DataFrame, see
        :func:`xelo.read_positions`), in place of `position`.
    derive : bool, default False
        Add the TEOS-10 variables of a CTD (from the science library).
    qc : {"all", "good"} or set of int, default "all"
        Mask flagged values (see :func:`xelo.mask_qc`): "all" keeps every
        value, "good" masks those flagged 3 or 4, a set keeps the flags in it.

    Returns
    -------
    dict of str to xarray.Dataset
        One dataset per sensor of the cycle.

    Raises
    ------
    FileNotFoundError
        For a path that names nothing.
    ValueError
        When no `cycle` is given for files of several, no file is of it, it
        belongs to several floats, a sensor has two files of it, an unknown
        `qc`, or both `position` and `positions`.

    Examples
    --------
    >>> cycle = xelo.open_cycle("float", cycle=3)
    >>> sorted(cycle), int(cycle["do"].attrs["cycle"])
    (['do', 'eco', 'sbe41'], 3)
    """
    _keep(qc)
    files = data_files(paths_or_folder)
    keyed = [(identity(f), f) for f in files]
    cycles = sorted({c for (_, c), _ in keyed if c is not None})
    if cycle is None:
        if len(cycles) != 1:
            raise ValueError(f"cycle= is needed: the files hold cycles {cycles}")
        cycle = cycles[0]
    chosen = [f for (_, c), f in keyed if c == cycle]
    if not chosen:
        raise ValueError(f"no file of cycle {cycle}")
    floats = sorted({identity(f)[0] for f in chosen})
    if len(floats) != 1:
        raise ValueError(f"cycle {cycle} is given for several floats: {', '.join(floats)}")
    if position is not None and positions is not None:
        raise ValueError("give position= or positions=, not both")
    if positions is not None:
        position = (_position_by_cycle(positions) or {}).get(cycle)
    result = {}
    for f in chosen:
        sensor = _sensor_of(f)
        if sensor in result:
            raise ValueError(f"two {sensor} files of cycle {cycle}: {f}")
        result[sensor] = mask_qc(_file_dataset(decode(f, library, _scratch=True), position,
                                               derive, name_cycle=True), qc)
    return result


def _phase_code(phase):
    phases = catalogue().phases
    if phase not in phases:
        raise ValueError(f"phase must be one of {', '.join(phases)}, not {phase!r}")
    return phases.index(phase)


def _samples_of_phase(ds, phase):
    code = _phase_code(phase)
    return ds.isel(obs=numpy.flatnonzero(ds["phase"].values == code))


def merge_cycle(cycle, on="sbe41", phase="ascent", tolerance=60):
    """The `on` sensor's samples of `phase` (the CTD's ascent) with every
    other sensor's fields of the same phase matched by nearest time within
    `tolerance` (seconds, or anything pandas.Timedelta takes: "10min", a
    datetime.timedelta, a numpy.timedelta64); unmatched samples hold
    NaN. Fields are named <sensor>_<field>; pressure, time and the CTD's
    own fields keep their names: the pressure is the CTD's.

    Parameters
    ----------
    cycle : dict of str to xarray.Dataset
        The sensors of one cycle, as :func:`xelo.open_cycle` gives them.
    on : str, default "sbe41"
        The sensor whose samples the others are matched to.
    phase : str, default "ascent"
        The phase whose samples are matched.
    tolerance : float or pandas.Timedelta, default 60
        The largest time between matched samples, in seconds.

    Returns
    -------
    xarray.Dataset
        The `on` sensor's samples of `phase`, with the others' fields.

    Raises
    ------
    ValueError
        For an unknown phase, or no `on` dataset in the cycle.

    Examples
    --------
    >>> merged = xelo.merge_cycle(xelo.open_cycle("float", cycle=3))
    >>> dict(merged.sizes), "do_reading1" in merged, "eco_time" in merged
    ({'obs': 150}, True, True)
    """
    import pandas
    import xarray

    if on not in cycle:
        raise ValueError(f"no {on} dataset in the cycle (it holds {', '.join(cycle)})")
    given = tolerance
    # A number is seconds (numpy's timedelta64 is a number type too, and bool one).
    if isinstance(tolerance, numbers.Real) and not isinstance(tolerance,
                                                              (bool, numpy.timedelta64)):
        tolerance = pandas.Timedelta(seconds=float(tolerance))
    else:
        tolerance = pandas.Timedelta(tolerance)
    if pandas.isna(tolerance):
        raise ValueError(f"tolerance must be a time, not {given!r}")
    base = _samples_of_phase(cycle[on], phase)
    left = pandas.DataFrame({"time": base["time"].values, "_row": numpy.arange(base.sizes["obs"])})
    left = left.sort_values("time", kind="stable")
    merged = base.copy()
    for sensor, ds in cycle.items():
        if sensor == on:
            continue
        other = _samples_of_phase(ds, phase)
        right = pandas.DataFrame({"time": other["time"].values,
                                  "_match": numpy.arange(other.sizes["obs"])})
        right = right.sort_values("time", kind="stable")
        matched = pandas.merge_asof(left, right, on="time", direction="nearest",
                                    tolerance=tolerance).sort_values("_row")
        index = matched["_match"].to_numpy(dtype=numpy.float64)
        found = ~numpy.isnan(index)
        take = numpy.where(found, index, 0).astype(numpy.int64)
        for name, var in other.data_vars.items():
            if var.dims[:1] != ("obs",) or name in ("phase", "mode"):
                continue
            values = var.values[take] if other.sizes["obs"] else numpy.full(
                (len(take),) + var.shape[1:], numpy.nan)
            if values.dtype.kind in "iub":
                values = values.astype(numpy.float64)
            if values.dtype.kind not in "fcM":
                continue
            missing = numpy.datetime64("NaT") if values.dtype.kind == "M" else numpy.nan
            values = numpy.where(found.reshape((-1,) + (1,) * (values.ndim - 1)), values,
                                 missing)
            dims = ("obs",) + tuple(f"{sensor}_{d}" for d in var.dims[1:])
            merged[f"{sensor}_{name}"] = xarray.Variable(dims, values, var.attrs)
        merged[f"{sensor}_time"] = xarray.Variable(
            "obs", numpy.where(found, other["time"].values[take] if other.sizes["obs"] else
                               numpy.datetime64("NaT"), numpy.datetime64("NaT")))
    merged.attrs["merged_on"] = on
    merged.attrs["phase"] = phase
    return merged
