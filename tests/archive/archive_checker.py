"""An independent reading of the float community's file-checker rules for
profile files of format 3.1 (core R<WMO>_<CCC>[D].nc and b-files
BR<WMO>_<CCC>[D].nc).

It reads the rules where the community publishes them
(data/community-format/: the CDL, its optional lists and attribute patterns,
and the reference tables R03, RD2, RP2, R06, R09, R16) at every run, and
shares no code or table with the C++ writer, which reads the tables at build
time: a fault in either shows up as a disagreement.

    check_file(path) -> list of error texts (empty: accepted)
    compare_with_examples(path) -> the same for what the file shares with
        the community's real files
"""
import json
import pathlib
import re

import netCDF4
import numpy

ROOT = pathlib.Path(__file__).resolve().parents[2]
FORMAT_RULES = ROOT / "data" / "community-format"
EXAMPLES = FORMAT_RULES / "examples"

FILE_NAME = re.compile(r"^(B?)([RD])(\d{7})_(\d{3,4})(D?)\.nc$")
DATE = re.compile(r"^\d{14}$")
HEX16 = re.compile(r"^[0-9A-F]{16}$")
# The attributes whose values differ between the community's real files
# (print formats and resolution are the data centre's choice).
FREE_IN_COMPARISON = {"C_format", "FORTRAN_format", "resolution"}
# The attributes of a parameter's variables.
PARAMETER_ATTRIBUTES = {"long_name", "standard_name", "units", "_FillValue", "valid_min",
                        "valid_max", "C_format", "FORTRAN_format", "resolution", "axis",
                        "conventions", "comment"}


# ---------------------------------------------------------------- the CDL

class CdlVariable:
    def __init__(self, type_, dims):
        self.type = type_  # "char", "float", "double", "int", "float_or_double"
        self.dims = dims   # one tuple of alternatives per dimension
        self.attrs = {}    # name -> (value, regex or None)


def _cdl_value(text):
    text = text.strip()
    if text.startswith('"'):
        return text[1:text.rindex('"')]
    text = text.rstrip("f").rstrip(".") if re.fullmatch(r"-?[\d.]+(e[-+]?\d+)?f?", text) else text
    try:
        return float(text)
    except ValueError:
        return text


def parse_cdl(path):
    """(global attributes, dimensions, variables) of a CDL file: a global
    attribute or variable attribute is (value, regex or None); a dimension is
    its size, "_unspecified_", "UNLIMITED" or "_extra_"."""
    globals_, dims, variables = {}, {}, {}
    section = None
    current = None
    for raw in path.read_text().splitlines():
        # Comments fill whole lines ("//" also occurs inside values).
        line = "" if raw.strip().startswith("//") else raw
        regex = None
        m = re.search(r'/\*REGEX = "(.*)" \*/', line)
        if m:
            regex = m.group(1)
            line = line[:m.start()]
        line = line.strip()
        if not line:
            continue
        if line.startswith("dimensions:"):
            section = "dims"
            continue
        if line.startswith("variables:"):
            section = "vars"
            continue
        if line.startswith(":"):
            name, value = line[1:].split("=", 1)
            globals_[name.strip()] = (_cdl_value(value.rstrip(";").strip()), regex)
            continue
        if section == "dims":
            name, value = line.rstrip(";").split("=")
            value = value.strip()
            dims[name.strip()] = int(value) if value.isdigit() else value
            continue
        if section != "vars":
            continue
        m = re.match(r"^(char|float|double|int|short|float_or_double)\s+(\w+)\s*\((.*)\)\s*;", line)
        if m:
            current = CdlVariable(m.group(1), tuple(
                tuple(alt.strip() for alt in d.split("|")) for d in m.group(3).split(",")))
            variables[m.group(2)] = current
            continue
        m = re.match(r"^(\w+):(\w+)\s*=\s*(.*?);?\s*$", line)
        if m and m.group(1) in variables:
            variables[m.group(1)].attrs[m.group(2)] = (_cdl_value(m.group(3).rstrip(";")), regex)
    return globals_, dims, variables


