"""xelo.decode: one data file, one call into the library, and the samples of
each phase viewed in place as numpy structured arrays."""
import os

import numpy

from . import _library
from ._catalogue import catalogue


class DecodeError(Exception):
    """A file that gives no decoded cycle. `code` is the decoder's result code
    (None when no decoder ran), `message` the program's message for it
    ("The file is corrupted", "Unknown sensor type", ...) and `path` the file."""

    def __init__(self, code, message, path):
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
    format_code (the file's first byte), library_version ("v2.00"), path,
    name (the file's own name), catalogue (the variant: fields and layout).

    phases maps every phase word ("descent", "park", ...) to a masked
    structured array whose data view the result area in `buffer` without a
    copy; a field that a sample's mode does not write is masked. written
    lists the phases that the reports carry.
    """

    def __init__(self, path, code, variant, format_code, library_version, buffer):
        cat = catalogue()
        self.path = path
        self.name = os.path.basename(path)
        self.code = code
        self.catalogue = variant
        self.sensor = variant.sensor.name
        self.variant = variant.label
        self.classic = variant.classic
        self.format_code = format_code
        self.library_version = library_version
        self.buffer = buffer
        self.phases = {}
        self.written = []
        for phase, word in enumerate(cat.phases):
            self.phases[word] = _phase_view(variant, buffer, phase, cat.profile_phases[phase])
            if variant.sections_written[phase]:
                self.written.append(word)

    @property
    def counts(self):
        return {word: len(samples) for word, samples in self.phases.items()}

    def __getitem__(self, phase):
        return self.phases[phase]

    def __repr__(self):
        counts = ", ".join(f"{w}={n}" for w, n in self.counts.items() if n)
        variant = f" {self.variant}" if self.variant else ""
        return f"<xelo.Decoded {self.name}: {self.sensor}{variant}, code {self.code}; {counts}>"


def _phase_view(variant, buffer, phase, profile):
    """The samples of one section: the area's count, never more than the
    report reads of the section nor than the buffer holds."""
    start = variant.array_offset[phase]
    count_at = variant.count_offset[phase]
    count = int(buffer[count_at]) | int(buffer[count_at + 1]) << 8
    fits = max(0, (len(buffer) - start) // variant.stride)
    count = min(count, variant.readable[phase], fits)
    data = numpy.ndarray((count,), dtype=variant.dtype, buffer=buffer, offset=start)
    return numpy.ma.MaskedArray(data, mask=_mask(variant, data, profile), copy=False)


def _mask(variant, data, profile):
    """True for every value that the sample's kind does not write, and for
    the values of a counted field beyond its count."""
    mask = numpy.zeros(len(data), dtype=numpy.ma.make_mask_descr(variant.dtype))
    kinds = data["kind"]
    for kind in numpy.unique(kinds):
        line = variant.line(profile, int(kind))
        rows = kinds == kind
        for index, field in enumerate(variant.fields):
            if index not in line:
                mask[field.name][rows] = True
    for field in variant.fields:
        if field.count_from >= 0:
            counts = data.view(numpy.uint8).reshape(len(data), variant.stride)[:, field.count_from]
            used = numpy.minimum(counts, field.repeat)
            mask[field.name] |= numpy.arange(field.repeat)[None, :] >= used[:, None]
    return mask


def decode(path, library=None):
    """Decodes one data file with the decoder its name tag selects.

    Every variant is decoded, also those the classic report refuses.
    Raises DecodeError when the file gives no decoded cycle, and
    xelo.LibraryError when no library is found (see xelo._library for the
    search order)."""
    cat = catalogue()
    path = os.fspath(path)
    if isinstance(path, bytes):
        path = os.fsdecode(path)
    if ".hex" not in path:
        raise DecodeError(None, cat.messages["not_hex"], path)
    try:
        with open(path, "rb") as f:
            data = f.read(cat.read_buffer_size)
    except OSError as e:
        raise DecodeError(None, cat.messages["file_open_error"], path) from e
    sensor = cat.sensor_for_name(os.path.basename(path))
    if sensor is None:
        raise DecodeError(None, cat.messages["unknown_sensor"], path)
    lib = _library.load(library)
    function = lib.decoder(sensor.function)
    if function is None:
        raise DecodeError(None, sensor.no_decoder, path)
    buffer = numpy.zeros(cat.decode_buffer_size, dtype=numpy.uint8)
    with _library.LOCK:
        code = function(buffer.ctypes.data, data, len(data))
    variant = sensor.variant_for(code)
    if variant is None:
        raise DecodeError(code, sensor.failure_message(code), path)
    return Decoded(path, code, variant, data[0], lib.version, buffer)
