"""Real-time quality flags and TEOS-10 seawater properties of the decoded
samples, as xelo-decode writes them in its tidy and NetCDF reports (see
docs/quality-control.md).

Nothing is computed here: the science library xelo_science (the program's
own app/quality and app/seawater, behind the C interface of
science/xelo_science.h) runs the tests and derives the values, called with
ctypes on the decoded columns. The names, the flag scale and the tests come
from the catalogue that the C++ build writes.

The science library is searched, in this order: the file the environment
variable XELO_SCIENCE_LIBRARY names; beside the decoding library that was
loaded; then in the places the decoding library is searched (beside the
package, installed, the build tree; see _library)."""
import ctypes
import os
import sys
import time as _time

import numpy

from . import _library
from ._catalogue import catalogue

_QUALITY = catalogue().quality
FLAG_VALUES = list(_QUALITY["flag_values"])
FLAG_MEANINGS = _QUALITY["flag_meanings"]
_FLAG = dict(zip(FLAG_MEANINGS.split(), FLAG_VALUES))
NO_QC, GOOD, PROBABLY_GOOD = _FLAG["no_qc"], _FLAG["good"], _FLAG["probably_good"]
PROBABLY_BAD, BAD, MISSING = _FLAG["probably_bad"], _FLAG["bad"], _FLAG["missing"]
TESTS = tuple(t["name"] for t in _QUALITY["tests"])
VARIABLES = tuple(_QUALITY["variables"])
# (name, unit, long name, standard name, decimals) of each derived value.
DERIVED = tuple((d["name"], d["unit"], d["long_name"], d["standard_name"], d["decimals"])
                for d in _QUALITY["derived"])

# The interface version this module is written for (XELO_SCIENCE_ABI_VERSION).
ABI_VERSION = 1
# The flag columns the library fills, in its order (XELO_SCIENCE_FLAG_*).
_FLAG_COLUMNS = ("time", "position", "pressure", "temperature", "salinity")


def flagged_fields(variant):
    """{variable: catalogue field} for the flagged variables the sensor has
    (each call has its own dict)."""
    return dict(variant.flagged_fields)


def science_file_name():
    return "xelo_science.dll" if sys.platform == "win32" else "libxelo_science.so"


def candidates():
    """The places searched for the science library, in order, as (where, path)."""
    name = science_file_name()
    found = []
    if os.environ.get("XELO_SCIENCE_LIBRARY"):
        found.append(("XELO_SCIENCE_LIBRARY", os.environ["XELO_SCIENCE_LIBRARY"]))
    for path in list(_library._loaded):
        found.append(("beside the decoding library", os.path.join(os.path.dirname(path), name)))
    for where, path in _library.candidates():
        if where not in ("library=", "XELO_LIBRARY"):
            found.append((where, os.path.join(os.path.dirname(path), name)))
    return found


class _Science:
    def __init__(self, path):
        self.path = path
        try:
            dll = ctypes.CDLL(path)
        except OSError as e:
            raise _library.LibraryError(f'Fail to load library "{path}": {e}') from e
        try:
            version = dll.xelo_science_abi_version
        except AttributeError:
            raise _library.LibraryError(f'"{path}" is not the science library') from None
        version.argtypes = []
        version.restype = ctypes.c_uint32
        if version() != ABI_VERSION:
            raise _library.LibraryError(f'"{path}" has interface version {version()}, '
                                        f'this package needs {ABI_VERSION}')
        count = dll.xelo_science_derived_count
        count.argtypes = []
        count.restype = ctypes.c_int32
        name = dll.xelo_science_derived_name
        name.argtypes = [ctypes.c_int32]
        name.restype = ctypes.c_char_p
        # Each derived value's row, by its name.
        self.rows = {name(r).decode("ascii"): r for r in range(count())}
        missing = [d[0] for d in DERIVED if d[0] not in self.rows]
        if missing:
            raise _library.LibraryError(f'"{path}" derives no {", ".join(missing)}')
        self.assess = dll.xelo_science_assess
        pointer = ctypes.c_void_p
        self.assess.argtypes = [ctypes.c_size_t, pointer, pointer, pointer, pointer, pointer,
                                ctypes.c_uint32, pointer, ctypes.c_int32, pointer, pointer,
                                pointer, pointer]
        self.assess.restype = ctypes.c_int32
        self.reference_state = dll.xelo_science_reference_state
        self.reference_state.argtypes = [ctypes.c_size_t] + [pointer] * 5
        self.reference_state.restype = ctypes.c_int32
        self.sigma0 = dll.xelo_science_sigma0
        self.sigma0.argtypes = [ctypes.c_size_t] + [pointer] * 3
        self.sigma0.restype = ctypes.c_int32