def parse_opt(path):
    return {line.strip() for line in path.read_text().splitlines()
            if line.strip() and not line.startswith("//")}


def parse_attr_regexp(path):
    """(variable, attribute) -> regex, from lines like
    NAME:attr = "pattern"; WARN  (a bare value is taken literally)."""
    rules = {}
    for line in path.read_text().splitlines():
        m = re.match(r'^(\w+):(\w+)\s*=\s*(".*?"|[^;]*);', line.strip())
        if not m:
            continue
        value = m.group(3).strip()
        if value.startswith('"'):
            rules[(m.group(1), m.group(2))] = value[1:-1]
        else:
            rules[(m.group(1), m.group(2))] = re.escape(value) + r"|" + re.escape(
                str(_cdl_value(value)))
    return rules


def parse_aux(path):
    """"ADJUSTED_ERROR:comment" -> "<->", "<*>", "<+>" or a required value."""
    rules = {}
    for line in path.read_text().splitlines():
        if "|" in line and not line.startswith("//"):
            key, value = line.split("|", 1)
            rules[key.strip()] = value.strip()
    return rules


# ---------------------------------------------------------------- the tables

def _table(name):
    graph = json.loads((FORMAT_RULES / "tables" / f"{name}.jsonld").read_text())["@graph"]
    return [e for e in graph if e.get("@type") == "skos:Concept"]


def _number(text):
    text = text.strip()
    if text in ("-", ""):
        return None
    if text == "NC_FILL_DOUBLE":
        return float(netCDF4.default_fillvals["f8"])
    if text == "NC_FILL_FLOAT":
        return float(netCDF4.default_fillvals["f4"])
    if text == "NC_FILL_SHORT":
        return float(netCDF4.default_fillvals["i2"])
    return float(text.rstrip("f"))


def load_r03():
    params = {}
    for e in _table("R03"):
        definition = e["skos:definition"]["@value"]
        local = re.search(r"Local_Attributes:\{([^}]*)\}", definition).group(1)
        props = re.search(r"Properties:\{([^}]*)\}", definition).group(1)
        parts = (p.strip() for p in local.split(";"))
        fields = {k.strip(): v.strip() for k, v in (p.split(":", 1) for p in parts if ":" in p)}
        pfields = {k.strip(): v.strip() for k, v in
                   (p.split(":", 1) for p in props.split(";") if ":" in p)}
        params[e["skos:altLabel"]] = {
            "long_name": fields["long_name"],
            "standard_name": None if fields["standard_name"] == "-" else fields["standard_name"],
            "units": fields["units"],
            "valid_min": _number(fields["valid_min"]),
            "valid_max": _number(fields["valid_max"]),
            "fill": _number(fields["fill_value"]),
            "category": pfields["category"],
            "type": pfields["data_type"],
            "spectrum": "extra_dim" in pfields,
            "deprecated": e.get("owl:deprecated") == "true",
        }
    return params


def load_codes(name):
    return {e["skos:altLabel"]: e["skos:prefLabel"]["@value"] for e in _table(name)
            if e.get("owl:deprecated") != "true"}


class Rules:
    def __init__(self):
        self.core = parse_cdl(FORMAT_RULES / "cdl" / "profile-v3.1.cdl")
        self.b = parse_cdl(FORMAT_RULES / "cdl" / "b-profile-v3.1.cdl")
        self.core_opt = parse_opt(FORMAT_RULES / "cdl" / "profile-v3.1.opt")
        self.b_opt = parse_opt(FORMAT_RULES / "cdl" / "b-profile-v3.1.opt")
        self.core_regexp = parse_attr_regexp(FORMAT_RULES / "cdl" / "profile-v3.1.attr_regexp")
        self.b_regexp = parse_attr_regexp(FORMAT_RULES / "cdl" / "b-profile-v3.1.attr_regexp")
        self.aux = parse_aux(FORMAT_RULES / "cdl" / "physical-params-v3.1.aux")
        self.r03 = load_r03()
        self.rd2 = load_codes("RD2")
        self.rp2 = load_codes("RP2")
        self.r06 = load_codes("R06")
        self.r09 = load_codes("R09")
        self.r16 = load_codes("R16")


