"""xelo.read and xelo.open_dataset: the decoded samples of the report
sections as the tidy CSV's table (pandas) and as the NetCDF report
(xarray). Both walk the catalogue; pandas and xarray are imported here
only when called."""
import datetime
import os

import numpy

from ._catalogue import catalogue
from ._decode import Decoded, decode
from ._version import __version__

# The netCDF library's default fill value of each type.
_NETCDF_FILL = {"f32": numpy.float32(9.9692099683868690e36), "f64": 9.9692099683868690e36,
                "i8": numpy.int8(-127), "u8": numpy.uint8(255),
                "i16": numpy.int16(-32767), "u16": numpy.uint16(65535),
                "i32": numpy.int32(-2147483647), "u32": numpy.uint32(4294967295)}
_TIME_UNITS = "seconds since 1970-01-01 00:00:00 UTC"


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


def _position_comment(position):
    if position is None:
        return ("The data carry no position: latitude and longitude are unknown "
                "and hold the fill value.")
    return f"Position given by the user: latitude {position[0]}, longitude {position[1]}."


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
    return frame


def _leaves_out(variant, index, field):
    lines = list(variant.profile_line) + [variant.park_line]
    return field.count_from >= 0 or any(index not in line for line in lines)


def open_dataset(path, library=None, position=None):
    """The samples of a data file as an xarray Dataset with the variables and
    attributes of the NetCDF report (a CF-1.10 trajectory: the cycle along
    the `obs` dimension), decoded as xarray.open_dataset decodes that file.

    `path` may also be a Decoded. `position` is an optional (latitude,
    longitude) the user knows; without it both hold the fill value."""
    import xarray

    decoded = _decoded(path, library)
    position = _check_position(position)
    cat = catalogue()
    cols = _Columns(decoded)
    n = len(cols)
    coordinates = "time latitude longitude pressure"
    variables = {
        "trajectory": xarray.Variable((), numpy.array(decoded.name, dtype=object), {
            "cf_role": "trajectory_id", "long_name": "data file of the cycle"}),
        "time": xarray.Variable(("obs",), cols.time.astype(numpy.float64), {
            "standard_name": "time", "long_name": "time of the sample", "units": _TIME_UNITS}),
    }
    for name, axis, units, value in (("latitude", "latitude", "degrees_north", 0),
                                     ("longitude", "longitude", "degrees_east", 1)):
        fill = _NETCDF_FILL["f64"]
        values = numpy.full(n, fill if position is None else position[value])
        variables[name] = xarray.Variable(("obs",), values, {
            "standard_name": axis, "long_name": axis, "units": units, "_FillValue": fill})
    variables["phase"] = xarray.Variable(("obs",), cols.phase, {
        "long_name": "mission phase",
        "flag_values": numpy.arange(len(cat.phases), dtype=numpy.int8),
        "flag_meanings": " ".join(cat.phases), "coordinates": coordinates})
    variables["mode"] = xarray.Variable(("obs",), cols.kind.astype(numpy.int8), {
        "long_name": "acquisition mode",
        "flag_values": numpy.arange(len(cat.modes), dtype=numpy.int8),
        "flag_meanings": " ".join(cat.modes), "coordinates": coordinates})
    for index, f in enumerate(cols.variant.fields):
        values = cols.values[f.name].astype(f.dtype.newbyteorder("="))
        attrs = {"units": f.unit, "long_name": f.long_name}
        if f.standard_name:
            attrs["standard_name"] = f.standard_name
        if f.name == "pressure":
            attrs["positive"] = "down"
            attrs["coordinates"] = "time latitude longitude"
        else:
            attrs["coordinates"] = coordinates
        if _leaves_out(cols.variant, index, f):
            fill = _NETCDF_FILL[f.type]
            values = numpy.where(cols.masks[f.name], fill, values).astype(values.dtype)
            attrs["_FillValue"] = fill
        dims = ("obs",) if f.repeat == 1 else ("obs", f"n_{f.name}")
        variables[f.name] = xarray.Variable(dims, values, attrs)
    now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
    program = f"xelo {__version__} (Python)"
    attrs = {
        "Conventions": "CF-1.10",
        "featureType": "trajectory",
        "title": f"{decoded.sensor} samples of one float cycle, decoded from {decoded.name}",
        "source": f"{program}, decoding library {decoded.library_version}",
        "history": f"{now} decoded from {decoded.name} by {program}",
        "sensor": decoded.sensor,
        "format_code": numpy.int32(decoded.format_code),
        "comment": _position_comment(position),
    }
    return xarray.decode_cf(xarray.Dataset(variables, attrs=attrs))