_loaded = {}


def science():
    """The science library of the first place searched that holds a file."""
    places = candidates()
    for where, path in places:
        if os.path.isfile(path) or where == "XELO_SCIENCE_LIBRARY":
            path = os.path.abspath(path)
            if path not in _loaded:
                if not os.path.isfile(path):
                    raise _library.LibraryError(f'Library "{path}" not found')
                _loaded[path] = _Science(path)
            return _loaded[path]
    searched = "\n  ".join(f"{path} ({where})" for where, path in places)
    raise _library.LibraryError(f'Library "{science_file_name()}" not found: give its file in '
                                f'the environment variable XELO_SCIENCE_LIBRARY. Searched:\n'
                                f'  {searched}')


class Assessment:
    """The flags (numpy int8 arrays per name: time, position, pressure, ...),
    the first test that flagged each sample 3 or 4 (-1: none; an index into
    TESTS), and the derived values and their flags per DERIVED name."""

    def __init__(self, n):
        self.flags = {}
        self.first_bad = numpy.full(n, -1, dtype=numpy.int8)
        self.derived = {}
        self.derived_flags = {}


def _address(array):
    return None if array is None else array.ctypes.data


def assess(phase, times, values, measured, position, derive=False, now=None):
    """Runs the tests, and derives the seawater properties when `derive` asks
    for them (with every one of VARIABLES measured; depth with a position).
    `values` maps each variable to float arrays (NaN where missing);
    `measured` names the variables the sensor has; `position` is None or
    (latitude, longitude)."""
    n = len(times)
    now = int(_time.time()) if now is None else now
    library = science()
    times = numpy.ascontiguousarray(times, dtype=numpy.uint32)
    phase = numpy.ascontiguousarray(phase, dtype=numpy.uint8)
    columns = {v: numpy.ascontiguousarray(values[v], dtype=numpy.float64)
               for v in VARIABLES if v in measured}
    where = None if position is None else numpy.array(position, dtype=numpy.float64)
    flags = numpy.empty((len(_FLAG_COLUMNS), n), dtype=numpy.int8)
    out = Assessment(n)
    derived = derived_flags = None
    if derive:
        rows = len(library.rows)
        derived = numpy.empty((rows, n), dtype=numpy.float64)
        derived_flags = numpy.empty((rows, n), dtype=numpy.int8)
    filled = library.assess(n, _address(times), _address(phase),
                            *(_address(columns.get(v)) for v in VARIABLES), now,
                            _address(where), 1 if derive else 0, _address(flags),
                            _address(out.first_bad), _address(derived), _address(derived_flags))
    if filled < 0:
        raise MemoryError(f"the science library answered error {filled}")
    for k, name in enumerate(_FLAG_COLUMNS):
        out.flags[name] = flags[k]
    for name, row in library.rows.items():
        if filled >> row & 1:
            out.derived[name] = derived[row]
            out.derived_flags[name] = derived_flags[row]
    return out


def _doubles(values):
    return numpy.ascontiguousarray(values, dtype=numpy.float64)


def reference_state(practical_salinity, temperature, pressure):
    """Reference Salinity (g/kg) and Conservative Temperature (degC) of
    practical salinity, in-situ temperature and sea pressure (dbar) arrays
    of one shape, as the derived values are computed."""
    sp, t, p = (_doubles(a) for a in (practical_salinity, temperature, pressure))
    if not sp.shape == t.shape == p.shape:
        raise ValueError("reference_state: the arrays differ in shape")
    sr, ct = numpy.empty_like(sp), numpy.empty_like(sp)
    science().reference_state(sp.size, _address(sp), _address(t), _address(p), _address(sr),
                              _address(ct))
    return sr, ct


def sigma0(reference_salinity, conservative_temperature):
    """The potential density anomaly referenced to 0 dbar (kg/m3) of
    Reference Salinity and Conservative Temperature arrays of one shape."""
    sr, ct = _doubles(reference_salinity), _doubles(conservative_temperature)
    if sr.shape != ct.shape:
        raise ValueError("sigma0: the arrays differ in shape")
    out = numpy.empty_like(sr)
    science().sigma0(sr.size, _address(sr), _address(ct), _address(out))
    return out
