"""xarray's way to the data files: ``xr.open_dataset(path, engine="xelo")``
and ``xr.open_mfdataset(paths, engine="xelo")`` give what
``xelo.open_dataset`` gives. Registered as the entry point ``xelo`` of the
group ``xarray.backends`` (pyproject.toml, and the dist-info the build tree
and the packages carry)."""
import os
from typing import Any, Iterable, Optional

from xarray.backends import BackendEntrypoint

from ._catalogue import catalogue


def _tagged(name: str) -> bool:
    """A ".hex" name whose own name carries a sensor tag ("<tag>.")."""
    own = os.path.basename(name)
    return ".hex" in own.lower() and catalogue().sensor_for_name(own) is not None


class XeloBackendEntrypoint(BackendEntrypoint):
    description = "Profiling-float sensor data files (.hex) decoded by XELO Decoder"
    open_dataset_parameters = ("filename_or_obj", "drop_variables", "sensor", "library",
                               "position", "positions", "derive", "qc")

    def open_dataset(self, filename_or_obj: Any, *, drop_variables: Optional[Iterable[str]] = None,
                     sensor: Optional[str] = None, library: Optional[str] = None,
                     position=None, positions=None, derive: bool = False, qc="all"):
        from ._datasets import open_dataset

        if isinstance(filename_or_obj, (bytes, bytearray, memoryview)):
            dataset = open_dataset(data=filename_or_obj, sensor=sensor, library=library,
                                   position=position, positions=positions, derive=derive, qc=qc)
        else:
            dataset = open_dataset(os.fspath(filename_or_obj), sensor=sensor, library=library,
                                   position=position, positions=positions, derive=derive, qc=qc)
        if drop_variables:
            dataset = dataset.drop_vars(list(drop_variables), errors="ignore")
        return dataset

    def guess_can_open(self, filename_or_obj: Any) -> bool:
        try:
            return _tagged(os.fspath(filename_or_obj))
        except TypeError:
            return False
