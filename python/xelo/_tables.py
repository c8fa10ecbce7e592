"""xelo.read and xelo.open_dataset: the decoded samples of the report
sections as the tidy CSV's table (pandas) and as the NetCDF report
(xarray). Both walk the catalogue; pandas and xarray are imported here
only when called."""
import datetime

import numpy

from ._catalogue import catalogue
from ._decode import Decoded, decode
from ._version import __version__

# The numpy type of each netCDF type of the report's schema.
_NETCDF_TYPES = {"byte": "i1", "ubyte": "u1", "short": "i2", "ushort": "u2", "int": "i4",
                 "uint": "u4", "int64": "i8", "float": "f4", "double": "f8", "char": "S1"}


def _decoded(path, library):
    return path if isinstance(path, Decoded) else decode(path, library)


class _Columns:
    """The samples of the written sections, in phase order, field by field:
    values and masks (True where the sample's mode leaves the value out)."""

    def __init__(self, decoded):
        cat = catalogue()
        parts = [(p, decoded.phases[w]) for p, w in enumerate(cat.phases) if w in decoded.written]
        self.decoded = decoded
        self.variant = decoded.catalogue
        self.phase = numpy.concatenate(
            [numpy.full(len(a), p, dtype=numpy.int8) for p, a in parts])
        self.kind = numpy.concatenate([a.data["kind"] for _, a in parts])
        self.time = numpy.concatenate([a.data["time"] for _, a in parts])
        self.values = {}
        self.masks = {}
        for f in self.variant.fields:
            self.values[f.name] = numpy.concatenate([a.data[f.name] for _, a in parts])
            self.masks[f.name] = numpy.concatenate([a.mask[f.name] for _, a in parts])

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
        for name in ("phase", "kind", "time"):
            setattr(joined, name, numpy.concatenate([getattr(p, name) for p in parts]))
        joined.values = {f: numpy.concatenate([p.values[f] for p in parts])
                         for f in parts[0].values}
        joined.masks = {f: numpy.concatenate([p.masks[f] for p in parts]) for f in parts[0].masks}
        joined.cycle = numpy.concatenate(
            [numpy.full(len(p), -1 if p.cycle is None else p.cycle, dtype=numpy.int64)
             for p in parts])
        joined.cycle_known = numpy.concatenate(
            [numpy.full(len(p), p.cycle is not None) for p in parts])
        return joined


def _check_position(position):
    if position is None:
        return None
    latitude, longitude = (float(v) for v in position)
    if not (-90 <= latitude <= 90 and -180 <= longitude <= 180):
        raise ValueError(f"position out of range: {latitude}, {longitude}")
    return latitude, longitude


def read(path, library=None, position=None):
    """The samples of a data file as a pandas DataFrame with the tidy CSV's
    columns: time (UTC datetimes), phase and mode (categoricals), then every
    catalogue field (<name>_1 ... for a field of several values). Names carry
    no units: df.attrs["units"] maps each field column to its unit. A value
    that the sample's mode does not write is missing (NaN, <NA>).

    `path` may also be a Decoded. `position` is an optional (latitude,
    longitude) the user knows, noted in df.attrs."""
    import pandas

    decoded = _decoded(path, library)
    position = _check_position(position)
    cat = catalogue()
    cols = _Columns(decoded)
    data = {
        "time": pandas.to_datetime(cols.time.astype(numpy.int64), unit="s", utc=True),
        "phase": pandas.Categorical.from_codes(cols.phase, categories=cat.phases, ordered=True),
        "mode": pandas.Categorical.from_codes(
            numpy.where(cols.kind < len(cat.modes), cols.kind, -1).astype(numpy.int8),
            categories=cat.modes),
    }
    units = {}
    long_names = {}
    for f in cols.variant.fields:
        values = cols.values[f.name].reshape(len(cols), f.repeat)
        masks = cols.masks[f.name].reshape(len(cols), f.repeat)
        for i, column in enumerate(f.columns):
            v = numpy.ascontiguousarray(values[:, i])
            m = numpy.ascontiguousarray(masks[:, i])
            if f.is_float:
                data[column] = numpy.where(m, numpy.nan, v.astype(numpy.float64))
            else:
                data[column] = pandas.arrays.IntegerArray(v.astype(v.dtype.newbyteorder("=")), m)
            units[column] = f.unit
            long_names[column] = f.long_name
    frame = pandas.DataFrame(data)
    frame.attrs.update({
        "units": units,
        "long_names": long_names,
        "source": decoded.name,
        "sensor": decoded.sensor,
        "variant": decoded.variant,
        "format_code": decoded.format_code,
        "library_version": decoded.library_version,
        "comment": "times are UTC as recorded by the instrument",
    })
    if position is not None:
        frame.attrs["position"] = position
    float_id, cycle = _identity_of(decoded.name)
    if float_id is not None:
        frame.attrs["float"] = float_id
    if cycle is not None:
        frame.attrs["cycle"] = cycle
    return frame


