"""The field catalogue that the build writes from the C++ tables
(catalogue.json): per sensor its name tag, its decoder and its variants;
per variant the result layout, the sections and lines the reports write,
and every field with its unit and names. Nothing here knows a layout."""
import json
import os

import numpy

_TYPES = {"f32": "<f4", "f64": "<f8", "u8": "u1", "i8": "i1",
          "u16": "<u2", "i16": "<i2", "u32": "<u4", "i32": "<i4"}

CATALOGUE_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "catalogue.json")


class Field:
    """One field of a sample: `repeat` values of one type at `offset`; with
    `count_from` >= 0, only as many as the u8 at that offset says are used."""

    def __init__(self, entry):
        self.name = entry["name"]
        self.unit = entry["unit"]
        self.long_name = entry["long_name"]
        self.standard_name = entry["standard_name"]
        # "value", or the instrument's statistic ("standard_deviation",
        # "median") of the field named by statistic_of.
        self.role = entry["role"]
        self.statistic_of = entry["statistic_of"]
        self.offset = entry["offset"]
        self.type = entry["type"]
        self.dtype = numpy.dtype(_TYPES[self.type])
        self.decimals = entry["decimals"]
        self.repeat = entry["repeat"]
        self.count_from = entry["count_from"]
        self.modes = entry["modes"]

    @property
    def is_float(self):
        return self.dtype.kind == "f"

    @property
    def columns(self):
        """The column names: the name, or <name>_1 to <name>_<repeat>."""
        if self.repeat == 1:
            return [self.name]
        return [f"{self.name}_{i}" for i in range(1, self.repeat + 1)]

    def __repr__(self):
        return f"Field({self.name!r}, {self.unit!r}, {self.type}, repeat={self.repeat})"


class Variant:
    """A sensor variant: its success code, result layout and field catalogue."""

    def __init__(self, sensor, entry, head):
        self.sensor = sensor
        self.code = entry["code"]
        self.label = entry["label"]
        self.classic = entry["classic"]
        self.stride = entry["stride"]
        self.size = entry["size"]
        self.capacity = entry["capacity"]
        self.readable = entry["readable"]
        self.count_offset = entry["count_offset"]
        self.array_offset = entry["array_offset"]
        self.sections_written = entry["sections_written"]
        # The lines as the analysis formats read them (a value the classic
        # report prints as a stand-in 0 is missing), and the classic lines.
        self.profile_line = [frozenset(line) for line in entry["profile_line"]]
        self.classic_profile_line = [frozenset(line) for line in
                                     entry.get("classic_profile_line", entry["profile_line"])]
        self.park_line = frozenset(entry["park_line"])
        self.fields = [Field(f) for f in entry["fields"]]
        # The NetCDF report's dimensions, variables and attributes, as the
        # writer writes them (see _datasets.open_dataset).
        self.netcdf = entry["netcdf"]
        # {flagged variable: its field}, for the variables the sensor
        # measures in physical units.
        self.flagged_fields = {v: self.fields[i] for v, i in entry["flagged_fields"].items()}
        names = [h["name"] for h in head] + [f.name for f in self.fields]
        formats = [_TYPES[h["type"]] for h in head] + [
            (f.dtype, (f.repeat,)) if f.repeat > 1 else f.dtype for f in self.fields]
        offsets = [h["offset"] for h in head] + [f.offset for f in self.fields]
        self.dtype = numpy.dtype({"names": names, "formats": formats, "offsets": offsets,
                                  "itemsize": self.stride})

    def line(self, profile, kind):
        """The catalogue indices of the fields a sample of `kind` carries."""
        if not profile:
            return self.park_line
        return self.profile_line[kind] if kind < len(self.profile_line) else self.profile_line[1]

    def classic_line(self, profile, kind):
        """The catalogue indices of the fields the classic report prints for
        a sample of `kind`."""
        if not profile:
            return self.park_line
        lines = self.classic_profile_line
        return lines[kind] if kind < len(lines) else lines[1]

    def field(self, name):
        for f in self.fields:
            if f.name == name:
                return f
        raise KeyError(name)

    def __repr__(self):
        return f"Variant({self.sensor.name!r}, code={self.code}, {self.label!r})"


class Sensor:
    def __init__(self, entry, head):
        self.tag = entry["tag"]
        self.name = entry["sensor"]
        self.function = entry["function"]
        self.no_decoder = entry["no_decoder"]
        self._failure = entry["failure"]
        self.variants = [Variant(self, v, head) for v in entry["variants"]]

    def variant_for(self, code):
        for v in self.variants:
            if v.code == code:
                return v
        return None

    def failure_message(self, code):
        return self._failure.get(str(code), self._failure["other"])

    def __repr__(self):
        return f"Sensor({self.name!r})"


class Catalogue:
    def __init__(self, data):
        self.version = data["version"]
        self.decode_buffer_size = data["decode_buffer_size"]
        self.read_buffer_size = data["read_buffer_size"]
        self.version_function = data["version_function"]
        self.phases = data["phases"]
        self.profile_phases = data["profile_phases"]
        self.phase_tags = [tag.encode("ascii") for tag in data["phase_tags"]]
        self.modes = data["modes"]
        self.messages = data["messages"]
        # The flag scale, the quality tests and the derived values.
        self.quality = data["quality"]
        self.sensors = [Sensor(s, data["sample_head"]) for s in data["sensors"]]

    def sensor_for_name(self, file_name):
        """The sensor of the first name tag found in the file's own name."""
        for sensor in self.sensors:
            if sensor.tag in file_name:
                return sensor
        return None

    def sensor(self, name):
        for sensor in self.sensors:
            if sensor.name == name:
                return sensor
        raise KeyError(name)


_catalogue = None


def catalogue():
    """The field catalogue the build wrote from the C++ tables: every sensor,
    its variants, their fields and result layouts, the phases and the modes.

    Returns
    -------
    Catalogue
        Read once, then shared by every call.

    Raises
    ------
    ImportError
        When the package holds no catalogue.json (a copy of the sources, not
        a package the build assembled).

    Examples
    --------
    >>> cat = xelo.catalogue()
    >>> cat.phases[:2], cat.sensor_for_name("F1234_042_do.hex")
    (['descent', 'park'], Sensor('do'))
    """
    global _catalogue
    if _catalogue is None:
        try:
            with open(CATALOGUE_FILE, encoding="utf-8") as f:
                _catalogue = Catalogue(json.load(f))
        except FileNotFoundError:
            raise ImportError(
                f"{CATALOGUE_FILE} is missing: the build writes it; use the package that "
                "the build assembles (build/python) or the installed one") from None
    return _catalogue
