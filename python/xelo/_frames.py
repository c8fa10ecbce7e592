"""xelo.read: the decoded samples of a data file as the tidy CSV's table
(pandas), the real values holding the numbers the reports print. pandas is
imported only when called."""
from typing import Optional, Tuple

import numpy

from . import _quality
from ._catalogue import catalogue
from ._views import _keep
from ._columns import Source, _check_position, _Columns, _decoded, _derived_entries, _Quality
from ._decode import DataArg, PathArg, _mask_dtype
from ._names import _identity_of


def _report_digits(values: numpy.ndarray, decimals: int) -> numpy.ndarray:
    """float32 values as float64 holding the number the reports print (the
    value's decimal text with `decimals` digits): 38.17, not 38.16999816894531."""
    if not len(values):
        return values.astype(numpy.float64)
    if values.dtype.kind == "f" and values.dtype.itemsize == 4 and 0 <= decimals <= 9:
        return _rounded_float32(values, decimals)
    if values.dtype.kind == "f" and values.dtype.itemsize == 8 and 0 <= decimals <= 15:
        return _rounded_float64(values, decimals)
    return _through_text(values, decimals)


def _through_text(values: numpy.ndarray, decimals: int) -> numpy.ndarray:
    text = numpy.char.mod(f"%.{decimals}f", values.astype(numpy.float64))
    return text.astype(numpy.float64)


def _rounded_float64(values: numpy.ndarray, decimals) -> numpy.ndarray:
    """_report_digits of doubles: y = x * 10**decimals in floating point is
    within |y| * 2**-53 of the exact product, so wherever y is farther than
    that from the middle between two integers, rounding y to an integer
    (rint) rounds the exact product too, and k / 10**decimals is the double
    nearest to the text, as for float32. The few values near a middle (exact
    ties among them), beyond 2**52 or not finite go through the text.

    `decimals` (0 to 15) is one number, or an integer array of one per row
    of a 2-D block of columns."""
    wide = values.astype(numpy.float64)
    scale = _POWERS_OF_TEN[decimals]
    with numpy.errstate(invalid="ignore", over="ignore"):
        y = wide * scale
        k = numpy.rint(y)
        unsure = ~(numpy.abs(y) < 2.0**52)  # also NaN and the infinities
        unsure |= numpy.abs(numpy.abs(y - numpy.trunc(y)) - 0.5) <= numpy.abs(y) * 2.0**-50
    result = numpy.copysign(k / scale, wide)
    if numpy.count_nonzero(unsure):
        if numpy.ndim(decimals) == 0:
            result[unsure] = _through_text(wide[unsure], int(decimals))
        else:
            for row in unsure.any(axis=1).nonzero()[0]:
                result[row, unsure[row]] = _through_text(wide[row, unsure[row]],
                                                         int(decimals.flat[row]))
    return result


# 10**0 to 10**22, each exactly a double.
_POWERS_OF_TEN = numpy.array([float(10**d) for d in range(23)])


def _rounded_float32(values: numpy.ndarray, decimals) -> numpy.ndarray:
    """What reading back the "%.<decimals>f" text of each float32 gives,
    without the text. A float32 is m * 2**e exactly, with m below 2**24, and
    10**decimals = 5**decimals * 2**decimals with 5**decimals below 2**21:
    widened to a double, the product x * 10**decimals is m * 5**decimals
    (below 2**45) times a power of two, which a double holds exactly, from
    the smallest float32 to the largest. Rounding it to an integer k (rint:
    half to even, as the C conversions round an exact tie) is then exact,
    and k / 10**decimals, one correctly rounded division of two exact
    doubles, is the double nearest to the decimal text, which is what
    parsing that text gives. NaN stays as it is; the infinities and the
    signs of zero come through the same operations.

    `decimals` (0 to 9) is one number, or an integer array that broadcasts
    against `values` (the decimals of each row of a block of columns): the
    same operations on each value either way."""
    scale = _POWERS_OF_TEN[decimals]
    with numpy.errstate(invalid="ignore"):  # a signalling NaN widens quietly
        wide = values.astype(numpy.float64)
    result = numpy.rint(wide * scale)
    result /= scale
    return numpy.where(numpy.isnan(wide), wide, result)


