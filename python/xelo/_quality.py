"""Real-time quality flags and TEOS-10 seawater properties of the decoded
samples, as xelo-decode writes them in its tidy and NetCDF reports (see
docs/quality-control.md; the tests and their order are those of the
program's app/quality room):

    Wong, A., Keeley, R., Carval, T. and the Argo Data Management Team:
    Argo Quality Control Manual for CTD and Trajectory Data, section 2.1,
    doi:10.13155/33951. Test numbers below are the manual's.

The seawater properties come from python3-gsw (TEOS-10), imported only when
asked for."""
import bisect
import math
import time as _time

import numpy

NO_QC, GOOD, PROBABLY_GOOD, PROBABLY_BAD, BAD, MISSING = 0, 1, 2, 3, 4, 9
FLAG_VALUES = [0, 1, 2, 3, 4, 9]
FLAG_MEANINGS = "no_qc good probably_good probably_bad bad missing"
TESTS = ("impossible date", "impossible location", "global range", "pressure increasing",
         "spike", "digit rollover", "stuck value", "density inversion")
VARIABLES = ("pressure", "temperature", "salinity")
# The fields flagged, by CF standard name and unit.
_FLAGGED = {"pressure": ("sea_water_pressure", "dbar"),
            "temperature": ("sea_water_temperature", "degree_Celsius"),
            "salinity": ("sea_water_practical_salinity", "1")}
_EARLIEST = 852076800  # 1997-01-01
_PROFILE_PHASES = (0, 2, 4)
_ASCENT = 4
DERIVED = (
    ("reference_salinity", "g/kg",
     "Reference Salinity (TEOS-10, from practical salinity; no absolute-salinity anomaly)",
     "sea_water_reference_salinity", 4),
    ("conservative_temperature", "degree_Celsius", "Conservative Temperature (TEOS-10)",
     "sea_water_conservative_temperature", 4),
    ("potential_temperature", "degree_Celsius",
     "potential temperature referenced to 0 dbar (TEOS-10)", "sea_water_potential_temperature",
     4),
    ("sigma0", "kg m-3",
     "potential density anomaly referenced to 0 dbar (TEOS-10, from Reference Salinity)",
     "sea_water_sigma_theta", 4),
    ("depth", "m", "depth below the sea surface (TEOS-10, from pressure and latitude)", "depth",
     2),
)


def flagged_fields(variant):
    """{variable: catalogue field} for the flagged variables the sensor has."""
    found = {}
    for v, (standard, unit) in _FLAGGED.items():
        for f in variant.fields:
            if (f.standard_name == standard and f.unit == unit and f.repeat == 1
                    and f.is_float and v not in found):
                found[v] = f
    return found


class Assessment:
    """The flags (numpy int8 arrays per name: time, position, pressure, ...)
    and the first test that flagged each sample 3 or 4 (-1: none)."""

    def __init__(self, n):
        self.flags = {}
        self.first_bad = numpy.full(n, -1, dtype=numpy.int8)


def _usable(flag):
    return flag in (GOOD, PROBABLY_GOOD)


def assess(phase, times, values, measured, position, now=None):
    """Runs the tests. `values` maps each variable to float arrays (NaN where
    missing); `measured` names the variables the sensor has."""
    n = len(times)
    now = int(_time.time()) if now is None else now
    out = Assessment(n)
    flags = out.flags
    for v in VARIABLES:
        if v in measured:
            flags[v] = numpy.where(numpy.isnan(values[v]), MISSING, GOOD).astype(numpy.int8)
        else:
            flags[v] = numpy.zeros(n, dtype=numpy.int8)
    flags["time"] = numpy.full(n, GOOD, dtype=numpy.int8)
    flags["position"] = numpy.full(n, NO_QC if position is None else GOOD, dtype=numpy.int8)

    def raise_(i, variable, value, test):
        f = flags[variable]
        if f[i] in (NO_QC, MISSING) or value <= f[i]:
            return
        f[i] = value
        if value >= PROBABLY_BAD and out.first_bad[i] < 0:
            out.first_bad[i] = test

    def raise_all(i, value, test):
        for v in VARIABLES:
            raise_(i, v, value, test)

    # Test 2, impossible date.
    for i in range(n):
        if times[i] < _EARLIEST or times[i] > now:
            flags["time"][i] = BAD
            if out.first_bad[i] < 0:
                out.first_bad[i] = 0
    # Test 3, impossible location.
    if position is not None:
        lat, lon = position
        if not (-90 <= lat <= 90 and -180 <= lon <= 180):
            flags["position"][:] = BAD
            out.first_bad[out.first_bad < 0] = 1
    # Test 6, global range.
    p, t, s = (values[v] for v in VARIABLES)
    for i in range(n):
        if flags["pressure"][i] == GOOD:
            if p[i] < -5:
                raise_all(i, BAD, 2)
            elif p[i] <= -2.4:
                raise_all(i, PROBABLY_BAD, 2)
        if flags["temperature"][i] != NO_QC and not math.isnan(t[i]) and not -2.5 <= t[i] <= 40:
            raise_(i, "temperature", BAD, 2)
        if flags["salinity"][i] != NO_QC and not math.isnan(s[i]) and not 2 <= s[i] <= 41:
            raise_(i, "salinity", BAD, 2)

    def usable(i, v):
        return _usable(flags[v][i]) and not math.isnan(values[v][i])

    for ph in _PROFILE_PHASES:
        profile = [i for i in range(n) if phase[i] == ph]
        if ph == _ASCENT:
            profile.reverse()
        if not profile:
            continue
        if "pressure" in measured:
            _pressure_increasing(profile, p, usable, raise_all)
        for v, shallow, deep in (("temperature", 6.0, 2.0), ("salinity", 0.9, 0.3)):
            if v in measured:
                _spike(profile, v, values, p, usable, raise_, shallow, deep)
        for v, limit in (("temperature", 10.0), ("salinity", 5.0)):
            if v in measured:
                _rollover(profile, v, values, usable, raise_, limit)
        for v in ("temperature", "salinity"):
            if v in measured:
                _stuck(profile, v, values, usable, raise_)
        if all(v in measured for v in VARIABLES):
            _density(profile, values, flags, usable, raise_)
    return out


