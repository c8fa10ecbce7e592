"""xarray's engine="xelo": the entry point is found through the package's
distribution metadata, and opens what xelo.open_dataset opens."""
import importlib.metadata
import unittest

import xarray

import xelo
from xelo._xarray_backend import XeloBackendEntrypoint
from support import SAMPLES

SBE41 = [p for p in SAMPLES if p.name.endswith("_sbe41.hex")]


class EntryPoint(unittest.TestCase):
    def test_registered_for_xarray(self):
        points = importlib.metadata.entry_points(group="xarray.backends")
        self.assertIn("xelo", [p.name for p in points])
        point = next(p for p in points if p.name == "xelo")
        self.assertIs(point.load(), XeloBackendEntrypoint)
        self.assertIn("xelo", xarray.backends.list_engines())

    def test_guesses_tagged_data_files_only(self):
        backend = XeloBackendEntrypoint()
        for name, expected in [("F1234_042_sbe41.hex", True), ("/a/b/x_do.hex", True),
                               ("F9_001_ecov2.hex", True), ("cycle42.hex", False),
                               ("F1234_042_sbe41.nc", False), ("sbe41.d/cycle.hex", False),
                               (SBE41[0], True)]:
            with self.subTest(name=str(name)):
                self.assertEqual(backend.guess_can_open(name), expected)
        self.assertFalse(backend.guess_can_open(object()))


class OpenDataset(unittest.TestCase):
    def test_every_sample_as_xelo_opens_it(self):
        for path in SAMPLES:
            with self.subTest(sample=path.name):
                via_xarray = xarray.open_dataset(path, engine="xelo")
                direct = xelo.open_dataset(path)
                for ds in (via_xarray, direct):
                    ds.attrs.pop("date_created", None)
                    ds.attrs.pop("history", None)
                xarray.testing.assert_identical(via_xarray, direct)

    def test_sensor_and_dropped_variables(self):
        untagged = SBE41[0].read_bytes()
        ds = xarray.open_dataset(untagged, engine="xelo", sensor="sbe41",
                                 drop_variables=["salinity"])
        self.assertNotIn("salinity", ds)
        reference = xelo.open_dataset(SBE41[0])
        self.assertEqual(ds.sizes["obs"], reference.sizes["obs"])
        self.assertTrue((ds["temperature"].values == reference["temperature"].values).all())

    def test_open_mfdataset_concatenates_cycles(self):
        parts = [xelo.open_dataset(p) for p in SBE41]
        combined = xarray.open_mfdataset(SBE41, engine="xelo", combine="nested",
                                         concat_dim="obs", data_vars="minimal",
                                         coords="minimal", compat="override")
        self.assertEqual(combined.sizes["obs"], sum(p.sizes["obs"] for p in parts))
        self.assertEqual(combined["pressure"].values.tolist(),
                         [v for p in parts for v in p["pressure"].values.tolist()])


if __name__ == "__main__":
    unittest.main()
