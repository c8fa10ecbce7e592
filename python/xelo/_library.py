"""Finding and loading the decoding library.

The library is searched, in this order:

1. the `library=` argument (a file);
2. the environment variable XELO_LIBRARY (a file);
   (a file named by either must exist: there is no falling back)
3. beside the package: the wheel that `pip install` builds carries the
   library in the package's own folder;
4. the installed library, relative to the installed package: the package
   lives in <prefix>/lib/python3/dist-packages/xelo/, the library in
   <prefix>/lib/xelo/ (as _installed.py, written by the build, says);
5. the build tree's programs folder: <build>/bin/ for the package the build
   assembles in <build>/python/, and <source>/build/bin/ for the sources in
   <source>/python/.

The library keeps process-wide state (the bytes left, the current phase and
mode), so every call into it holds one lock.
"""
import ctypes
import os
import sys
import threading
from typing import Dict, List, Optional, Tuple, Union

from ._catalogue import catalogue

LOCK = threading.Lock()
_loaded: Dict[str, "Library"] = {}


class LibraryError(OSError):
    """The decoding library cannot be found or loaded.

    Its message names every place searched, or the loader's reason.

    Examples
    --------
    >>> try:
    ...     xelo.decode("F1234_042_sbe41.hex", library="no-such-library.so")
    ... except xelo.LibraryError:
    ...     print("no library")
    no library"""


def library_file_name() -> str:
    major, minor = catalogue().version.split(".")[:2]
    suffix = ".dll" if sys.platform == "win32" else ".so"
    return f"XELOLibrary_{major}_{minor}{suffix}"


def _installed_relative() -> str:
    try:
        from ._installed import LIBRARY_FROM_PACKAGE
    except ImportError:  # the sources in python/, not assembled by a build
        return os.path.join(os.pardir, os.pardir, os.pardir, "xelo")
    return LIBRARY_FROM_PACKAGE


def candidates(library: Optional[Union[str, bytes, "os.PathLike"]] = None) -> List[Tuple[str, str]]:
    """The places searched, in order, as (where, path)."""
    if library is not None:
        return [("library=", os.fsdecode(os.fspath(library)))]
    found = []
    if os.environ.get("XELO_LIBRARY"):
        found.append(("XELO_LIBRARY", os.environ["XELO_LIBRARY"]))
    package = os.path.dirname(os.path.abspath(__file__))
    name = library_file_name()
    found.append(("beside the package", os.path.join(package, name)))
    installed = os.path.normpath(os.path.join(package, _installed_relative()))
    found.append(("installed", os.path.join(installed, name)))
    # <build>/python/xelo -> <build>/bin; <source>/python/xelo -> <source>/build/bin
    parent = os.path.normpath(os.path.join(package, os.pardir, os.pardir))
    found.append(("build tree", os.path.join(parent, "bin", name)))
    found.append(("build tree", os.path.join(parent, "build", "bin", name)))
    return found


class Library:
    def __init__(self, path):
        self.path = path
        try:
            self._dll = ctypes.CDLL(path)
        except OSError as e:
            raise LibraryError(f'Fail to load library "{path}": {e}') from e
        text = ctypes.create_string_buffer(16)
        version = self._function(catalogue().version_function)
        if version is None:
            raise LibraryError(f'"{path}" is not a decoding library')
        version.argtypes = [ctypes.c_char_p]
        version.restype = None
        with LOCK:
            version(text)
        self.version = text.value.decode("ascii", "replace")
        self._decoders = {}

    def _function(self, name):
        try:
            return getattr(self._dll, name)
        except AttributeError:
            return None

    def decoder(self, name):
        """The decode function of this export name; None when the library has none."""
        if name not in self._decoders:
            function = self._function(name)
            if function is not None:
                function.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int32]
                function.restype = ctypes.c_int32
            self._decoders[name] = function
        return self._decoders[name]


def load(library: Optional[Union[str, bytes, "os.PathLike"]] = None) -> "Library":
    """The library of the first place searched that holds a file."""
    places = candidates(library)
    for where, path in places:
        if os.path.isfile(path) or where in ("library=", "XELO_LIBRARY"):
            path = os.path.abspath(path)
            if path not in _loaded:
                if not os.path.isfile(path):
                    raise LibraryError(f'Library "{path}" not found')
                _loaded[path] = Library(path)
            return _loaded[path]
    searched = "\n  ".join(f"{path} ({where})" for where, path in places)
    raise LibraryError(f'Library "{library_file_name()}" not found: give its file as library= '
                       f'or in the environment variable XELO_LIBRARY. Searched:\n  {searched}')
