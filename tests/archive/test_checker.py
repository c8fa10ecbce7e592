"""The archive checker against the community's five real files (each
accepted) and against small corruptions of them (each refused for its
reason): proof that the checker can tell a good file from a bad one before
it judges ours.

    /usr/bin/python3 -m unittest -v test_checker   (ctest -R archive.checker)
"""
import pathlib
import shutil
import tempfile
import unittest

import netCDF4
import numpy

import archive_checker as checker

CORE = checker.EXAMPLES / "R2903996_001.nc"
BFILE = checker.EXAMPLES / "BR6990526_136.nc"


def set_text(var, index, text):
    width = var.shape[-1] if var.dimensions[-1].startswith(("STRING", "DATE")) else 1
    var[index] = netCDF4.stringtochar(numpy.array([text.ljust(width)], f"S{width}"))[0] \
        if width > 1 else text.encode()


# Value faults: (name, example, edit of the open copy, a part of the error).
VALUE_FAULTS = [
    ("format version", CORE, lambda nc: set_text(nc["FORMAT_VERSION"], slice(None), "3.0"),
     "FORMAT_VERSION"),
    ("flag outside RD2", CORE, lambda nc: nc["TEMP_QC"].__setitem__((0, 0), b"7"), "not in RD2"),
    ("missing value flagged good", CORE,
     lambda nc: nc["TEMP"].__setitem__((0, 3), 99999.0), "where TEMP is missing"),
    ("wrong profile grade", CORE, lambda nc: nc["PROFILE_PSAL_QC"].__setitem__(0, b"F"),
     "its flags grade"),
    ("data state outside R06", CORE,
     lambda nc: set_text(nc["DATA_STATE_INDICATOR"], 0, "9Z"), "R06"),
    ("positioning system outside R09", CORE,
     lambda nc: set_text(nc["POSITIONING_SYSTEM"], 0, "LORAN"), "R09"),
    ("sampling scheme outside R16", CORE,
     lambda nc: set_text(nc["VERTICAL_SAMPLING_SCHEME"], 0, "Whatever sampling"), "R16"),
    ("station parameter outside R03", CORE,
     lambda nc: set_text(nc["STATION_PARAMETERS"], (0, 1), "PRESSURE"), "not in R03"),
    ("value beyond valid range", CORE, lambda nc: nc["TEMP"].__setitem__((0, 0), 45.0),
     "valid_max"),
    ("units not R03's", CORE, lambda nc: nc["TEMP"].setncattr("units", "degC"), "R03 says"),
    ("global attribute changed", CORE, lambda nc: nc.setncattr("featureType", "profile"),
     "featureType"),
    ("global attribute gone", CORE, lambda nc: nc.delncattr("Conventions"), "Conventions"),
    ("conventions pattern", CORE, lambda nc: nc.setncattr("Conventions", "CF-1.6"),
     "does not match"),
    ("platform not the name's", CORE, lambda nc: set_text(nc["PLATFORM_NUMBER"], 0, "2903997"),
     "the name says"),
    ("direction not the name's", CORE, lambda nc: nc["DIRECTION"].__setitem__(0, b"D"),
     "DIRECTION"),
    ("adjusted value in real time", CORE,
     lambda nc: nc["TEMP_ADJUSTED"].__setitem__((0, 0), 10.0), "real-time mode"),
    ("test bitmask not hex", CORE,
     lambda nc: set_text(nc["HISTORY_QCTEST"], (1, 0), "QC tests done"), "16 hex digits"),
    ("creation date", CORE, lambda nc: set_text(nc["DATE_CREATION"], slice(None), "2025-06-03"),
     "YYYYMMDDHHMISS"),
    ("position missing, flagged good", CORE,
     lambda nc: nc["LATITUDE"].__setitem__(0, 99999.0), "POSITION_QC"),
    ("parameter data mode", BFILE,
     lambda nc: nc["PARAMETER_DATA_MODE"].__setitem__((2, 1), b"X"), "PARAMETER_DATA_MODE"),
    ("b-file data type", BFILE, lambda nc: set_text(nc["DATA_TYPE"], slice(None), "Argo profile"),
     "DATA_TYPE"),
]