def read(path: Source = None, library: Optional[PathArg] = None,
         position: Optional[Tuple[float, float]] = None, *, data: Optional[DataArg] = None,
         sensor: Optional[str] = None, name: Optional[str] = None, raw: bool = False,
         derive: bool = False, qc=None):
    """The samples of a data file as a pandas DataFrame with the tidy CSV's
    columns: time (UTC datetimes), phase and mode (categoricals), then every
    catalogue field (<name>_1 ... for a field of several values). Names carry
    no units: df.attrs["units"] maps each field column to its unit. A value
    that the sample's mode does not write is missing (NaN, <NA>).

    Real values are float64 columns holding the numbers the reports print,
    rounded to the reports' decimals (pressure 38.17, as pandas.read_csv of
    the tidy CSV gives it); with raw=True they are float32 columns holding
    the instrument's values as decoded (decode and open_dataset keep those).

    `path` may also be a Decoded; data=, sensor= and name= are as for
    xelo.decode. `position` is an optional (latitude, longitude) the user
    knows, noted in df.attrs; it adds `position_qc`.

    Quality flags (0 no QC, 1 good, 2 probably good, 3 probably bad, 4 bad,
    9 missing) follow their column: time_qc, pressure_qc, temperature_qc and
    salinity_qc as the sensor has them. qc="good" drops the samples with any
    flag of 3 or 4. derive=True adds the TEOS-10 columns of a CTD
    (reference_salinity, conservative_temperature, potential_temperature,
    sigma0, and depth with a position), computed by the science library
    beside the decoding library, as xelo-decode computes them. qc="all" (or
    None, the default) keeps every sample; a set of flags keeps the samples
    whose every flag is in the set.

    Parameters
    ----------
    path : str, os.PathLike or Decoded, optional
        The data file, or what :func:`xelo.decode` gave for it.
    library : str or os.PathLike, optional
        The decoding library to use, in place of the one searched for.
    position : tuple of float, optional
        The cycle's (latitude, longitude) in decimal degrees, if known.
    data : bytes or buffer, optional
        A data file's contents, in place of `path`; needs `sensor`.
    sensor : str, optional
        The sensor's name or tag, as ``xelo-decode --sensor`` takes it.
    name : str, optional
        The name of `data` in titles and attributes (default "data").
    raw : bool, default False
        Float32 columns of the values as decoded, not as the reports print them.
    derive : bool, default False
        Add the TEOS-10 columns of a CTD (from the science library).
    qc : {None, "all", "good"} or set of int, optional
        None or "all" keeps every sample; "good" drops the samples with any
        flag of 3 or 4; a set of flags keeps the samples whose every flag is
        in the set.

    Returns
    -------
    pandas.DataFrame
        One row per sample, in the order of the reports.

    Raises
    ------
    FileNotFoundError, PermissionError, IsADirectoryError
        When the file cannot be read.
    DecodeError
        When the file gives no decoded cycle.
    ValueError
        For an unknown sensor, or an unknown `qc`.
    LibraryError
        When no library is found.

    Examples
    --------
    >>> df = xelo.read("F1234_042_sbe41.hex")
    >>> df[["time", "phase", "pressure", "temperature"]].head(2)
                           time    phase  pressure  temperature
    0 2020-05-15 06:03:20+00:00  descent     21.58      18.7520
    1 2020-05-15 06:06:07+00:00  descent     38.17      17.8432
    >>> df.attrs["units"]["pressure"], len(df)
    ('dbar', 1027)
    """
    import pandas  # noqa: F401 (a missing pandas is said before any decoding)

    keep = _keep(qc)
    decoded = _decoded(path, library, data, sensor, name)
    position = _check_position(position)
    cat = catalogue()
    cols = _Columns(decoded)
    quality = _Quality(cols, position, derive)
    columns = {
        "time": _utc_times(cols.time),
        "time_qc": quality.flag("time"),
        "phase": _categorical(cols.phase, "phase"),
        "mode": _categorical(
            numpy.where(cols.kind < len(cat.modes), cols.kind, -1).astype(numpy.int8), "mode"),
    }
    if position is not None:
        columns["position_qc"] = quality.flag("position")
    flag_of = {f.name: v for v, f in quality.fields.items()}
    units = {}
    long_names = {}
    rounded = {} if raw else _rounded_fields(cols)
    for f in cols.variant.fields:
        # A field at once, its values (one row per value of a list field)
        # in contiguous rows: one column is then one row, without a copy.
        if f.name in rounded:
            field = rounded[f.name]
            masks = values = None
        else:
            values = cols.values[f.name].reshape(len(cols), f.repeat).T
            masks = numpy.ascontiguousarray(cols.masks[f.name].reshape(len(cols), f.repeat).T)
        if values is None:
            pass
        elif f.is_float and raw:
            field = numpy.where(masks, numpy.float32(numpy.nan), values.astype(numpy.float32))
        elif f.is_float:
            field = numpy.where(masks, numpy.nan,
                                _report_digits(values.ravel(), f.decimals).reshape(values.shape))
        else:
            field = _integer_arrays(
                numpy.ascontiguousarray(values, dtype=values.dtype.newbyteorder("=")), masks)
        for i, column in enumerate(f.columns):
            columns[column] = field[i]
            units[column] = f.unit
            long_names[column] = f.long_name
        if f.name in flag_of:
            columns[f.name + "_qc"] = quality.flag(flag_of[f.name])
    for column, unit, long_name, _, _ in _derived_entries(quality):
        columns[column] = quality.derived[column]
        units[column] = unit
        long_names[column] = long_name
        columns[column + "_qc"] = quality.derived_flag(column)
    frame = _frame(columns, len(cols))
    if isinstance(qc, str) and qc == "good":
        frame = frame[~quality.bad()].reset_index(drop=True)
    elif keep is not None:
        flags = [c for c in frame.columns if c.endswith("_qc")]
        kept = numpy.ones(len(frame), dtype=bool)
        for c in flags:
            kept &= numpy.isin(frame[c].to_numpy(), keep)
        frame = frame[kept].reset_index(drop=True)
    frame.attrs.update({
        "units": units,
        "long_names": long_names,
        "source": decoded.name,
        "sensor": decoded.sensor,
        "variant": decoded.variant,
        "format_code": decoded.format_code,
        "library_version": decoded.library_version,
        "comment": "times are UTC as recorded by the instrument",
        "flag_values": list(_quality.FLAG_VALUES),
        "flag_meanings": _quality.FLAG_MEANINGS,
    })
    if position is not None:
        frame.attrs["position"] = position
    if decoded.cut_record is not None:
        frame.attrs["warning"] = catalogue().messages["cut_record"].format(
            phase=decoded.cut_record)
    float_id, cycle = _identity_of(decoded.name)
    if float_id is not None:
        frame.attrs["float"] = float_id
    if cycle is not None:
        frame.attrs["cycle"] = cycle
    return frame