_RULES = None


def rules():
    global _RULES
    if _RULES is None:
        _RULES = Rules()
    return _RULES


# ---------------------------------------------------------------- reading

def _text(var):
    """A char variable as strings, the last dimension joined (trailing
    blanks kept)."""
    data = var[:]
    if numpy.ma.isMaskedArray(data):
        data = data.filled(b" ")
    data = numpy.asarray(data)
    if data.ndim == 0:
        return data.tobytes().decode("latin-1")
    if data.ndim == 1 and var.dimensions[-1].startswith(("STRING", "DATE_TIME")):
        return data.tobytes().decode("latin-1")
    if data.ndim == 1:
        return [c.decode("latin-1") if c else " " for c in data.tolist()]
    flat = data.reshape(-1, data.shape[-1])
    joined = [row.tobytes().decode("latin-1").replace("\0", " ") for row in flat]
    return numpy.array(joined, dtype=object).reshape(data.shape[:-1])


def _flags(var):
    data = numpy.asarray(var[:].filled(b" ") if numpy.ma.isMaskedArray(var[:]) else var[:])
    return numpy.vectorize(lambda c: c.decode("latin-1") if c else " ", otypes=[object])(data)


_NC_TYPES = {"char": "S1", "float": "f4", "double": "f8", "int": "i4", "short": "i2"}


def _type_ok(expected, actual):
    if expected == "float_or_double":
        return actual in ("f4", "f8")
    return _NC_TYPES[expected] == actual


def _attr_equal(expected, actual):
    if isinstance(actual, bytes):
        actual = actual.decode("latin-1")
    if isinstance(expected, float):
        try:
            return float(numpy.asarray(actual).reshape(-1)[0]) == numpy.float32(expected) or \
                float(numpy.asarray(actual).reshape(-1)[0]) == expected
        except (TypeError, ValueError):
            return False
    return isinstance(actual, str) and actual == expected


# ---------------------------------------------------------------- the checks

def _check_attribute(errors, where, name, rule, actual, regexp=None):
    value, regex = rule
    if isinstance(actual, bytes):
        actual = actual.decode("latin-1")
    if regexp is not None:
        if not re.fullmatch(regexp, str(actual)):
            errors.append(f"{where}:{name} = {actual!r} does not match {regexp!r}")
        return
    if regex is not None:
        if not re.fullmatch(regex, str(actual)):
            errors.append(f"{where}:{name} = {actual!r} does not match {regex!r}")
        return
    if isinstance(value, str) and value.startswith("<+>"):
        rest = value[3:]
        if rest.startswith("DOUBLE:") and numpy.asarray(actual).dtype != numpy.float64:
            errors.append(f"{where}:{name} must be a double")
        return
    if not _attr_equal(value, actual):
        errors.append(f"{where}:{name} = {actual!r}, the format says {value!r}")


def _parameter_of(name, r03):
    """(parameter, suffix) when `name` is a parameter variable, else None."""
    m = re.fullmatch(r"PROFILE_(\w+?)(_STD|_MED)?_QC", name)
    if m and m.group(1) in r03:
        return m.group(1), "PROFILE" + (m.group(2) or "")
    for suffix in ("_ADJUSTED_ERROR", "_ADJUSTED_QC", "_ADJUSTED", "_STD_QC", "_MED_QC", "_STD",
                   "_MED", "_QC", ""):
        if suffix and not name.endswith(suffix):
            continue
        base = name[:len(name) - len(suffix)] if suffix else name
        if base in r03:
            return base, suffix
    return None


def _grade(flags):
    # Levels without a flag, flagged missing (9) or not assessed (0) do not
    # count.
    counted = [f for f in flags if f not in (" ", "9", "0")]
    if not counted:
        return " "
    good = sum(f in "1258" for f in counted) / len(counted)
    if good == 1:
        return "A"
    if good >= 0.75:
        return "B"
    if good >= 0.5:
        return "C"
    if good >= 0.25:
        return "D"
    if good > 0:
        return "E"
    return "F"