def rewrite(source, target, drop=(), retype=None, redim=None, sizes=None, extra=None,
            drop_attrs=()):
    """A copy of `source` with its structure changed: variables dropped,
    given another type or other dimensions, dimensions resized, variables
    added (name -> (type, dims, attributes)), attributes ("VAR:attr")
    dropped. Values keep what fits."""
    retype, redim, sizes, extra = retype or {}, redim or {}, sizes or {}, extra or {}
    with netCDF4.Dataset(source) as src, netCDF4.Dataset(target, "w", format="NETCDF4") as dst:
        src.set_auto_mask(False)
        dst.setncatts({a: src.getncattr(a) for a in src.ncattrs()})
        for name, dim in src.dimensions.items():
            dst.createDimension(name, None if dim.isunlimited() else sizes.get(name, len(dim)))
        for name, var in src.variables.items():
            if name in drop:
                continue
            dims = redim.get(name, var.dimensions)
            attrs = {a: var.getncattr(a) for a in var.ncattrs()
                     if f"{name}:{a}" not in drop_attrs}
            fill = attrs.pop("_FillValue", None)
            vtype = retype.get(name, var.dtype)
            if fill is not None and vtype != var.dtype:
                fill = numpy.array(fill).astype(vtype)
            out = dst.createVariable(name, vtype, dims, fill_value=fill)
            out.setncatts(attrs)
            data = var[:]
            region = tuple(slice(0, min(a, b)) for a, b in zip(data.shape, out.shape))
            if len(region) == data.ndim and out.ndim == data.ndim:
                out[region] = data[region].astype(out.dtype) if vtype != var.dtype else data[region]
        for name, (vtype, dims, attrs) in extra.items():
            fill = attrs.get("_FillValue")
            out = dst.createVariable(name, vtype, dims, fill_value=fill)
            out.setncatts({k: v for k, v in attrs.items() if k != "_FillValue"})


# Structural faults: (name, example, changes to rewrite(), a part of the error).
STRUCTURAL_FAULTS = [
    ("variable missing", CORE, {"drop": {"JULD_QC"}}, "variable JULD_QC is missing"),
    ("wrong type", CORE, {"retype": {"CYCLE_NUMBER": "i2"}}, "CYCLE_NUMBER is int16"),
    ("wrong dimension", CORE, {"redim": {"PI_NAME": ("N_PROF", "STRING32")}}, "PI_NAME"),
    ("unknown variable", CORE, {"extra": {"SPARE": ("i4", ("N_PROF",), {})}}, "SPARE is neither"),
    ("dimension size", CORE, {"sizes": {"DATE_TIME": 15}}, "DATE_TIME is 15"),
    ("attribute missing", CORE, {"drop_attrs": {"TEMP:valid_min"}}, "TEMP:valid_min is missing"),
    ("core parameter in the b-file", BFILE,
     {"extra": {"TEMP": ("f4", ("N_PROF", "N_LEVELS"), {"_FillValue": 99999.0})}},
     "belongs in the core file"),
    ("flag variable missing", CORE, {"drop": {"PSAL_QC"}}, "PSAL_QC is missing"),
    ("parameter type not R03's", CORE, {"retype": {"TEMP": "f8"}}, "R03 says f4"),
]


class ExamplesAccepted(unittest.TestCase):
    def test_every_real_file_is_accepted(self):
        examples = sorted(checker.EXAMPLES.glob("*.nc"))
        self.assertEqual(len(examples), 5)
        for example in examples:
            with self.subTest(example.name):
                self.assertEqual(checker.check_file(example), [])
                self.assertEqual(checker.compare_with_examples(example), [])


class FaultsRefused(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(tempfile.mkdtemp())

    def tearDown(self):
        shutil.rmtree(self.folder)

    def test_value_faults(self):
        for name, example, edit, reason in VALUE_FAULTS:
            with self.subTest(name):
                copy = self.folder / example.name
                shutil.copyfile(example, copy)
                copy.chmod(0o644)
                with netCDF4.Dataset(copy, "a") as nc:
                    nc.set_auto_mask(False)
                    edit(nc)
                errors = checker.check_file(copy)
                self.assertTrue(any(reason in e for e in errors), (reason, errors))

    def test_structural_faults(self):
        for name, example, changes, reason in STRUCTURAL_FAULTS:
            with self.subTest(name):
                copy = self.folder / example.name
                rewrite(example, copy, **changes)
                errors = checker.check_file(copy) + checker.compare_with_examples(copy)
                self.assertTrue(any(reason in e for e in errors), (reason, errors))

    def test_name_faults(self):
        for name, reason in (("R2903996_1.nc", "not a profile file name"),
                             ("R2903996_0001.nc", "three digits"),
                             ("R2903996_001D.nc", "DIRECTION"),
                             ("D2903996_001.nc", "mode letter")):
            with self.subTest(name):
                copy = self.folder / name
                shutil.copyfile(CORE, copy)
                copy.chmod(0o644)
                errors = checker.check_file(copy)
                self.assertTrue(any(reason in e for e in errors), (reason, errors))


if __name__ == "__main__":
    unittest.main()
