"""xelo.decode: one data file, one call into the library, and the samples of
each phase viewed in place as numpy structured arrays."""
import os
import threading
from typing import Dict, List, Optional, Union

import numpy

from . import _library
from ._catalogue import catalogue


class DecodeError(Exception):
    """A file that gives no decoded cycle. `code` is the decoder's result code
    (None when no decoder ran), `message` the program's message for it
    ("The file is corrupted", "Unknown sensor type", ...) and `path` the file.

    Parameters
    ----------
    code : int or None
        The decoder's result code, None when no decoder ran.
    message : str
        The program's message for it, as the window and ``xelo-decode`` say it.
    path : str or None
        The data file, None for data decoded from memory.

    Examples
    --------
    A classic report is no data file:

    >>> try:
    ...     xelo.decode("F1234_042_sbe41.csv", sensor="sbe41")
    ... except xelo.DecodeError as error:
    ...     print(error.code, error.message)
    -3 The file is corrupted
    """

    def __init__(self, code: Optional[int], message: str, path: Optional[str]):
        super().__init__(code, message, path)
        self.code = code
        self.message = message
        self.path = path

    def __str__(self):
        where = f"{os.fspath(self.path)}: " if self.path is not None else ""
        code = f" (code {self.code})" if self.code is not None else ""
        return f"{where}{self.message}{code}"


class Decoded:
    """One decoded data file.

    code, sensor ("sbe41"), variant ("4 channels"; "" for a sensor of one
    variant), classic (whether the classic report writes this variant),
    format_code (the file's first byte), library_version ("v2.00"), path
    (None for data decoded from memory), name (the file's own name, or the
    name= given), catalogue (the variant: fields and layout).

    phases maps every phase word ("descent", "park", ...) to a masked
    structured array whose data view the result area in `buffer` without a
    copy; a field that a sample's mode does not write is masked. written
    lists the phases that the reports carry.

    :func:`xelo.decode` makes it; its constructor is not for callers.

    Examples
    --------
    >>> d = xelo.decode("F1234_042_sbe41.hex")
    >>> d.code, d.sensor, d.variant, d.classic, d.format_code
    (3, 'sbe41', '', True, 1)
    >>> len(d.phases["ascent"]), float(d.phases["ascent"]["pressure"][0])
    (882, 1997.780029296875)
    """

    def __init__(self, path: Optional[str], code: int, variant, format_code: int,
                 library_version: str, buffer: numpy.ndarray, name: Optional[str] = None):
        cat = catalogue()
        self.path = path
        self.name = name if name is not None else os.path.basename(path or "")
        self.code = code
        self.catalogue = variant
        self.sensor = variant.sensor.name
        self.variant = variant.label
        self.classic = variant.classic
        self.format_code = format_code
        self.library_version = library_version
        self.buffer = buffer
        self.written: List[str] = [word for phase, word in enumerate(cat.phases)
                                   if variant.sections_written[phase]]
        self._phases: Optional[Dict[str, numpy.ma.MaskedArray]] = None
        # (decoder, contents, section counts) until cut_record is asked for
        self._probe = None
        self._cut_record: Optional[str] = None

    @property
    def cut_record(self) -> Optional[str]:
        """The phase word of a record the data end inside ("surface"), which
        no phase holds (the file was probably cut short); None when the data
        end with a whole record, or cannot be probed (data that open with a
        mode tag go on in the phase the previous decode left).

        The data are decoded again followed by filler bytes (0x1A): filler
        after a whole record is never read as a record, while a cut record
        is completed by it and gives one record more, in its phase.

        Examples
        --------
        >>> xelo.decode("F1234_042_sbe41.hex").cut_record is None
        True
        """
        if self._probe is not None:
            function, contents, counts = self._probe
            self._probe = None
            self._cut_record = _cut_record(function, contents, self.catalogue, counts)
        return self._cut_record

    @property
    def phases(self) -> Dict[str, numpy.ma.MaskedArray]:
        # Viewed when first asked for: the readers take the sections'
        # samples without the masked arrays.
        if self._phases is None:
            cat = catalogue()
            self._phases = {word: _phase_view(self.catalogue, self.buffer, phase,
                                              cat.profile_phases[phase])
                            for phase, word in enumerate(cat.phases)}
        return self._phases

    @property
    def counts(self) -> Dict[str, int]:
        return {word: len(samples) for word, samples in self.phases.items()}

    def __getitem__(self, phase: str) -> numpy.ma.MaskedArray:
        return self.phases[phase]

    def __repr__(self) -> str:
        counts = ", ".join(f"{w}={n}" for w, n in self.counts.items() if n)
        variant = f" {self.variant}" if self.variant else ""
        return f"<xelo.Decoded {self.name}: {self.sensor}{variant}, code {self.code}; {counts}>"


