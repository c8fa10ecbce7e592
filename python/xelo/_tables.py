"""xelo.read and xelo.open_dataset: the decoded samples of the report
sections as the tidy CSV's table (pandas) and as the NetCDF report
(xarray). Both walk the catalogue; pandas and xarray are imported here
only when called."""
import datetime
from typing import Optional, Tuple, Union

import numpy

from . import _quality
from ._catalogue import catalogue
from ._decode import (DataArg, Decoded, PathArg, _kinds_tabled, _looked_up, _mask,
                      _mask_counted, _mask_dtype, _mask_table, _section, decode)
from ._version import __version__

# The numpy type of each netCDF type of the report's schema.
_NETCDF_TYPES = {"byte": "i1", "ubyte": "u1", "short": "i2", "ushort": "u2", "int": "i4",
                 "uint": "u4", "int64": "i8", "float": "f4", "double": "f8", "char": "S1"}


Source = Union[PathArg, Decoded, None]


def _decoded(path, library, data, sensor, name) -> Decoded:
    if isinstance(path, Decoded):
        return path
    # The samples are copied out into columns: the thread's reused area does.
    return decode(path, library, data=data, sensor=sensor, name=name, _scratch=True)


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


def _area_of(entries):
    """Empty arrays (name, dtype, shape) as views of one new area: {name:
    array}. One large allocation is backed by a few large pages, where
    separate arrays of a few hundred kilobytes are each fresh memory faulted
    in page by page (on a virtual machine a fault costs microseconds, and
    dask's workers give memory back to the system at once, so there every
    such array is fresh)."""
    layout, area = _new_area(entries)
    return {name: _view(area, dtype, shape, at) for name, dtype, shape, at in layout}


def _joined_arrays(parts):
    """{name: the parts' arrays of that name one after another} for parts
    that are dicts of arrays of the same names and types, in one area."""
    first = parts[0]
    rows = sum(len(next(iter(p.values()))) for p in parts) if first else 0
    joined = _area_of((name, a.dtype, (rows,) + a.shape[1:]) for name, a in first.items())
    for name, out in joined.items():
        numpy.concatenate([p[name] for p in parts], out=out)
    return joined


