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
    xelo.to_profiles(ds)     CF profiles (N_PROF x N_LEVELS), one per cycle
    xelo.interp_std_levels(profiles, levels)  profiles on standard pressures
    xelo.plot_section(files) a time x pressure section of one field (Axes)
    xelo.plot_float_map(positions)  the float's track (Axes)
    xelo.merge_cycle(cycle)  the CTD ascent with the other sensors matched by time

The readers take qc= ("all", "good", or a set of flags to keep), derive=
(TEOS-10) and position= or positions= (a float's positions per cycle);
README's table says which takes what. Each takes sensor= (as xelo-decode
--sensor) and, instead of a path, data=
(a file's contents in memory). Only numpy is needed to decode; pandas,
xarray and matplotlib are imported by the functions that use them. The
decoding library is found as xelo._library says: library=, $XELO_LIBRARY,
beside the package, the installed library, then the build tree's bin/; the
science library (quality flags, TEOS-10) beside it, as xelo._quality says.
"""
from ._version import __version__
from ._catalogue import catalogue
from ._decode import DecodeError, Decoded, decode
from ._library import LibraryError
from ._datasets import open_dataset
from ._frames import read
from ._plot import plot
from ._floats import merge_cycle, open_cycle, open_float, read_float
from ._views import interp_std_levels, mask_qc, read_positions, to_profiles
from ._section import plot_section
from ._map import plot_float_map
from ._names import identity

__all__ = ["DecodeError", "Decoded", "LibraryError", "catalogue", "decode", "identity",
           "interp_std_levels", "mask_qc", "merge_cycle", "open_cycle", "open_dataset",
           "open_float", "plot", "plot_float_map", "plot_section", "read", "read_float",
           "read_positions", "to_profiles", "__version__"]
