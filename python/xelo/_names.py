"""What a data file's name says: the float and cycle of
"<float>_<cycle>_<tag>.hex" ("F1234_042_sbe41.hex" is float "F1234", cycle
42; other names have no identity), its sensor, and the data files of a
folder."""
import os
import re
import stat

from ._catalogue import catalogue
from ._decode import _path

# As xelo-decode reads names: a float id of letters, digits, '-' and '.'
# (not first), up to 64 characters; a cycle of digits; any tag.
_NAME = re.compile(r"^([A-Za-z0-9-][A-Za-z0-9.-]{0,63})_([0-9]+)_(.+)\.hex$")
_LARGEST_CYCLE = 2147483647


def identity(name):
    """(float, cycle) that a file's own name gives, or (None, None); `name`
    a str, bytes or os.PathLike.

    Parameters
    ----------
    name : str, bytes or os.PathLike
        A data file's name or path; only its own name counts.

    Returns
    -------
    tuple
        The float id (str) and the cycle (int), or (None, None) for a name
        not of the form <float>_<cycle>_<tag>.hex.

    Examples
    --------
    >>> xelo.identity("float/F5678_003_sbe41.hex")
    ('F5678', 3)
    >>> xelo.identity("cycle42.hex")
    (None, None)
    """
    match = _NAME.match(os.path.basename(os.fsdecode(os.fspath(name))))
    if not match or int(match.group(2)) > _LARGEST_CYCLE:
        return None, None
    return match.group(1), int(match.group(2))


_IDENTITIES = {}


def _identity_of(name):
    """identity, worked out once per name."""
    found = _IDENTITIES.get(name)
    if found is None:
        if len(_IDENTITIES) > 4096:
            _IDENTITIES.clear()
        found = _IDENTITIES[name] = identity(name)
    return found


def data_files(paths_or_folder):
    """The data files of a folder (names ending in .hex that carry a sensor
    tag, in name order), or of a list of files and folders, in its order;
    each a str (a path may be given as str, bytes or os.PathLike). A path
    that names nothing raises FileNotFoundError (or NotADirectoryError,
    ...: the system's error, with errno and filename), as xelo.decode does."""
    if isinstance(paths_or_folder, (str, bytes, os.PathLike)):
        paths_or_folder = [paths_or_folder]
    cat = catalogue()
    files = []
    for item in paths_or_folder:
        item = _path(item)
        if stat.S_ISDIR(os.stat(item).st_mode):
            files += [os.path.join(item, n) for n in sorted(os.listdir(item))
                      if n.endswith(".hex") and cat.sensor_for_name(n) is not None]
        else:
            files.append(item)
    return files


def _sensor_of(path):
    sensor = catalogue().sensor_for_name(os.path.basename(path))
    return sensor.name if sensor else None