def check_file(path):
    path = pathlib.Path(path)
    r = rules()
    errors = []
    m = FILE_NAME.match(path.name)
    if not m:
        return [f"{path.name}: not a profile file name ([B]R|D<WMO>_<CCC>[D].nc)"]
    is_b = m.group(1) == "B"
    delayed = m.group(2) == "D"
    wmo, cycle, descent = m.group(3), int(m.group(4)), m.group(5) == "D"
    if len(m.group(4)) == 4 and cycle < 1000:
        errors.append(f"{path.name}: a cycle below 1000 takes three digits")
    globals_, dims, variables = r.b if is_b else r.core
    optional = r.b_opt if is_b else r.core_opt
    regexps = r.b_regexp if is_b else r.core_regexp

    with netCDF4.Dataset(path) as nc:
        nc.set_auto_mask(False)
        # Global attributes.
        for name, rule in globals_.items():
            if name not in nc.ncattrs():
                errors.append(f"global attribute {name} is missing")
            else:
                _check_attribute(errors, "", name, rule, nc.getncattr(name))
        # Dimensions.
        for name, size in dims.items():
            if name not in nc.dimensions:
                if name not in optional and not name.startswith("N_VALUES"):
                    errors.append(f"dimension {name} is missing")
                continue
            dim = nc.dimensions[name]
            if size == "UNLIMITED" and not dim.isunlimited():
                errors.append(f"dimension {name} must be unlimited")
            elif isinstance(size, int) and len(dim) != size:
                errors.append(f"dimension {name} is {len(dim)}, the format says {size}")
        for name in nc.dimensions:
            if name in dims:
                continue
            if is_b and re.fullmatch(r"N_VALUES\d+", name) and \
                    len(nc.dimensions[name]) == int(name[8:]):
                continue
            errors.append(f"dimension {name} is not in the format")

        # The variables of the CDL.
        for name, declared in variables.items():
            if name not in nc.variables:
                if name not in optional:
                    errors.append(f"variable {name} is missing")
                continue
            var = nc.variables[name]
            if not _type_ok(declared.type, var.dtype.str[1:] if var.dtype != "S1" else "S1"):
                errors.append(f"{name} is {var.dtype}, the format says {declared.type}")
            if len(var.dimensions) != len(declared.dims) or any(
                    d not in alts for d, alts in zip(var.dimensions, declared.dims)):
                errors.append(f"{name}{var.dimensions}, the format says {declared.dims}")
            for attr, rule in declared.attrs.items():
                if attr not in var.ncattrs():
                    errors.append(f"{name}:{attr} is missing")
                else:
                    _check_attribute(errors, name, attr, rule, var.getncattr(attr),
                                     regexps.get((name, attr)))
            # Further attributes (the real files carry some, such as a
            # comment on JULD's resolution) are no error.

        n_prof = len(nc.dimensions["N_PROF"]) if "N_PROF" in nc.dimensions else 0

        if any(name not in nc.variables for name in ("DATA_MODE", "STATION_PARAMETERS")):
            return errors

        def parameter_mode(p, param):
            """The data mode of `param` in profile `p`."""
            if is_b and "PARAMETER_DATA_MODE" in nc.variables:
                listed = [x.strip() for x in _text(nc.variables["STATION_PARAMETERS"])[p]]
                if param in listed:
                    return _text(nc.variables["PARAMETER_DATA_MODE"])[p][listed.index(param)]
            return _text(nc.variables["DATA_MODE"])[p]

        # Parameter variables, built from table R03.
        params = {}
        for name in nc.variables:
            if name in variables:
                continue
            found = _parameter_of(name, r.r03)
            if not found:
                errors.append(f"variable {name} is neither in the format nor a parameter of R03")
                continue
            params.setdefault(found[0], {})[found[1]] = nc.variables[name]
        for param, parts in params.items():
            declared = r.r03[param]
            cat = declared["category"]
            if declared["deprecated"]:
                errors.append(f"{param} is deprecated in R03")
            if is_b and cat in ("c", "ic") and param != "PRES":
                errors.append(f"{param} (category {cat}) belongs in the core file")
            if not is_b and cat in ("b", "ib"):
                errors.append(f"{param} (category {cat}) belongs in the b-file")
            if "" not in parts:
                errors.append(f"{param}: its variables without {param} itself")
                continue
            if is_b and param == "PRES":
                expected = {""}
            elif cat in ("c", "b"):
                expected = {"", "_QC", "_ADJUSTED", "_ADJUSTED_QC", "_ADJUSTED_ERROR", "PROFILE"}
            else:
                expected = {"", "_QC", "PROFILE"}
            for missing in sorted(expected - set(parts)):
                name = f"PROFILE_{param}_QC" if missing == "PROFILE" else param + missing
                errors.append(f"{param}: {name} is missing")
            # The b-file's statistics of a level's samples, where the
            # float sends them.
            if is_b and param != "PRES":
                for stat in ("_STD", "_MED"):
                    if stat in parts:
                        expected |= {stat, stat + "_QC", "PROFILE" + stat}
            for extra in sorted(set(parts) - expected):
                errors.append(f"{param}: {parts[extra].name} is not in the format")
            value_dims = ("N_PROF", "N_LEVELS")
            for suffix, var in parts.items():
                where = var.name
                if suffix.startswith("PROFILE"):
                    stat = suffix[len("PROFILE"):]
                    want_type, want_dims = "S1", ("N_PROF",)
                    want_attrs = {"long_name": f"Global quality flag of {param}{stat} profile",
                                  "conventions": "Argo reference table 2a", "_FillValue": " "}
                elif suffix.endswith("_QC"):
                    want_type, want_dims = "S1", value_dims
                    want_attrs = {"long_name": "quality flag",
                                  "conventions": "Argo reference table 2", "_FillValue": " "}
                else:
                    want_type = {"float": "f4", "double": "f8", "short": "i2"}[declared["type"]]
                    want_dims = value_dims
                    if declared["spectrum"]:
                        if len(var.dimensions) == 3 and \
                                re.fullmatch(r"N_VALUES\d+", var.dimensions[2]):
                            want_dims = var.dimensions
                        else:
                            errors.append(f"{where} needs its N_VALUES dimension")
                    want_attrs = {"_FillValue": declared["fill"], "units": declared["units"]}
                    for key in ("C_format", "FORTRAN_format", "resolution"):
                        if key not in var.ncattrs():
                            errors.append(f"{where}:{key} is missing")
                    if suffix in ("_STD", "_MED"):
                        want_attrs = {"_FillValue": declared["fill"]}
                    elif suffix == "_ADJUSTED_ERROR":
                        want_attrs["long_name"] = r.aux["ADJUSTED_ERROR:long_name"]
                        if "comment" in var.ncattrs():
                            errors.append(f"{where}:comment must not exist")
                    else:
                        want_attrs["long_name"] = declared["long_name"]
                        if declared["standard_name"]:
                            want_attrs["standard_name"] = declared["standard_name"]
                        for key in ("valid_min", "valid_max"):
                            if declared[key] is not None:
                                want_attrs[key] = declared[key]
                    if "C_format" in var.ncattrs() and "FORTRAN_format" in var.ncattrs():
                        c, f = var.getncattr("C_format"), var.getncattr("FORTRAN_format")
                        mc = re.fullmatch(r"%(\d*)(?:\.(\d+))?([fd])", c)
                        if not mc:
                            errors.append(f"{where}:C_format {c!r} is not a C format")
                        elif (mc.group(3) == "d" and f != "I" + mc.group(1)) or (
                                mc.group(3) == "f" and f != f"F{mc.group(1)}.{mc.group(2)}"):
                            errors.append(
                                f"{where}: C_format {c!r} and FORTRAN_format {f!r} differ")
                if var.dtype.str[1:] != want_type:
                    errors.append(f"{where} is {var.dtype}, R03 says {want_type}")
                if tuple(var.dimensions) != tuple(want_dims):
                    errors.append(f"{where}{var.dimensions}, the format says {want_dims}")
                for key, value in want_attrs.items():
                    if key not in var.ncattrs():
                        errors.append(f"{where}:{key} is missing")
                    elif not _attr_equal(value, var.getncattr(key)):
                        errors.append(f"{where}:{key} = {var.getncattr(key)!r}, R03 says {value!r}")

            # Values and flags.
            values = numpy.asarray(parts[""][:], dtype="f8")
            fill = declared["fill"]
            missing = numpy.isclose(values, fill, rtol=1e-6) | numpy.isnan(values)
            present = values[~missing]
            for key, test in (("valid_min", lambda v, b: v < b), ("valid_max", lambda v, b: v > b)):
                bound = declared[key]
                if bound is not None and present.size and test(present, bound).any():
                    errors.append(f"{param}: a value beyond its {key} {bound}")
            if "_QC" in parts and values.ndim >= 2:
                flags = _flags(parts["_QC"])
                level_missing = missing if missing.ndim == 2 else missing.all(axis=2)
                for p in range(flags.shape[0]):
                    for k in range(flags.shape[1]):
                        f = flags[p, k]
                        if f != " " and f not in r.rd2:
                            errors.append(f"{param}_QC[{p},{k}] = {f!r} is not in RD2")
                        # A missing value is flagged 9; a value beyond the
                        # format's range is replaced by the fill and keeps
                        # its bad flag (RD2: 4, "replaced by FillValue").
                        if level_missing[p, k] and f not in (" ", "9", "3", "4"):
                            errors.append(f"{param}_QC[{p},{k}] = {f!r} where {param} is missing")
                        if not level_missing[p, k] and f in (" ", "9"):
                            errors.append(
                                f"{param}_QC[{p},{k}] = {f!r} where {param} holds a value")
                if "PROFILE" in parts:
                    profile = _flags(parts["PROFILE"])
                    adjusted = _flags(parts["_ADJUSTED_QC"]) if "_ADJUSTED_QC" in parts else None
                    for p in range(n_prof):
                        g = profile[p]
                        # Adjusted parameters are graded by their adjusted flags.
                        graded = adjusted[p] if adjusted is not None and \
                            parameter_mode(p, param) in "AD" else flags[p]
                        if g != " " and g not in r.rp2:
                            errors.append(f"PROFILE_{param}_QC[{p}] = {g!r} is not in RP2")
                        elif g != " " and g != _grade(list(graded)):
                            errors.append(f"PROFILE_{param}_QC[{p}] = {g!r}, its flags grade "
                                          f"{_grade(list(graded))!r}")
            if "_ADJUSTED_QC" in parts:
                data_mode = _text(nc.variables["DATA_MODE"])
                for p in range(n_prof):
                    if data_mode[p] == "R":
                        adj = numpy.asarray(parts["_ADJUSTED"][p], dtype="f8")
                        if not numpy.isclose(adj, fill, rtol=1e-6).all():
                            errors.append(f"{param}_ADJUSTED[{p}] holds values in real-time mode")
                        if set(_flags(parts["_ADJUSTED_QC"])[p]) - {" "}:
                            errors.append(f"{param}_ADJUSTED_QC[{p}] is set in real-time mode")

        # The values of the general variables (a file without one of them is
        # refused already).
        if any(name not in nc.variables for name in variables if name not in optional):
            return errors

        def each(name):
            return _text(nc.variables[name]) if name in nc.variables else None

        if each("DATA_TYPE").strip() != ("B-Argo profile" if is_b else "Argo profile"):
            errors.append(f"DATA_TYPE = {each('DATA_TYPE').strip()!r}")
        if each("FORMAT_VERSION").strip() != "3.1":
            errors.append(f"FORMAT_VERSION = {each('FORMAT_VERSION').strip()!r}, not 3.1")
        if each("HANDBOOK_VERSION").strip() != "1.2":
            errors.append(f"HANDBOOK_VERSION = {each('HANDBOOK_VERSION').strip()!r}, not 1.2")
        if each("REFERENCE_DATE_TIME") != "19500101000000":
            errors.append("REFERENCE_DATE_TIME is not 19500101000000")
        for name in ("DATE_CREATION", "DATE_UPDATE"):
            if not DATE.match(each(name)):
                errors.append(f"{name} = {each(name)!r} is not YYYYMMDDHHMISS")
        if DATE.match(each("DATE_CREATION")) and DATE.match(each("DATE_UPDATE")) and \
                each("DATE_UPDATE") < each("DATE_CREATION"):
            errors.append("DATE_UPDATE is before DATE_CREATION")
        data_mode = each("DATA_MODE")
        if ("D" in data_mode[:n_prof]) != delayed:
            errors.append(f"{path.name}: the name's mode letter disagrees with DATA_MODE "
                          f"{''.join(data_mode[:n_prof])!r}")
        station = each("STATION_PARAMETERS")
        for p in range(n_prof):
            if each("PLATFORM_NUMBER")[p].strip() != wmo:
                errors.append(f"PLATFORM_NUMBER[{p}] = {each('PLATFORM_NUMBER')[p].strip()!r}, "
                              f"the name says {wmo}")
            if int(nc.variables["CYCLE_NUMBER"][p]) != cycle:
                errors.append(f"CYCLE_NUMBER[{p}] is not the name's {cycle}")
            direction = each("DIRECTION")[p]
            if direction not in "AD" or (direction == "D") != descent:
                errors.append(f"DIRECTION[{p}] = {direction!r} for a file named {path.name}")
            if data_mode[p] not in "RAD":
                errors.append(f"DATA_MODE[{p}] = {data_mode[p]!r}")
            if each("DATA_STATE_INDICATOR")[p].strip() not in r.r06:
                errors.append(f"DATA_STATE_INDICATOR[{p}] is not in R06")
            if each("POSITIONING_SYSTEM")[p].strip() not in r.r09:
                errors.append(f"POSITIONING_SYSTEM[{p}] is not in R09")
            scheme = each("VERTICAL_SAMPLING_SCHEME")[p].strip()
            if not any(scheme.startswith(label) for label in r.r16.values()):
                errors.append(f"VERTICAL_SAMPLING_SCHEME[{p}] = {scheme[:40]!r}... starts with "
                              "no label of R16")
            for name in ("JULD_QC", "POSITION_QC"):
                f = each(name)[p]
                if f not in r.rd2:
                    errors.append(f"{name}[{p}] = {f!r} is not in RD2")
            juld = float(nc.variables["JULD"][p])
            if (juld == 999999.0) != (each("JULD_QC")[p] == "9"):
                errors.append(f"JULD_QC[{p}] does not say whether JULD is missing")
            lat, lon = float(nc.variables["LATITUDE"][p]), float(nc.variables["LONGITUDE"][p])
            if (lat == 99999.0 or lon == 99999.0) != (each("POSITION_QC")[p] == "9"):
                errors.append(f"POSITION_QC[{p}] does not say whether the position is missing")
            if lat != 99999.0 and not -90 <= lat <= 90 or lon != 99999.0 and not -180 <= lon <= 180:
                errors.append(f"position [{p}] is out of range")
            listed = [s.strip() for s in station[p] if s.strip()]
            for s in listed:
                if re.sub(r"_(STD|MED)$", "", s) in r.r03 and s not in r.r03:
                    continue
                if s not in r.r03:
                    errors.append(f"STATION_PARAMETERS[{p}] names {s!r}, not in R03")
                elif s not in params:
                    errors.append(f"STATION_PARAMETERS[{p}] names {s!r}, which has no variable")
            if is_b and "PARAMETER_DATA_MODE" in nc.variables:
                modes = each("PARAMETER_DATA_MODE")[p]
                for k, s in enumerate(station[p]):
                    if s.strip() and modes[k] not in "RAD":
                        errors.append(
                            f"PARAMETER_DATA_MODE[{p},{k}] = {modes[k]!r} for {s.strip()}")
            # A parameter holding data in this profile is listed.
            for param, parts in params.items():
                values = numpy.asarray(parts[""][p], dtype="f8")
                has = not numpy.isclose(values, r.r03[param]["fill"], rtol=1e-6).all()
                if has and param not in listed:
                    errors.append(f"{param} holds data in profile {p} but STATION_PARAMETERS "
                                  "does not list it")
        if "HISTORY_ACTION" in nc.variables and len(nc.dimensions["N_HISTORY"]):
            actions = each("HISTORY_ACTION")
            tests = each("HISTORY_QCTEST")
            dates = each("HISTORY_DATE")
            for h in range(actions.shape[0]):
                for p in range(actions.shape[1]):
                    action = actions[h, p].strip()
                    if action in ("QCP$", "QCF$") and not HEX16.match(tests[h, p]):
                        errors.append(
                            f"HISTORY_QCTEST[{h},{p}] = {tests[h, p]!r} is not 16 hex digits")
                    if action and not DATE.match(dates[h, p]):
                        errors.append(f"HISTORY_DATE[{h},{p}] = {dates[h, p]!r}")
    return errors


