"""xelo.open_dataset: the decoded samples of a data file as the NetCDF
report (xarray), and the arrays as that report stores them (_Stored), which
open_float joins over a float's cycles. xarray is imported only when
called."""
import datetime
from typing import Optional, Tuple

import numpy

from . import _quality
from ._catalogue import catalogue
from ._columns import (Source, _area_of, _check_position, _Columns, _decoded, _derived_entries,
                       _joined_arrays, _new_area, _Quality, _view)
from ._decode import DataArg, PathArg
from ._names import _identity_of
from ._version import __version__

# The numpy type of each netCDF type of the report's schema.
_NETCDF_TYPES = {"byte": "i1", "ubyte": "u1", "short": "i2", "ushort": "u2", "int": "i4",
                 "uint": "u4", "int64": "i8", "float": "f4", "double": "f8", "char": "S1"}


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
                 name: Optional[str] = None, derive: bool = False, qc="all",
                 positions=None):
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
    variables of a CTD (from the science library). A data file named
    <float>_<cycle>_<tag>.hex gives `trajectory` (the float), `cycle_number`
    and the global attributes platform_id (the float) and cycle.

    qc= masks flagged values (NaN, NaT): "all" (default) keeps every value,
    "good" masks those flagged 3 or 4, a set of flags keeps only values
    whose flag is in it; the flags and samples stay (xelo.mask_qc).
    positions= (a table by cycle, xelo.read_positions) gives the position of
    the file's cycle instead of position=.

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
    derive : bool, default False
        Add the TEOS-10 variables of a CTD (from the science library).
    qc : {"all", "good"} or set of int, default "all"
        Mask flagged values (NaN, NaT): "all" keeps every value, "good" masks
        those flagged 3 or 4, a set of flags keeps only values whose flag is
        in it. The flags and the samples stay (see :func:`xelo.mask_qc`).
    positions : str, os.PathLike or pandas.DataFrame, optional
        A float's positions by cycle (see :func:`xelo.read_positions`); gives
        the position of the file's cycle instead of `position`.

    Returns
    -------
    xarray.Dataset
        The variables of the NetCDF report along `obs`.

    Raises
    ------
    FileNotFoundError, PermissionError, IsADirectoryError
        When the file cannot be read.
    DecodeError
        When the file gives no decoded cycle.
    ValueError
        For an unknown sensor, an unknown `qc`, or both `position` and
        `positions`.
    LibraryError
        When no library is found.

    Examples
    --------
    >>> ds = xelo.open_dataset("F1234_042_ocr.hex")
    >>> dict(ds.sizes), ds.attrs["featureType"], ds.attrs["platform_id"]
    ({'obs': 337, 'channel_number': 4}, 'trajectory', 'F1234')
    >>> ds["channel"].dims
    ('obs', 'channel_number')
    """
    from ._views import _position_by_cycle, mask_qc
    decoded = _decoded(path, library, data, sensor, name)
    if positions is not None:
        if position is not None:
            raise ValueError("give position= or positions=, not both")
        position = _position_by_cycle(positions).get(_identity_of(decoded.name)[1])
    return mask_qc(_file_dataset(decoded, position, derive), qc)


def _file_dataset(decoded, position, derive, name_cycle=False):
    """open_dataset of a Decoded; with `name_cycle`, a warning of data that
    end inside a record names the cycle (as in a cycle's combined file)."""
    position = _check_position(position)
    cols = _Columns(decoded)
    quality = _Quality(cols, position, derive)
    float_id, cycle = _identity_of(decoded.name)
    cols.cycle = cycle
    stored = _Stored(_Columns.joined([cols]), quality)
    facts = {"sensor": decoded.sensor, "file": decoded.name,
             "library": decoded.library_version, "format_code": decoded.format_code}
    warnings = []
    if decoded.cut_record is not None:
        text = catalogue().messages["cut_record"].format(phase=decoded.cut_record)
        warnings.append(f"cycle {cycle}: {text}" if name_cycle and cycle is not None else text)
    return _dataset(stored, float_id or decoded.name, float_id, facts, position, cycle,
                    warnings)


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


def _dataset(stored, trajectory, float_id, facts, position, cycle=None, warnings=()):
    """The Dataset of the NetCDF report's schema over the samples `stored`
    (a _Stored): `trajectory` names the trajectory, `float_id` and `cycle`
    (or None) are the global identity, `facts` fills the schema's texts.
    Each of `warnings` is a line "Warning: ..." after the comment, as the
    report writes that the data end inside a record."""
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
    if warnings:
        lines = [attrs["comment"]] if attrs.get("comment") else []
        attrs["comment"] = "\n".join(lines + ["Warning: " + w for w in warnings])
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