def _rounded_fields(cols):
    """_report_digits of every float32 field, and of every double field, at
    once, NaN where the sample leaves a value out: {field name: its rows
    (one per value of a list field) of a block of rounded columns}. `cols`
    are the columns of one file."""
    rounded = {}
    if not len(cols):
        return rounded
    for dtype, most, rounding in ((numpy.float32, 9, _rounded_float32),
                                  (numpy.float64, 15, _rounded_float64)):
        plan = _rounding_plan(cols.variant, dtype, most)
        if plan[0]:
            rounded.update(_rounded_block(cols, plan, dtype, rounding))
    return rounded


_ROUNDING_PLANS = {}


def _rounding_plan(variant, dtype, most):
    """How the fields of one type are rounded as one block, worked out once
    per variant: each field and its first row; the decimals of each row;
    the number of rows; and the runs of fields that lie one after another
    both in a sample and in its mask, each copied at once: (first row,
    rows, type, byte offset in a sample, offset in its mask)."""
    key = (variant, dtype)
    plan = _ROUNDING_PLANS.get(key)
    if plan is None:
        mask_type = _mask_dtype(variant.dtype)
        places, decimals, runs = [], [], []
        at = 0
        for f in variant.fields:
            if not (f.dtype == dtype and 0 <= f.decimals <= most):
                continue
            value_type, offset = variant.dtype.fields[f.name][:2]
            value_type, mask = value_type.base, mask_type.fields[f.name][1]
            places.append((f, at))
            decimals += [f.decimals] * f.repeat
            if runs:
                first, rows, kind, start, mask_start = runs[-1]
                if (kind == value_type and start + rows * kind.itemsize == offset
                        and mask_start + rows == mask):
                    runs[-1] = (first, rows + f.repeat, kind, start, mask_start)
                    at += f.repeat
                    continue
            runs.append((at, f.repeat, value_type, offset, mask))
            at += f.repeat
        plan = _ROUNDING_PLANS[key] = (
            places, numpy.array(decimals, dtype=numpy.intp).reshape(-1, 1), at, runs)
    return plan