def compare_with_examples(path):
    """Differences between what `path` shares with the community's real
    files of its kind (core or b): each variable's type, dimensions and
    attributes, and the global attributes the format fixes."""
    path = pathlib.Path(path)
    is_b = path.name.startswith("B")
    examples = sorted(p for p in EXAMPLES.glob("*.nc") if p.name.startswith("B") == is_b)
    errors = []
    with netCDF4.Dataset(path) as ours:
        for example in examples:
            with netCDF4.Dataset(example) as real:
                for name in ("title", "source", "references", "user_manual_version",
                             "Conventions", "featureType"):
                    if ours.getncattr(name) != real.getncattr(name):
                        errors.append(f"global {name}: {ours.getncattr(name)!r}, "
                                      f"{example.name} has {real.getncattr(name)!r}")
                for name, var in ours.variables.items():
                    if name not in real.variables:
                        continue
                    other = real.variables[name]
                    declared = (rules().b if is_b else rules().core)[2].get(name)
                    either_real = declared and declared.type == "float_or_double"
                    if var.dtype != other.dtype and not either_real:
                        errors.append(f"{name}: {var.dtype}, {example.name} has {other.dtype}")
                    if var.dimensions != other.dimensions and not (
                            name == "FIRMWARE_VERSION"
                            and var.dimensions[0] == other.dimensions[0]):
                        errors.append(
                            f"{name}{var.dimensions}, {example.name} has {other.dimensions}")
                    # Attributes the format defines (a real file's own
                    # comments are its data centre's).
                    defined = set(declared.attrs) if declared else set(PARAMETER_ATTRIBUTES)
                    mine = set(var.ncattrs()) & (defined | PARAMETER_ATTRIBUTES)
                    theirs = set(other.ncattrs()) & (defined | PARAMETER_ATTRIBUTES)
                    if mine != theirs:
                        errors.append(f"{name}: attributes {sorted(mine ^ theirs)} differ from "
                                      f"{example.name}'s")
                    for attr in mine & theirs:
                        if attr in FREE_IN_COMPARISON:
                            continue
                        a, b = var.getncattr(attr), other.getncattr(attr)
                        if isinstance(a, str) or isinstance(b, str):
                            same = a == b
                        else:
                            same = numpy.array_equal(numpy.asarray(a), numpy.asarray(b)) and \
                                numpy.asarray(a).dtype == numpy.asarray(b).dtype
                        if not same and not (declared and declared.type == "float_or_double"
                                             and attr == "_FillValue" and float(a) == float(b)):
                            errors.append(f"{name}:{attr} = {a!r}, {example.name} has {b!r}")
    return errors
