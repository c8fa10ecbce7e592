"""What the Python tests share: the trees ctest names in the environment,
the bundled samples and small byte-level fixtures."""
import os
import pathlib
import struct
import subprocess
import sys

BUILD = pathlib.Path(os.environ["XELO_BUILD_DIR"])
SOURCE = pathlib.Path(os.environ["XELO_SOURCE_DIR"])
SAMPLES = sorted((SOURCE / "samples").glob("*.hex"))
DECODE_PROGRAM = os.environ["XELO_DECODE"]
FIXTURE_LIBRARY = os.environ["XELO_FIXTURE_LIBRARY"]
LAYOUTS = BUILD / "generated" / "layouts.json"
PACKAGE_DIR = BUILD / "python"


def python(code, env=None, cwd=None):
    """Runs `code` in a fresh interpreter (this one) with `env` added."""
    environment = {k: v for k, v in os.environ.items() if k != "XELO_LIBRARY"}
    environment.update(env or {})
    return subprocess.run([sys.executable, "-c", code], env=environment, cwd=cwd,
                          capture_output=True, text=True)


def sbe41_plain(*sections):
    """An SBE41 file of FormatCode 2: each section a (phase tag, mode tag,
    [(pressure, temperature, salinity, extra bytes)]) in a profile phase."""
    data = b"\x02"
    for phase, mode, records in sections:
        data += phase + mode + struct.pack("<I", 1589522400)
        for p, t, s, extra in records:
            data += struct.pack("<HHHH", 20, round((p + 100) * 10), round((t + 5) * 1000),
                                round(s * 1000)) + extra
    return data


def ramses_fixture(records):
    """A file for the fixture library's RAMSES decoder: per record the phase,
    kind, time, the eight values, the list count and the list."""
    data = b"R"
    for phase, kind, time, count, values in records:
        data += struct.pack("<BBIfHffffHB", phase, kind, time, 1.5, 7, 2.5, 3.5, 4.5, 5.5, 9,
                            count)
        data += struct.pack(f"<{len(values)}H", *values)
    return data
