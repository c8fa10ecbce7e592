"""The decoded samples of the report sections as columns (values and
masks, field by field), their quality flags, and the single numpy areas
that the arrays of xelo.read, xelo.open_dataset and the float functions
are views of."""
from typing import Union

import numpy

from . import _quality
from ._catalogue import catalogue
from ._decode import (Decoded, PathArg, _kinds_tabled, _looked_up, _mask, _mask_counted,
                      _mask_dtype, _mask_table, _section, decode)


Source = Union[PathArg, Decoded, None]


def _decoded(path, library, data, sensor, name) -> Decoded:
    if isinstance(path, Decoded):
        return path
    # The samples are copied out into columns: the thread's reused area does.
    return decode(path, library, data=data, sensor=sensor, name=name, _scratch=True)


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
        self.assessment = _quality.assess(
            cols.phase, cols.time, values, set(self.fields), position,
            derive=derive and len(self.fields) == len(_quality.VARIABLES))
        self.derived = self.assessment.derived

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
                 **{"derived " + k: d for k, d in p.derived.items()},
                 **{"derived flag " + k: f for k, f in p.assessment.derived_flags.items()})
            for p in parts])
        joined.assessment.flags = {k: arrays["flag " + k] for k in parts[0].assessment.flags}
        joined.assessment.first_bad = arrays["first_bad"]
        joined.assessment.derived = {k: arrays["derived " + k] for k in parts[0].derived}
        joined.assessment.derived_flags = {k: arrays["derived flag " + k]
                                           for k in parts[0].assessment.derived_flags}
        joined.derived = joined.assessment.derived
        return joined

    def flag(self, variable):
        return self.assessment.flags[variable]

    def derived_flag(self, name):
        """The flag of derived value `name`: the worst flag of its inputs."""
        return self.assessment.derived_flags[name]

    def bad(self):
        """True for the samples with a flag of 3 or 4."""
        return self.assessment.first_bad >= 0


def _derived_entries(quality):
    return [d for d in _quality.DERIVED if d[0] in quality.derived]