def _rounded_block(cols, plan, dtype, rounding):
    places, decimals, rows, runs = plan
    n = len(cols)
    block = numpy.empty((rows, n), dtype=dtype)
    hidden = numpy.empty((rows, n), dtype=bool)
    samples = cols.samples.view(numpy.uint8).reshape(n, cols.variant.stride)
    masks = cols.sample_masks.view(numpy.uint8).reshape(n, cols.sample_masks.dtype.itemsize)
    for at, count, kind, start, mask in runs:
        block[at:at + count] = samples[:, start:start + count * kind.itemsize].view(kind).T
        hidden[at:at + count] = masks[:, mask:mask + count].view(bool).T
    rounded = rounding(block, decimals)
    rounded[hidden] = numpy.nan
    return {f.name: rounded[at:at + f.repeat] for f, at in places}


def _integer_arrays(values, masks):
    """The nullable integer column of each row of `values` (masked where
    `masks` is True), each a view of its row."""
    import pandas

    return [pandas.arrays.IntegerArray(v, m, copy=False) for v, m in zip(values, masks)]


_CATEGORIES = {}


def _categories(column):
    """The categorical type of the phase (ordered) or the mode column, made
    once."""
    if column not in _CATEGORIES:
        import pandas

        cat = catalogue()
        _CATEGORIES[column] = (
            pandas.CategoricalDtype(cat.phases, ordered=True) if column == "phase"
            else pandas.CategoricalDtype(cat.modes))
    return _CATEGORIES[column]


def _categorical(codes, column):
    """The phase or mode column of its int8 codes (-1 for none)."""
    import pandas

    return pandas.Categorical.from_codes(codes, dtype=_categories(column))


_UTC = []


def _utc_times(seconds):
    """Seconds since 1970 as pandas' UTC datetimes: what
    pandas.to_datetime(seconds, unit="s", utc=True) gives, from the
    nanoseconds numpy computes (to_datetime first checks each value of its
    input for a type to parse)."""
    import pandas

    if not _UTC:
        _UTC.append(pandas.DatetimeTZDtype(tz="UTC"))
    nanoseconds = (seconds.astype(numpy.int64) * 1_000_000_000).view("datetime64[ns]")
    return pandas.array(nanoseconds, dtype=_UTC[0])


def _frame(columns, rows):
    """The DataFrame of a dict of 1-D columns of `rows` values, each column
    the array as it is (copy=False: the arrays are this call's own, and
    pandas then keeps each as a block of its own instead of copying the
    columns of one type into one 2-D block)."""
    import pandas

    return pandas.DataFrame(columns, index=pandas.RangeIndex(rows), copy=False)