def _new_area(entries):
    """Where each of the arrays (name, dtype, shape) lies in one new area,
    each at a multiple of 64 bytes: [(name, dtype, shape, offset)], and the
    area (uninitialised)."""
    layout, at = [], 0
    for name, dtype, shape in entries:
        dtype = numpy.dtype(dtype)
        layout.append((name, dtype, shape, at))
        at += -(-dtype.itemsize * int(numpy.prod(shape, dtype=int)) // 64) * 64
    return layout, numpy.empty(at, dtype=numpy.uint8)


def _view(area, dtype, shape, at):
    """The array (dtype, shape) at byte `at` of an area, without a copy."""
    nbytes = dtype.itemsize * int(numpy.prod(shape, dtype=int))
    return area[at:at + nbytes].view(dtype).reshape(shape)


class _Columns:
    """The samples of the written sections, in phase order, field by field:
    values and masks (True where the sample's mode leaves the value out)."""

    def __init__(self, decoded):
        cat = catalogue()
        self.decoded = decoded
        self.variant = decoded.catalogue
        # The written sections' samples, copied out of the area byte for
        # byte into one array; each field is a view of it.
        variant = self.variant
        stride = variant.stride
        sections = [(p, *_section(variant, decoded.buffer, p))
                    for p, w in enumerate(cat.phases) if w in decoded.written]
        total = sum(count for _, _, count in sections)
        raw = numpy.empty(total * stride, dtype=numpy.uint8)
        at = 0
        for _, start, count in sections:
            raw[at:at + count * stride] = decoded.buffer[start:start + count * stride]
            at += count * stride
        samples = raw.view(variant.dtype)
        counts = [count for _, _, count in sections]
        self.phase = numpy.repeat(numpy.array([p for p, _, _ in sections], dtype=numpy.int8),
                                  counts)
        self.kind = samples["kind"]
        self.time = samples["time"]
        # The values a sample's mode leaves out hold what earlier files left
        # in the reused area (the decoders write only the mode's values):
        # they are zeroed here, so that no leftover reaches the rounding and
        # the casts (a leftover double of 1e306 would go through its
        # 300-digit text, or overflow a float32).
        masks = _masks(variant, samples, [cat.profile_phases[p] for p, _, _ in sections], counts)
        self.values = {f.name: samples[f.name] for f in variant.fields}
        self.masks = {f.name: masks[f.name] for f in variant.fields}
        # The samples and their masks whole, for _rounded_fields.
        self.samples, self.sample_masks = samples, masks

    def __len__(self):
        return len(self.time)

    def __getstate__(self):
        # Sent between processes (dask workers) without the result area and
        # with the variant by name: the receiver has the same catalogue.
        state = dict(self.__dict__)
        state["decoded"] = None
        state["variant"] = (self.variant.sensor.name, self.variant.code)
        return state

    def __setstate__(self, state):
        self.__dict__.update(state)
        sensor, code = state["variant"]
        self.variant = next(s for s in catalogue().sensors if s.name == sensor).variant_for(code)

    @classmethod
    def joined(cls, parts):
        """The columns of several files of one variant, one after another;
        `cycle` holds each sample's cycle (None when a file has none)."""
        joined = cls.__new__(cls)
        joined.decoded = None
        joined.variant = parts[0].variant
        n = sum(len(p) for p in parts)
        arrays = _joined_arrays([
            dict({"phase": p.phase, "kind": p.kind, "time": p.time},
                 **{"value " + f: v for f, v in p.values.items()},
                 **{"mask " + f: m for f, m in p.masks.items()}) for p in parts])
        for name in ("phase", "kind", "time"):
            setattr(joined, name, arrays[name])
        joined.values = {f: arrays["value " + f] for f in parts[0].values}
        joined.masks = {f: arrays["mask " + f] for f in parts[0].masks}
        cycles = _area_of([("cycle", numpy.int64, (n,)), ("cycle_known", bool, (n,))])
        joined.cycle, joined.cycle_known = cycles["cycle"], cycles["cycle_known"]
        at = 0
        for p in parts:
            joined.cycle[at:at + len(p)] = -1 if p.cycle is None else p.cycle
            joined.cycle_known[at:at + len(p)] = p.cycle is not None
            at += len(p)
        return joined


def _masks(variant, samples, profiles, counts):
    """The masks of the samples of several sections one after another (as
    _decode._mask gives each section's), in one lookup of the kinds; every
    value they hide is set to zero in `samples`."""
    kinds = samples["kind"]
    rows = samples.view(numpy.uint8).reshape(len(samples), variant.stride)
    if not _kinds_tabled(kinds):
        masks = numpy.empty(len(samples), dtype=_mask_dtype(variant.dtype))
        at = 0
        for profile, count in zip(profiles, counts):
            masks[at:at + count] = _mask(variant, samples[at:at + count], profile)
            at += count
        rows &= _kept_bytes(variant, masks)
        return masks
    # The tables of profile and park samples one after the other: a park
    # sample's kind looks up the second.
    both, kept = _both_tables(variant)
    park = numpy.repeat(numpy.array([0 if p else len(both) // 2 for p in profiles],
                                    dtype=numpy.intp), counts)
    index = kinds + park
    masks = _looked_up(both, index)
    if any(f.count_from >= 0 for f in variant.fields):
        _mask_counted(variant, samples, masks)
        rows &= _kept_bytes(variant, masks)
    else:
        rows &= kept.take(index, axis=0)
    return masks


_BOTH_TABLES = {}


def _both_tables(variant):
    """The mask tables of profile and park samples one after the other, and
    the bytes a sample of each row keeps (see _kept_bytes)."""
    both = _BOTH_TABLES.get(variant)
    if both is None:
        masks = numpy.concatenate([_mask_table(variant, True), _mask_table(variant, False)])
        both = _BOTH_TABLES[variant] = masks, _kept_bytes(variant, masks)
    return both


_OWNERS = {}


def _kept_bytes(variant, masks):
    """0xFF for each byte of a sample whose value `masks` leaves, 0 for each
    byte of a value it hides: one row of `variant.stride` bytes per mask, to
    AND with the samples' bytes."""
    owners = _OWNERS.get(variant)
    if owners is None:
        # The mask byte of each byte of a sample: masks hold one bool per
        # value, each value of a list field its own (a byte of no field
        # would follow the kind's, never hidden).
        mask_type = _mask_dtype(variant.dtype)
        owners = numpy.zeros(variant.stride, dtype=numpy.intp)
        for name in variant.dtype.names:
            value_type, at = variant.dtype.fields[name][:2]
            size = value_type.base.itemsize
            for i in range(int(numpy.prod(value_type.shape))):
                owners[at + i * size:at + (i + 1) * size] = mask_type.fields[name][1] + i
        _OWNERS[variant] = owners
    kept = masks.view(numpy.uint8).reshape(len(masks), masks.dtype.itemsize).take(owners, axis=1)
    kept -= 1  # a hidden value's 1 becomes 0, a kept one's 0 becomes 0xFF
    return kept


def _check_position(position):
    if position is None:
        return None
    latitude, longitude = (float(v) for v in position)
    if not (-90 <= latitude <= 90 and -180 <= longitude <= 180):
        raise ValueError(f"position out of range: {latitude}, {longitude}")
    return latitude, longitude


class _Quality:
    """The flags of the samples and, when asked for a CTD, their seawater
    properties, as xelo-decode's tidy and NetCDF reports carry them."""

    def __init__(self, cols, position, derive):
        self.fields = _quality.flagged_fields(cols.variant)
        n = len(cols)
        values = {}
        for v in _quality.VARIABLES:
            f = self.fields.get(v)
            values[v] = (numpy.where(cols.masks[f.name], numpy.nan,
                                     cols.values[f.name].astype(numpy.float64))
                         if f is not None else numpy.full(n, numpy.nan))
        self.position = position
        self.assessment = _quality.assess(cols.phase, cols.time.astype(numpy.int64), values,
                                          set(self.fields), position)
        self.derived = {}
        if derive and len(self.fields) == len(_quality.VARIABLES):
            self.derived = _quality.derive(values, position)

    @classmethod
    def joined(cls, parts):
        """The flags of several files of one variant, one after another, each
        file's as its own reports have them (the tests that compare
        neighbouring samples never reach across two cycles)."""
        joined = cls.__new__(cls)
        joined.fields = parts[0].fields
        joined.position = parts[0].position
        joined.assessment = _quality.Assessment(0)
        arrays = _joined_arrays([
            dict({"first_bad": p.assessment.first_bad},
                 **{"flag " + k: f for k, f in p.assessment.flags.items()},
                 **{"derived " + k: d for k, d in p.derived.items()}) for p in parts])
        joined.assessment.flags = {k: arrays["flag " + k] for k in parts[0].assessment.flags}
        joined.assessment.first_bad = arrays["first_bad"]
        joined.derived = {k: arrays["derived " + k] for k in parts[0].derived}
        return joined

    def flag(self, variable):
        return self.assessment.flags[variable]

    def derived_flag(self, name):
        """The flag of derived value `name`, from the flags of its inputs."""
        return _quality.derived_flag(name, self.assessment.flags, self.derived[name])

    def bad(self):
        """True for the samples with a flag of 3 or 4."""
        return self.assessment.first_bad >= 0


def _derived_entries(quality):
    return [d for d in _quality.DERIVED if d[0] in quality.derived]


def read(path: Source = None, library: Optional[PathArg] = None,
         position: Optional[Tuple[float, float]] = None, *, data: Optional[DataArg] = None,
         sensor: Optional[str] = None, name: Optional[str] = None, raw: bool = False,
         derive: bool = False, qc: Optional[str] = None):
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
    sigma0, and depth with a position); it needs python3-gsw."""
    import pandas  # noqa: F401 (a missing pandas is said before any decoding)

    if qc not in (None, "good"):
        raise ValueError(f"qc must be None or 'good', not {qc!r}")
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
    if qc == "good":
        frame = frame[~quality.bad()].reset_index(drop=True)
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
    `masks` is True). pandas checks the first; the others, rows of the same
    arrays, are made as it made that one (the check costs more than the
    column), unless it made it otherwise than with the arrays as given."""
    import pandas

    made = pandas.arrays.IntegerArray
    data, mask = values[0], masks[0]
    first = made(data, mask)
    arrays = [first]
    if len(values) > 1:
        if not (first._data is data and first._mask is mask
                and vars(first).keys() == {"_data", "_mask"}):
            return arrays + [made(v, m) for v, m in zip(values[1:], masks[1:])]
        for v, m in zip(values[1:], masks[1:]):
            array = made.__new__(made)
            array._data = v
            array._mask = m
            arrays.append(array)
    return arrays


_CATEGORIES = {}


def _categories(column):
    """The categorical type of the phase (ordered) or the mode column, made
    once: pandas checks the categories each time one is made."""
    if column not in _CATEGORIES:
        import pandas

        cat = catalogue()
        _CATEGORIES[column] = (
            pandas.CategoricalDtype(cat.phases, ordered=True) if column == "phase"
            else pandas.CategoricalDtype(cat.modes))
    return _CATEGORIES[column]


def _categorical(codes, column):
    """The phase or mode column of its int8 codes, all valid (-1 for none):
    pandas' own constructor checks them, which costs more than the rest."""
    import pandas

    dtype = _categories(column)
    try:
        return pandas.Categorical._simple_new(codes, dtype)
    except (AttributeError, TypeError):
        return pandas.Categorical.from_codes(codes, dtype=dtype)


_UTC = []


def _utc_times(seconds):
    """Seconds since 1970 as pandas' UTC datetimes (what
    pandas.to_datetime(seconds, unit="s", utc=True) gives, without its
    parsing of the input)."""
    import pandas

    nanoseconds = (seconds.astype(numpy.int64) * 1_000_000_000).view("datetime64[ns]")
    if not _UTC:
        # The type as pandas makes it, and whether the array can be had
        # without a DatetimeIndex.
        made = pandas.DatetimeIndex(nanoseconds[:0]).tz_localize("UTC")
        _UTC.append(made.dtype)
        try:
            direct = pandas.arrays.DatetimeArray._simple_new(nanoseconds[:0], dtype=made.dtype)
            _UTC.append(direct.dtype == made.dtype and direct.tz == made.tz)
        except (AttributeError, TypeError, ValueError):
            _UTC.append(False)
    if _UTC[1]:
        return pandas.arrays.DatetimeArray._simple_new(nanoseconds, dtype=_UTC[0])
    return pandas.DatetimeIndex(nanoseconds).tz_localize("UTC")


_COLUMN_INDEXES = {}


def _column_index(names):
    """The frame's column Index, made once per list of names; each frame has
    its own view of it (pandas lets a frame's columns be renamed in place)."""
    import pandas

    names = tuple(names)
    index = _COLUMN_INDEXES.get(names)
    if index is None:
        if len(_COLUMN_INDEXES) > 256:
            _COLUMN_INDEXES.clear()
        index = _COLUMN_INDEXES[names] = pandas.Index(list(names))
    return index.view()


def _frame(columns, rows):
    """The DataFrame of a dict of 1-D columns of `rows` values, built from
    the arrays as they are; pandas' own constructor where it has no such
    way."""
    import pandas

    arrays = [c.array if isinstance(c, pandas.Index) else c for c in columns.values()]
    index = _column_index(columns)
    frame = _frame_of_blocks(arrays, index, rows)
    if frame is not None:
        return frame
    try:
        return pandas.DataFrame._from_arrays(arrays, columns=index,
                                             index=pandas.RangeIndex(rows),
                                             verify_integrity=False)
    except (AttributeError, TypeError):
        return pandas.DataFrame(columns)


def _frame_of_blocks(arrays, index, rows):
    """The frame as pandas keeps it once consolidated: the numpy columns of
    one type stacked in one 2-D block, each extension array (datetimes,
    categoricals, nullable integers) a block of its own. Built directly,
    pandas' constructor checks and infers column by column, which costs
    more than the reading. None where this pandas (2.x and later, which
    wants no BlockManager passed) is not the one it is written for."""
    import pandas

    internals = _block_internals()
    if internals is None:
        return None
    BlockPlacement, BlockManager, ExtensionBlock, get_block_type = internals
    stacks = {}
    blocks = []
    integers, dates = pandas.arrays.IntegerArray, pandas.arrays.DatetimeArray
    for i, a in enumerate(arrays):
        kind = type(a)
        if len(a) != rows:
            return None
        if kind is integers:
            # What get_block_type gives it, without asking a.dtype.
            blocks.append(ExtensionBlock(a, BlockPlacement(slice(i, i + 1)), 2))
        elif kind is numpy.ndarray:
            if a.ndim != 1 or a.dtype.kind not in "fiub":
                return None
            stack = stacks.setdefault(a.dtype, ([], []))
            stack[0].append(i)
            stack[1].append(a)
        elif kind is pandas.Categorical or (kind is dates and a.freq is None):
            block = get_block_type(a.dtype)
            if kind is dates:
                a = a.reshape(1, -1)  # kept 2-D in its block, as pandas' make_block does
            blocks.append(block(a, BlockPlacement(slice(i, i + 1)), 2))
        else:
            return None
    for dtype, (places, stacked) in stacks.items():
        values = numpy.empty((len(stacked), rows), dtype=dtype)
        for row, column in zip(values, stacked):
            row[...] = column
        blocks.append(get_block_type(dtype)(values, BlockPlacement(places), 2))
    # Every block has `rows` values and the blocks place each column once:
    # pandas' check of that is left out.
    return pandas.DataFrame(BlockManager(blocks, [index, pandas.RangeIndex(rows)],
                                         verify_integrity=False))


_BLOCK_INTERNALS = []


def _block_internals():
    """pandas' block types and BlockManager, None where this pandas (2.x and
    later, which wants no BlockManager passed) is not the one _frame_of_blocks
    is written for; looked up once."""
    if not _BLOCK_INTERNALS:
        import pandas

        found = None
        if pandas.__version__.startswith("1."):
            try:
                from pandas._libs.internals import BlockPlacement
                from pandas.core.internals import BlockManager
                from pandas.core.internals.blocks import ExtensionBlock, get_block_type
                found = BlockPlacement, BlockManager, ExtensionBlock, get_block_type
            except ImportError:
                pass
        _BLOCK_INTERNALS.append(found)
    return _BLOCK_INTERNALS[0]


def _render(text, facts):
    """A schema text with each {fact} replaced by its value."""
    if "{" not in text:
        return text  # most texts name no fact
    for name, value in facts.items():
        text = text.replace("{" + name + "}", "" if value is None else str(value))
    return text


def _names_missing_fact(entry, facts):
    """True when a global attribute names a fact of the data's extent that
    the file lacks (None): the report leaves such an attribute out."""
    text = entry.get("text", "")
    return any(value is None and "{" + name + "}" in text for name, value in facts.items())


def _exact(value):
    """The shortest text that reads back as the double `value`."""
    return repr(float(value))


def _extent(extent, position, times):
    """The facts of the data's extent that the discovery metadata name, None
    where the data have none (as the report computes them), from the
    numbers of _Stored.extent and the samples' times."""
    facts = dict.fromkeys(["time_coverage_start", "time_coverage_end", "time_coverage_duration",
                           "time_coverage_resolution",
                           "latitude", "longitude", "pressure_min", "pressure_max",
                           "if_samples", "if_position", "if_pressure"])
    first, last, low, high = extent
    if first is not None:

        def iso(t):
            return datetime.datetime.fromtimestamp(t, datetime.timezone.utc).strftime(
                "%Y-%m-%dT%H:%M:%SZ")
        facts.update(time_coverage_start=iso(first), time_coverage_end=iso(last),
                     time_coverage_duration=f"PT{last - first}S", if_samples="")
        # The smallest step between two different sample times.
        steps = numpy.diff(numpy.unique(times))
        if len(steps):
            facts.update(time_coverage_resolution=f"PT{int(steps.min())}S")
    if position is not None:
        facts.update(latitude=_exact(position[0]), longitude=_exact(position[1]), if_position="")
    if low is not None:
        facts.update(pressure_min=_exact(low), pressure_max=_exact(high), if_pressure="")
    return facts


def _attribute(entry, facts):
    """A schema attribute as netCDF4 and xarray read it back: text as str, one
    number as a numpy scalar, several as a numpy array."""
    if entry["type"] == "char":
        return _render(entry["text"], facts)
    dtype = numpy.dtype(_NETCDF_TYPES[entry["type"]])
    if "values" not in entry:
        text = _render(entry["text"], facts)
        return dtype.type(float(text) if dtype.kind == "f" else int(text))
    values = numpy.array(entry["values"], dtype=dtype)
    return values[0] if len(values) == 1 else values


def open_dataset(path: Source = None, library: Optional[PathArg] = None,
                 position: Optional[Tuple[float, float]] = None, *,
                 data: Optional[DataArg] = None, sensor: Optional[str] = None,
                 name: Optional[str] = None, derive: bool = False):
    """The samples of a data file as an xarray Dataset with the variables and
    attributes of the NetCDF report (a CF-1.11 trajectory: the cycle along
    the `obs` dimension), decoded as xarray.open_dataset decodes that file.
    The variables, their types, fills and attributes come from the report's
    own schema in the catalogue; title, source and history name this package.

    Real values stay float32, as the report stores them.

    `path` may also be a Decoded; data=, sensor= and name= are as for
    xelo.decode. `position` is an optional (latitude, longitude) the user
    knows; without it both hold the fill value. The quality flags are byte
    variables named by `ancillary_variables`; derive=True adds the TEOS-10
    variables of a CTD (needs python3-gsw). A data file named
    <float>_<cycle>_<tag>.hex gives `trajectory` (the float), `cycle_number`
    and the global attributes platform_id (the float) and cycle."""
    decoded = _decoded(path, library, data, sensor, name)
    position = _check_position(position)
    cols = _Columns(decoded)
    quality = _Quality(cols, position, derive)
    float_id, cycle = _identity_of(decoded.name)
    cols.cycle = cycle
    stored = _Stored(_Columns.joined([cols]), quality)
    facts = {"sensor": decoded.sensor, "file": decoded.name,
             "library": decoded.library_version, "format_code": decoded.format_code}
    return _dataset(stored, float_id or decoded.name, float_id, facts, position, cycle)


_IDENTITIES = {}


def _identity_of(name):
    """_floats.identity, worked out once per name."""
    found = _IDENTITIES.get(name)
    if found is None:
        from ._floats import identity

        if len(_IDENTITIES) > 4096:
            _IDENTITIES.clear()
        found = _IDENTITIES[name] = identity(name)
    return found


def _fill_value(variable):
    """A schema variable's _FillValue, as the report stores it."""
    return next(_attribute(a, {}) for a in variable["attributes"] if a["name"] == "_FillValue")


class _Stored:
    """The samples of one or more files as the NetCDF report stores them
    along `obs`: every such variable's array with its fill values and
    netCDF type (`arrays`, by variable name, the flag and derived variables
    last), and the numbers of the data's extent. Made where the samples are
    decoded: a dask worker sends these arrays back, and what is left for the
    caller is to join them and name them."""

    def __init__(self, cols, quality):
        """`cols` are joined columns (with `cycle` and `cycle_known` per
        sample), `quality` their flags."""
        self.variant = cols.variant
        self.n = n = len(cols)
        schema = cols.variant.netcdf
        lengths = {d["name"]: d["length"] for d in schema["dimensions"]}
        lengths["obs"] = n
        stored = [v for v in schema["variables"] if v["dimensions"][:1] == ["obs"]
                  and v["source"] not in ("latitude", "longitude")]  # those two: the position
        self.derived = [d[0] for d in _derived_entries(quality)]
        arrays = _area_of(
            [(v["name"], _NETCDF_TYPES[v["type"]], tuple(lengths[d] for d in v["dimensions"]))
             for v in stored] + [(name, numpy.float64, (n,)) for name in self.derived])
        # Each array is written in place: astype and where would each make
        # a fresh one.
        for v in stored:
            source, out = v["source"], arrays[v["name"]]
            if source == "time":
                numpy.copyto(out, cols.time, casting="unsafe")
            elif source == "phase":
                numpy.copyto(out, cols.phase, casting="unsafe")
            elif source == "mode":
                numpy.copyto(out, cols.kind, casting="unsafe")
            elif source == "cycle_number":
                numpy.copyto(out, cols.cycle, casting="unsafe")
                numpy.copyto(out, _fill_value(v), casting="unsafe", where=~cols.cycle_known)
            else:
                f = cols.variant.fields[v["field"]]
                numpy.copyto(out, cols.values[f.name].reshape(out.shape), casting="unsafe")
                if v["filled"]:
                    numpy.copyto(out, _fill_value(v), casting="unsafe",
                                 where=cols.masks[f.name].reshape(out.shape))
        flags = {"time_qc": quality.flag("time")}
        # Every file has it, so that files with and without a position
        # concatenate: without one, the position is missing (9).
        flags["position_qc"] = (quality.flag("position") if quality.position is not None
                                else numpy.full(n, _quality.MISSING, dtype=numpy.int8))
        for v in _quality.VARIABLES:
            f = quality.fields.get(v)
            if f is not None:
                flags[f.name + "_qc"] = quality.flag(v)
        for name in self.derived:
            values = quality.derived[name]
            numpy.copyto(arrays[name], values, casting="unsafe")
            numpy.copyto(arrays[name], _DERIVED_FILL, where=~numpy.isfinite(values))
        # The flags and derived variables last, in the report's order: each
        # derived variable followed by its flag.
        self.arrays = {name: arrays[name] for name in arrays if name not in self.derived}
        self.arrays.update(flags)
        for name in self.derived:
            self.arrays[name] = arrays[name]
            self.arrays[name + "_qc"] = quality.derived_flag(name)
        self.extent = _extent_numbers(cols)

    def sent(self):
        """What a dask worker sends back: (layout, area, the rest), the
        arrays packed in one numpy area that dask sends as one frame (a
        virtual machine's page faults made the receiver's many small, fresh
        frames, or an area inside a pickled object, cost more than the
        bytes themselves) and the variant by name (the receiver has the
        same catalogue). _Stored.received makes it whole again."""
        rest = dict(self.__dict__)
        del rest["arrays"]
        rest["variant"] = (self.variant.sensor.name, self.variant.code)
        layout, area = _packed(self.arrays)
        return layout, area, rest

    @classmethod
    def received(cls, layout, area, rest):
        stored = cls.__new__(cls)
        stored.__dict__.update(rest)
        sensor, code = rest["variant"]
        stored.variant = next(s for s in catalogue().sensors
                              if s.name == sensor).variant_for(code)
        stored.arrays = {name: _view(area, dtype, shape, at) for name, dtype, shape, at in layout}
        return stored

    @classmethod
    def joined(cls, parts):
        """The samples of several such parts (of one variant), one after
        another, in one area."""
        if len(parts) == 1 and all(a.flags.writeable for a in parts[0].arrays.values()):
            return parts[0]
        joined = cls.__new__(cls)
        joined.__dict__.update(parts[0].__dict__)
        joined.n = sum(p.n for p in parts)
        joined.arrays = _joined_arrays([p.arrays for p in parts])
        joined.extent = _span(p.extent[:2] for p in parts) + _span(p.extent[2:] for p in parts)
        return joined


def _span(ranges):
    """The least first and greatest last of (first, last) ranges, those of
    (None, None) left out; (None, None) when none is left."""
    ranges = [r for r in ranges if r[0] is not None]
    if not ranges:
        return None, None
    return min(r[0] for r in ranges), max(r[1] for r in ranges)


def _packed(arrays):
    """The arrays copied into one area, and their layout in it."""
    layout, area = _new_area((k, a.dtype, a.shape) for k, a in arrays.items())
    for name, dtype, shape, at in layout:
        _view(area, dtype, shape, at)[...] = arrays[name]
    return layout, area


def _extent_numbers(cols):
    """The first and last time and the least and greatest pressure of the
    samples (a value the sample leaves out, or not finite, is none of them),
    None where there is none."""
    times = pressures = (None, None)
    if len(cols):
        times = int(cols.time.min()), int(cols.time.max())
    if "pressure" in cols.values and cols.values["pressure"].dtype.kind == "f":
        pressure = cols.values["pressure"][~cols.masks["pressure"]]
        pressure = pressure[numpy.isfinite(pressure)]
        if len(pressure):
            pressures = pressure.min(), pressure.max()
    return times + pressures


_DERIVED_FILL = numpy.float64(9.9692099683868690e+36)


def _dataset(stored, trajectory, float_id, facts, position, cycle=None):
    """The Dataset of the NetCDF report's schema over the samples `stored`
    (a _Stored): `trajectory` names the trajectory, `float_id` and `cycle`
    (or None) are the global identity, `facts` fills the schema's texts."""
    import xarray

    n = stored.n
    schema = stored.variant.netcdf
    name = trajectory.encode() or b"\0"
    lengths = {d["name"]: d["length"] for d in schema["dimensions"]}
    lengths.update(obs=n, name_strlen=len(name))
    now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
    comments = schema["position_comment"]
    facts = dict(facts, program=f"xelo {__version__} (Python)", now=now,
                 position_comment=comments["unknown" if position is None else "given"],
                 **_extent(stored.extent, position, stored.arrays["time"]))
    variables = {}
    for v in schema["variables"]:
        attrs = {a["name"]: _attribute(a, facts) for a in v["attributes"]}
        dtype = numpy.dtype(_NETCDF_TYPES[v["type"]])
        shape = tuple(lengths[d] for d in v["dimensions"])
        source = v["source"]
        if source == "trajectory":
            values = numpy.frombuffer(name, dtype="S1")
        elif source in ("latitude", "longitude"):
            values = numpy.full(n, attrs["_FillValue"] if position is None else
                                position[0 if source == "latitude" else 1], dtype=dtype)
        elif source == "axis":
            values = numpy.arange(1, shape[0] + 1, dtype=dtype)
        else:
            values = stored.arrays[v["name"]]
        variables[v["name"]] = xarray.Variable(v["dimensions"], values.reshape(shape), attrs)
    _add_quality_variables(variables, stored)
    attrs = {a["name"]: _attribute(a, facts) for a in schema["globals"]
             if not _names_missing_fact(a, facts)}
    if float_id is not None:
        attrs["platform_id"] = float_id
    if cycle is not None:
        attrs["cycle"] = numpy.int32(cycle)
    return xarray.decode_cf(xarray.Dataset(variables, attrs=attrs))


def _link(variable, flag):
    """Names `flag` in the variable's ancillary_variables."""
    if variable is None:
        return
    text = variable.attrs.get("ancillary_variables")
    variable.attrs["ancillary_variables"] = flag if text is None else text + " " + flag


def _add_quality_variables(variables, stored):
    """The flag and derived variables of the NetCDF report, in its order, as
    the catalogue gives them: those of them the samples have."""
    import xarray

    added = {}
    for entry in stored.variant.netcdf["quality_variables"]:
        name = entry["name"]
        if name not in stored.arrays:
            continue
        attrs = {a["name"]: _attribute(a, {}) for a in entry["attributes"]}
        added[name] = xarray.Variable(("obs",), stored.arrays[name], attrs)
    _link(variables.get("time"), "time_qc")
    _link(variables.get("latitude"), "position_qc")
    _link(variables.get("longitude"), "position_qc")
    for f in _quality.flagged_fields(stored.variant).values():
        _link(variables.get(f.name), f.name + "_qc")
    variables.update(added)