def _render(text, facts):
    """A schema text with each {fact} replaced by its value."""
    for name, value in facts.items():
        text = text.replace("{" + name + "}", str(value))
    return text


def _attribute(entry, facts):
    """A schema attribute as netCDF4 and xarray read it back: text as str, one
    number as a numpy scalar, several as a numpy array."""
    if entry["type"] == "char":
        return _render(entry["text"], facts)
    dtype = numpy.dtype(_NETCDF_TYPES[entry["type"]])
    if "values" not in entry:
        return dtype.type(int(_render(entry["text"], facts)))
    values = numpy.array(entry["values"], dtype=dtype)
    return values[0] if len(values) == 1 else values


def open_dataset(path, library=None, position=None):
    """The samples of a data file as an xarray Dataset with the variables and
    attributes of the NetCDF report (a CF-1.10 trajectory: the cycle along
    the `obs` dimension), decoded as xarray.open_dataset decodes that file.
    The variables, their types, fills and attributes come from the report's
    own schema in the catalogue; title, source and history name this package.

    `path` may also be a Decoded. `position` is an optional (latitude,
    longitude) the user knows; without it both hold the fill value."""
    decoded = _decoded(path, library)
    position = _check_position(position)
    cols = _Columns(decoded)
    float_id, cycle = _identity_of(decoded.name)
    cols.cycle = cycle
    cols = _Columns.joined([cols])
    facts = {"sensor": decoded.sensor, "file": decoded.name,
             "library": decoded.library_version, "format_code": decoded.format_code}
    return _dataset(cols, float_id or decoded.name, float_id, facts, position, cycle)


def _identity_of(name):
    from ._floats import identity
    return identity(name)


def _dataset(cols, trajectory, float_id, facts, position, cycle=None):
    """The Dataset of the NetCDF report's schema over the samples of `cols`:
    `trajectory` names the trajectory, `float_id` and `cycle` (or None) are
    the global identity, `facts` fills the schema's texts."""
    import xarray

    n = len(cols)
    schema = cols.variant.netcdf
    name = trajectory.encode() or b"\0"
    lengths = {d["name"]: d["length"] for d in schema["dimensions"]}
    lengths.update(obs=n, name_strlen=len(name))
    now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
    comments = schema["position_comment"]
    facts = dict(facts, program=f"xelo {__version__} (Python)", now=now,
                 position_comment=comments["unknown" if position is None else "given"])
    variables = {}
    for v in schema["variables"]:
        attrs = {a["name"]: _attribute(a, facts) for a in v["attributes"]}
        dtype = numpy.dtype(_NETCDF_TYPES[v["type"]])
        shape = tuple(lengths[d] for d in v["dimensions"])
        source = v["source"]
        if source == "trajectory":
            values = numpy.frombuffer(name, dtype="S1")
        elif source == "time":
            values = cols.time.astype(dtype)
        elif source in ("latitude", "longitude"):
            values = numpy.full(n, attrs["_FillValue"] if position is None else
                                position[0 if source == "latitude" else 1], dtype=dtype)
        elif source == "phase":
            values = cols.phase.astype(dtype)
        elif source == "mode":
            values = cols.kind.astype(dtype)
        elif source == "cycle_number":
            values = numpy.where(cols.cycle_known, cols.cycle, attrs["_FillValue"]).astype(dtype)
        else:
            f = cols.variant.fields[v["field"]]
            values = cols.values[f.name].reshape(shape).astype(dtype)
            if v["filled"]:
                masks = cols.masks[f.name].reshape(shape)
                values = numpy.where(masks, attrs["_FillValue"], values).astype(dtype)
        variables[v["name"]] = xarray.Variable(v["dimensions"], values.reshape(shape), attrs)
    attrs = {a["name"]: _attribute(a, facts) for a in schema["globals"]}
    if float_id is not None:
        attrs["platform_id"] = float_id
        attrs["float"] = float_id
    if cycle is not None:
        attrs["cycle"] = numpy.int32(cycle)
    return xarray.decode_cf(xarray.Dataset(variables, attrs=attrs))