def _pressure_increasing(profile, p, usable, raise_all):
    """Test 8: the longest strictly increasing run of pressures is kept."""
    candidates = [i for i in profile if usable(i, "pressure")]
    tails, tail_values, previous = [], [], [None] * len(candidates)
    for c, i in enumerate(candidates):
        k = bisect.bisect_left(tail_values, p[i])
        if k < len(tails) and tail_values[k] == p[i]:
            continue  # of equal pressures the first is kept
        if k > 0:
            previous[c] = tails[k - 1]
        if k == len(tails):
            tails.append(c)
            tail_values.append(p[i])
        else:
            tails[k] = c
            tail_values[k] = p[i]
    kept = set()
    c = tails[-1] if tails else None
    while c is not None:
        kept.add(c)
        c = previous[c]
    for c, i in enumerate(candidates):
        if c not in kept:
            raise_all(i, BAD, 3)


def _spike(profile, v, values, p, usable, raise_, shallow, deep):
    """Test 9."""
    good = [i for i in profile if usable(i, v)]
    x = values[v]
    before = None
    for k, i in enumerate(good):
        if before is None or k + 1 == len(good):
            before = i
            continue
        v1, v2, v3 = x[before], x[i], x[good[k + 1]]
        test = abs(v2 - (v3 + v1) / 2) - abs((v3 - v1) / 2)
        limit = deep if not math.isnan(p[i]) and p[i] >= 500 else shallow
        if test > limit:
            raise_(i, v, BAD, 4)
        else:
            before = i


def _rollover(profile, v, values, usable, raise_, limit):
    """Test 12."""
    x = values[v]
    last = None
    for i in profile:
        if not usable(i, v):
            continue
        if last is not None and abs(x[i] - x[last]) > limit:
            raise_(i, v, BAD, 5)
        else:
            last = i


def _stuck(profile, v, values, usable, raise_):
    """Test 13."""
    good = [i for i in profile if usable(i, v)]
    if len(good) >= 2 and all(values[v][i] == values[v][good[0]] for i in good):
        for i in good:
            raise_(i, v, BAD, 6)


def _density(profile, values, flags, usable, raise_):
    """Test 14, on sigma0 from TEOS-10 with a tolerance of 0.03 kg/m3."""
    good = [i for i in profile if usable(i, "temperature") and usable(i, "salinity")
            and _usable(flags["pressure"][i]) and not math.isnan(values["pressure"][i])]
    if not good:
        return
    import gsw
    sp = numpy.array([values["salinity"][i] for i in good])
    t = numpy.array([values["temperature"][i] for i in good])
    p = numpy.array([values["pressure"][i] for i in good])
    sr = gsw.SR_from_SP(sp)
    sigma = gsw.sigma0(sr, gsw.CT_from_t(sr, t, p))

    def flag(k):
        raise_(good[k], "temperature", BAD, 7)
        raise_(good[k], "salinity", BAD, 7)

    flagged = [False] * len(good)
    above = None
    for k in range(len(good)):
        if above is not None and sigma[above] - sigma[k] > 0.03:
            flagged[k] = True
            flag(k)
        else:
            above = k
    below = None
    for k in reversed(range(len(good))):
        if flagged[k]:
            continue
        if below is not None and sigma[k] - sigma[below] > 0.03:
            flag(k)
        else:
            below = k


def derive(values, position):
    """The seawater properties per DERIVED name (depth only with a position)."""
    import gsw
    sr = gsw.SR_from_SP(values["salinity"])
    ct = gsw.CT_from_t(sr, values["temperature"], values["pressure"])
    out = {"reference_salinity": sr, "conservative_temperature": ct,
           "potential_temperature": gsw.pt0_from_t(sr, values["temperature"],
                                                   values["pressure"]),
           "sigma0": gsw.sigma0(sr, ct)}
    if position is not None:
        out["depth"] = -gsw.z_from_p(values["pressure"], position[0])
    return out
