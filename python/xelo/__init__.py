"""XELO Decoder for Python: the sensor files of a profiling float's cycle as
numpy, pandas and xarray objects, and quick-look plots.

    xelo.decode(path)        result code, sensor, variant, per phase a masked
                             structured numpy array viewing the samples
    xelo.read(path)          a pandas DataFrame with the tidy CSV's columns
    xelo.open_dataset(path)  an xarray Dataset as the NetCDF report
    xelo.plot(paths)         a matplotlib Figure of the cycle and the profiles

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
from ._tables import open_dataset, read
from ._plot import plot

__all__ = ["DecodeError", "Decoded", "LibraryError", "catalogue", "decode", "open_dataset",
           "plot", "read", "__version__"]
