"""XELO Decoder for Python: the sensor files of a profiling float's cycle as
numpy, pandas and xarray objects, and quick-look plots.

    xelo.decode(path)        result code, sensor, variant, per phase a masked
                             structured numpy array viewing the samples
    xelo.read(path)          a pandas DataFrame with the tidy CSV's columns
    xelo.open_dataset(path)  an xarray Dataset as the NetCDF report
    xelo.plot(paths)         a matplotlib Figure of the cycle and the profiles
    xelo.open_float(files)   one float's cycles of one sensor as one Dataset
    xelo.read_float(files)   the same as a DataFrame with float and cycle columns
    xelo.open_cycle(files)   the sensors of one cycle: {sensor: Dataset}
    xelo.to_profiles(ds)     dense (profile, level) profiles, one per cycle
    xelo.merge_cycle(cycle)  the CTD ascent with the other sensors matched by time

Each takes sensor= (as xelo-decode --sensor) and, instead of a path, data=
(a file's contents in memory). Only numpy is needed to decode; pandas,
xarray, matplotlib and gsw are imported by the functions that use them. The
decoding library is found as xelo._library says: library=, $XELO_LIBRARY,
beside the package, the installed library, then the build tree's bin/.
"""
from ._version import __version__
from ._catalogue import catalogue
from ._decode import DecodeError, Decoded, decode
from ._library import LibraryError
from ._datasets import open_dataset
from ._frames import read
from ._plot import plot
from ._floats import merge_cycle, open_cycle, open_float, read_float, to_profiles
from ._names import identity

__all__ = ["DecodeError", "Decoded", "LibraryError", "catalogue", "decode", "identity",
           "merge_cycle", "open_cycle", "open_dataset", "open_float", "plot", "read",
           "read_float", "to_profiles", "__version__"]