def _phase_view(variant, buffer, phase, profile):
    """The samples of one section as a masked array over the area."""
    data, mask = _phase_data(variant, buffer, phase, profile)
    return numpy.ma.MaskedArray(data, mask=mask, copy=False)


def _phase_data(variant, buffer, phase, profile):
    """The samples of one section, viewed in the area, and their mask: the
    area's count, never more than the report reads of the section nor than
    the buffer holds."""
    start, count = _section(variant, buffer, phase)
    data = numpy.ndarray((count,), dtype=variant.dtype, buffer=buffer, offset=start)
    return data, _mask(variant, data, profile)


def _section(variant, buffer, phase):
    """Where a section's samples start in the area, and how many are read:
    the area's count, never more than the report reads of the section nor
    than the buffer holds."""
    start = variant.array_offset[phase]
    count_at = variant.count_offset[phase]
    count = int(buffer[count_at]) | int(buffer[count_at + 1]) << 8
    fits = max(0, (len(buffer) - start) // variant.stride)
    return start, min(count, variant.readable[phase], fits)


def _mask(variant, data, profile):
    """True for every value that the sample's kind does not write, and for
    the values of a counted field beyond its count."""
    kinds = data["kind"]
    if _kinds_tabled(kinds):
        mask = _looked_up(_mask_table(variant, profile), kinds)
    else:
        mask = numpy.zeros(len(data), dtype=_mask_dtype(variant.dtype))
        for kind in numpy.unique(kinds):
            line = variant.line(profile, int(kind))
            rows = kinds == kind
            for index, field in enumerate(variant.fields):
                if index not in line:
                    mask[field.name][rows] = True
    _mask_counted(variant, data, mask)
    return mask


def _looked_up(table, index):
    """table[index] for a structured table, taken as rows of bytes (numpy
    copies structured items field by field, many times slower)."""
    rows = table.view(numpy.uint8).reshape(len(table), table.dtype.itemsize)
    return rows.take(index, axis=0).view(table.dtype).reshape(len(index))


def _kinds_tabled(kinds):
    return kinds.dtype.kind == "u" and kinds.dtype.itemsize <= 1


def _mask_counted(variant, data, mask):
    """Masks the values of each counted field beyond its count."""
    for field in variant.fields:
        if field.count_from >= 0:
            counts = data.view(numpy.uint8).reshape(len(data), variant.stride)[:, field.count_from]
            used = numpy.minimum(counts, field.repeat)
            mask[field.name] |= numpy.arange(field.repeat)[None, :] >= used[:, None]


_mask_tables: Dict[tuple, numpy.ndarray] = {}


def _mask_table(variant, profile):
    """The mask of a sample of each possible kind, made once per variant and
    section type (profile or park): a section's mask is then one lookup of
    its samples' kinds."""
    key = (variant, bool(profile))
    table = _mask_tables.get(key)
    if table is None:
        kinds = 1 << (8 * variant.dtype["kind"].itemsize)
        table = numpy.zeros(kinds, dtype=_mask_dtype(variant.dtype))
        for kind in range(kinds):
            line = variant.line(profile, kind)
            for index, field in enumerate(variant.fields):
                if index not in line:
                    table[field.name][kind] = True
        table.flags.writeable = False
        _mask_tables[key] = table
    return table


_mask_dtypes: Dict[numpy.dtype, numpy.dtype] = {}


def _mask_dtype(dtype: numpy.dtype) -> numpy.dtype:
    """numpy.ma's mask type of a structured type, worked out once per type."""
    mask = _mask_dtypes.get(dtype)
    if mask is None:
        mask = _mask_dtypes[dtype] = numpy.ma.make_mask_descr(dtype)
    return mask


# One result area per thread, reused by every decode of the readers that copy
# the samples out (xelo.read, xelo.open_dataset): no 2 MB area to allocate,
# fault in and free per file. Decoders reset their counts themselves, as the
# program's own area is reused, never cleared.
_scratch_areas = threading.local()


def _scratch_area(size: int, use: str = "area") -> numpy.ndarray:
    area = getattr(_scratch_areas, use, None)
    if area is None or len(area) != size:
        area = numpy.zeros(size, dtype=numpy.uint8)
        setattr(_scratch_areas, use, area)
    return area


PathArg = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
DataArg = Union[bytes, bytearray, memoryview]


_FILLER = b"\x1a" * 4096  # more than any record


def _section_counts(variant, area: numpy.ndarray) -> List[bytes]:
    return [area[at:at + 2].tobytes() for at in variant.count_offset]


def _cut_record(function, contents: bytes, variant, counts: List[bytes]) -> Optional[str]:
    cat = catalogue()
    if len(contents) < 2 or not contents.startswith(tuple(cat.phase_tags), 1):
        return None
    padded = contents + _FILLER
    if len(padded) > cat.read_buffer_size:
        return None
    # Only the counts are read back: a reused area of this thread's does.
    area = _scratch_area(cat.decode_buffer_size, "probe")
    with _library.LOCK:
        function(area.ctypes.data, padded, len(padded))
    for word, before, after in zip(cat.phases, counts, _section_counts(variant, area)):
        if before != after:
            return word
    return None


def _sensor(cat, sensor: str):
    """The catalogue's sensor of a name as the command line's --sensor takes
    it: "sbe41" or its tag "sbe41."."""
    for s in cat.sensors:
        if sensor in (s.name, s.tag):
            return s
    names = ", ".join(s.name for s in cat.sensors)
    raise ValueError(f"unknown sensor {sensor!r} (one of: {names})")


def _path(path) -> str:
    """A path given as str, bytes or os.PathLike, as a str (bytes through the
    file system's encoding, as os.fsdecode reads them). Bytes that hold a
    NUL byte are no path of any system: they are taken for a file's
    contents given in the wrong place."""
    if isinstance(path, bytes) and b"\0" in path or isinstance(path, (bytearray, memoryview)):
        raise TypeError("a path is a str, bytes or an os.PathLike; give a file's contents as data=")
    try:
        path = os.fspath(path)
    except TypeError:
        raise TypeError(
            f"a path is a str, bytes or an os.PathLike, not {type(path).__name__}") from None
    return os.fsdecode(path)


_OPEN_FLAGS = os.O_RDONLY | getattr(os, "O_BINARY", 0)


def _read(path: str, size: int) -> bytes:
    """The first `size` bytes of a file (all of a shorter one). A missing,
    unreadable or folder path raises the system's OSError with the path
    (FileNotFoundError, PermissionError, IsADirectoryError). Read without a
    file object: open's buffered reader costs more than a small file's
    reading."""
    fd = os.open(path, _OPEN_FLAGS)
    try:
        chunks = []
        left = size
        while left > 0:
            chunk = os.read(fd, left)
            if not chunk:
                break
            chunks.append(chunk)
            left -= len(chunk)
    except OSError as e:  # a folder is opened, and refuses its reading
        raise OSError(e.errno, e.strerror, path) from None
    finally:
        os.close(fd)
    return chunks[0] if len(chunks) == 1 else b"".join(chunks)


_libraries: Dict[tuple, "_library.Library"] = {}


# Whether the places searched without a name (beside the package, installed,
# the build tree) are absolute, found from the package's own file.
_PACKAGE_ABSOLUTE = os.path.isabs(_library.__file__)


def _load(library):
    """_library.load, its search made once per argument, environment and
    folder: a library found is loaded for the process's life anyway. The
    folder is not asked for when no place searched is relative."""
    named = os.environ.get("XELO_LIBRARY")
    if library is None and _PACKAGE_ABSOLUTE and (not named or os.path.isabs(named)):
        here = None
    else:
        try:
            here = os.getcwd()  # a relative name is found from here
        except OSError:  # a folder removed under the process: search as it is
            return _library.load(library)
    key = (None if library is None else _path(library), named, here)
    found = _libraries.get(key)
    if found is None:
        found = _libraries[key] = _library.load(library)
    return found


def decode(path: Optional[PathArg] = None, library: Optional[PathArg] = None, *,
           data: Optional[DataArg] = None, sensor: Optional[str] = None,
           name: Optional[str] = None, _scratch: bool = False) -> Decoded:
    """Decodes one data file with the decoder its name tag selects, or with
    the decoder of `sensor` ("sbe41", "do", ... as xelo-decode --sensor takes
    them; xelo.catalogue().sensors lists them).

    Give either `path` (a str, bytes or os.PathLike) or `data`, the file's contents
    (bytes or any buffer), decoded from memory without a file; `data` needs
    `sensor`, and `name` names it in reports and plots (default "data").

    Every variant is decoded, also those the classic report refuses.

    Parameters
    ----------
    path : str or os.PathLike, optional
        The data file; its own name's tag chooses the decoder.
    library : str or os.PathLike, optional
        The decoding library to use, in place of the one searched for.
    data : bytes or buffer, optional
        A data file's contents, in place of `path`; needs `sensor`.
    sensor : str, optional
        The sensor's name or tag, as ``xelo-decode --sensor`` takes it.
    name : str, optional
        The name of `data` in reports and plots (default "data").
    _scratch : bool, default False
        For the readers that copy what they take: decode into this thread's
        reused result area, which the next such call overwrites.

    Returns
    -------
    Decoded
        The result code, the sensor and variant, and per phase the samples.

    Raises
    ------
    FileNotFoundError, PermissionError, IsADirectoryError
        When the file cannot be read (OSError, with errno and filename).
    DecodeError
        With the program's message, when the file gives no decoded cycle.
    ValueError
        For an unknown sensor, or `data` without `sensor`.
    TypeError
        For neither or both of `path` and `data`, or bytes given as a path.
    LibraryError
        When no library is found (see xelo._library for the search order).

    Examples
    --------
    >>> d = xelo.decode("F1234_042_sbe41.hex")
    >>> d.sensor, d.written[:2], len(d.phases["ascent"])
    ('sbe41', ['descent', 'park'], 882)

    A file's contents from memory, with the sensor named:

    >>> with open("F1234_042_do.hex", "rb") as f:
    ...     d = xelo.decode(data=f.read(), sensor="do", name="cycle 42")
    >>> d.name, len(d.phases["park"])
    ('cycle 42', 36)
    """
    cat = catalogue()
    if (path is None) == (data is None):
        raise TypeError("decode needs either a path or data=")
    chosen = _sensor(cat, sensor) if sensor is not None else None
    if data is not None:
        if chosen is None:
            raise ValueError("data= needs sensor=: a file's contents carry no name tag")
        if isinstance(data, str):
            raise TypeError("data= takes bytes or a buffer; a path is the first argument")
        contents = bytes(memoryview(data).cast("B"))[:cat.read_buffer_size]
        path = None
        label = name if name is not None else "data"
    else:
        path = _path(path)
        if ".hex" not in path and chosen is None:
            raise DecodeError(None, cat.messages["not_hex"], path)
        contents = _read(path, cat.read_buffer_size)
        label = name if name is not None else os.path.basename(path)
        if chosen is None:
            chosen = cat.sensor_for_name(os.path.basename(path))
            if chosen is None:
                raise DecodeError(None, cat.messages["unknown_sensor"], path)
    lib = _load(library)
    function = lib.decoder(chosen.function)
    if function is None:
        raise DecodeError(None, chosen.no_decoder, path)
    buffer = (numpy.zeros(cat.decode_buffer_size, dtype=numpy.uint8) if not _scratch
              else _scratch_area(cat.decode_buffer_size))
    with _library.LOCK:
        code = function(buffer.ctypes.data, contents, len(contents))
    variant = chosen.variant_for(code)
    if variant is None:
        raise DecodeError(code, chosen.failure_message(code), path if path is not None else label)
    decoded = Decoded(path, code, variant, contents[0], lib.version, buffer, name=label)
    decoded._probe = (function, contents, _section_counts(variant, buffer))
    return decoded
