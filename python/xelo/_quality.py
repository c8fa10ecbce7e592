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
import time as _time

import numpy

from ._catalogue import catalogue

NO_QC, GOOD, PROBABLY_GOOD, PROBABLY_BAD, BAD, MISSING = 0, 1, 2, 3, 4, 9
_QUALITY = catalogue().quality
FLAG_VALUES = list(_QUALITY["flag_values"])
FLAG_MEANINGS = _QUALITY["flag_meanings"]
TESTS = tuple(t["name"] for t in _QUALITY["tests"])
VARIABLES = tuple(_QUALITY["variables"])
_EARLIEST = 852076800  # 1997-01-01
_GOOD_OR_MISSING = numpy.array([GOOD, MISSING], dtype=numpy.int8)
# The first position of a scan, never flagged (see _scan_kept).
_NOT_FLAGGED = numpy.zeros(1, dtype=bool)
# True for the flags of a usable value (as unsigned bytes).
_USABLE = numpy.isin(numpy.arange(256), [GOOD, PROBABLY_GOOD])
# Per flag value, True for the flags (as unsigned bytes) that a test raises
# to it: below it, and neither NO_QC nor MISSING.
_RAISABLE = {value: (numpy.arange(256) < value) & ~numpy.isin(numpy.arange(256), [NO_QC, MISSING])
             for value in (PROBABLY_BAD, BAD)}
_PROFILE_PHASES = (0, 2, 4)
_ASCENT = 4
# The phases whose starts among the samples sorted by phase bound the profile
# phases (the start of phase p + 1 ends phase p).
_PHASE_STARTS = numpy.arange(_ASCENT + 2, dtype=numpy.int8)
# (name, unit, long name, standard name, decimals) of each derived value.
DERIVED = tuple((d["name"], d["unit"], d["long_name"], d["standard_name"], d["decimals"])
                for d in _QUALITY["derived"])
# The flags each derived value takes the worst of.
DERIVED_INPUTS = {d["name"]: tuple(d["inputs"]) for d in _QUALITY["derived"]}


def flagged_fields(variant):
    """{variable: catalogue field} for the flagged variables the sensor has
    (each call has its own dict)."""
    return dict(variant.flagged_fields)


class Assessment:
    """The flags (numpy int8 arrays per name: time, position, pressure, ...)
    and the first test that flagged each sample 3 or 4 (-1: none)."""

    def __init__(self, n):
        self.flags = {}
        self.first_bad = numpy.full(n, -1, dtype=numpy.int8)


def assess(phase, times, values, measured, position, now=None):
    """Runs the tests. `values` maps each variable to float arrays (NaN where
    missing); `measured` names the variables the sensor has.

    The samples of a profile are held as numpy index arrays, in the order
    the tests walk them: a test costs a few whole-array operations, and a
    sample at a time only where it flags one."""
    n = len(times)
    now = int(_time.time()) if now is None else now
    # Every test computes in double precision, as the program does.
    values = {v: numpy.asarray(a, dtype=numpy.float64) for v, a in values.items()}
    out = Assessment(n)
    flags = out.flags
    for v in VARIABLES:
        if v in measured:
            # GOOD, or MISSING where the value is NaN.
            flags[v] = _GOOD_OR_MISSING.take(numpy.isnan(values[v]).view(numpy.uint8))
        else:
            flags[v] = numpy.zeros(n, dtype=numpy.int8)
    flags["time"] = numpy.full(n, GOOD, dtype=numpy.int8)
    flags["position"] = numpy.full(n, NO_QC if position is None else GOOD, dtype=numpy.int8)

    # Per variable, True where its value is usable now (see usable_rows), kept
    # until one of its flags changes.
    usable_now = {}
    # walked(...) of the profile tests, kept as long as usable_now.
    walked_now = {}

    def forget(variable):
        """Drops what is kept of a variable whose flags changed."""
        usable_now.pop(variable, None)
        for key in [k for k in walked_now if variable in k]:
            del walked_now[key]

    def raise_(i, variable, value, test):
        f = flags[variable]
        flag = int(f[i])  # a Python int compares faster than a numpy one
        if flag in (NO_QC, MISSING) or value <= flag:
            return
        f[i] = value
        forget(variable)
        if value >= PROBABLY_BAD and out.first_bad[i] < 0:
            out.first_bad[i] = test

    def raise_all(i, value, test):
        for v in VARIABLES:
            raise_(i, v, value, test)

    # Test 2, impossible date.
    times = numpy.asarray(times)
    impossible = (times < _EARLIEST) | (times > now)
    if numpy.count_nonzero(impossible):
        flags["time"][impossible] = BAD
        out.first_bad[impossible & (out.first_bad < 0)] = 0
    # Test 3, impossible location.
    if position is not None:
        lat, lon = position
        if not (-90 <= lat <= 90 and -180 <= lon <= 180):
            flags["position"][:] = BAD
            out.first_bad[out.first_bad < 0] = 1

    def raise_rows(rows, variable, value, test):
        """raise_ on every sample of the boolean array `rows` at once."""
        f = flags[variable]
        if not numpy.count_nonzero(rows):
            return
        hit = rows & _RAISABLE[value].take(f.view(numpy.uint8))
        f[hit] = value
        forget(variable)
        if value >= PROBABLY_BAD:
            out.first_bad[hit & (out.first_bad < 0)] = test

    # Test 6, global range: each sample's checks in the order pressure,
    # temperature, salinity (a sample's flags never depend on another's).
    # (The flags of a variable the sensor lacks are 0 and never raised.)
    p, t, s = (values[v] for v in VARIABLES)
    # (A comparison with NaN is false: a missing value is never out of range.)
    if "pressure" in measured and numpy.count_nonzero(p <= -2.4):
        pressure_good = flags["pressure"] == GOOD
        for value, rows in ((BAD, pressure_good & (p < -5)),
                            (PROBABLY_BAD, pressure_good & ~(p < -5) & (p <= -2.4))):
            if numpy.count_nonzero(rows):
                for v in VARIABLES:
                    if v in measured:
                        raise_rows(rows, v, value, 2)
    if "temperature" in measured:
        raise_rows((t < -2.5) | (t > 40), "temperature", BAD, 2)
    if "salinity" in measured:
        raise_rows((s < 2) | (s > 41), "salinity", BAD, 2)

    def usable_rows(*variables):
        """True for the samples whose values of every one of `variables` are
        usable now: flagged good or probably good, and not missing (a
        missing value is flagged MISSING, and that flag never changes)."""
        ok = None
        for v in variables:
            state = usable_now.get(v)
            if state is None:
                state = usable_now[v] = _USABLE.take(flags[v].view(numpy.uint8))
            ok = state if ok is None else ok & state
        return ok

    # Tests 8 to 14 compare only the samples of one profile, and a sample's
    # flags depend only on those of its profile: each test screens every
    # profile at once (its samples one after another, each profile in the
    # order the tests walk it, the ascent from the deepest sample up), and
    # walks one sample at a time only the profiles it may flag, as a test
    # of one profile does (the test of a profile the screen passes flags
    # nothing).
    profiles, walk, walk_profile = _walks(numpy.asarray(phase))

    def walked(*variables):
        """usable(walk, ...); the profile of each of its samples; True for
        each of them but the first that is in the profile of the one
        before; and the values of the first of `variables` there. Kept until
        a flag changes."""
        found = walked_now.get(variables)
        if found is None:
            ok = usable_rows(*variables)[walk]
            good, of = walk[ok], walk_profile[ok]
            found = walked_now[variables] = (good, of, of[1:] == of[:-1],
                                             values[variables[0]][good])
        return found

    def suspects(of, hits):
        """The profiles (numbers) of the samples whose profile numbers `of`
        are True in `hits`."""
        if not numpy.count_nonzero(hits):
            return []
        return sorted(set(of[hits].tolist()))

    def one(of, i):
        """The walked samples of profile i, as a slice of those of `of`."""
        return slice(of.searchsorted(i), of.searchsorted(i, "right"))

    if not len(walk):
        return out
    if "pressure" in measured:
        # Test 8: a profile whose usable pressures all rise keeps them all.
        good, of, same, x = walked("pressure")
        for i in suspects(of[1:], same & ~(x[1:] > x[:-1])):
            rows = one(of, i)
            _pressure_increasing(good[rows], x[rows], raise_all)
    for v, shallow, deep in (("temperature", 6.0, 2.0), ("salinity", 0.9, 0.3)):
        if v in measured:
            # Test 9: no test value above the deep limit (the lower), no spike.
            good, of, same, x = walked(v)
            # The test value of each sample but the first and the last
            # against its neighbours (tests[j]: that of the sample after j).
            v1, v2, v3 = x[:-2], x[1:-1], x[2:]
            tests = abs(v2 - (v3 + v1) / 2) - abs((v3 - v1) / 2)
            for i in suspects(of[1:-1], (of[:-2] == of[2:]) & (tests > deep)):
                rows = one(of, i)
                _spike(good[rows], x[rows], tests[rows.start:rows.stop - 2], v, p, raise_,
                       shallow, deep)
    for v, limit in (("temperature", 10.0), ("salinity", 5.0)):
        if v in measured:
            # Test 12: no step above the limit, no rollover.
            good, of, same, x = walked(v)
            hits = same & (numpy.abs(x[1:] - x[:-1]) > limit)
            for i in suspects(of[1:], hits):
                rows = one(of, i)
                _rollover(good[rows], x[rows], v, raise_, limit)
    for v in ("temperature", "salinity"):
        if v in measured:
            # Test 13: a profile of two usable values or more, each equal to
            # the one before (none is NaN: all equal the first).
            good, of, same, x = walked(v)
            if not numpy.count_nonzero(same & (x[1:] == x[:-1])):
                continue  # no two neighbours of a profile are equal
            changes = of[1:][same & (x[1:] != x[:-1])]
            sizes = numpy.bincount(of, minlength=len(profiles))
            stuck = (sizes >= 2) & (numpy.bincount(changes, minlength=len(profiles)) == 0)
            for i in stuck.nonzero()[0].tolist():
                rows = one(of, i)
                _stuck(good[rows], x[rows], v, raise_)
    if all(v in measured for v in VARIABLES):
        # Test 14: sigma0 of every profile in one call; a profile with no
        # step down of more than 0.03 along its walk has no inversion
        # either way.
        good, of, same, temperature = walked("temperature", "salinity", "pressure")
        if len(good):
            sigma = _sigma0(values["salinity"][good], temperature, p[good])
            hits = same & (sigma[:-1] - sigma[1:] > 0.03)
            for i in suspects(of[1:], hits):
                rows = one(of, i)
                _density(good[rows], sigma[rows], p[good[rows]], raise_)
    return out


def _walks(phase):
    """The samples of each profile phase present, in the order the tests walk
    them; all of them one profile after another; and the profile (0, 1, ...)
    of each of those."""
    order = numpy.argsort(phase, kind="stable")  # each phase's samples in order
    starts = phase[order].searchsorted(_PHASE_STARTS.astype(phase.dtype, copy=False)).tolist()
    profiles = []
    for ph in _PROFILE_PHASES:
        if starts[ph] < starts[ph + 1]:
            profile = order[starts[ph]:starts[ph + 1]]
            profiles.append(profile[::-1] if ph == _ASCENT else profile)
    if not profiles:
        return profiles, order[:0], order[:0]
    walk = numpy.concatenate(profiles)
    return profiles, walk, numpy.repeat(numpy.arange(len(profiles)),
                                        [len(profile) for profile in profiles])


def _scan_kept(n, beside, exceeds):
    """The positions 1 to n - 1 that a test comparing each position with the
    last one kept before it flags (position 0 is kept; a flagged position is
    not kept). exceeds(kept, k) is the test; beside[k] its result for
    kept = k - 1, for every k at once: as long as no position is flagged the
    last one kept is the one before, so the scan jumps from one flag of
    `beside` to the next and tests one position at a time only after a
    flag, until one is kept again."""
    flagged = []
    ahead = beside[:n].nonzero()[0].tolist()
    next_ahead = 0
    kept, k = 0, 1
    while k < n:
        if kept == k - 1:
            while next_ahead < len(ahead) and ahead[next_ahead] < k:
                next_ahead += 1
            if next_ahead == len(ahead):
                break
            k = ahead[next_ahead]
            kept = k - 1  # kept, as every one since the last kept was
            flagged.append(k)
        elif exceeds(kept, k):
            flagged.append(k)
        else:
            kept = k
        k += 1
    return flagged


def _pressure_increasing(candidates, pressures, raise_all):
    """Test 8 on the samples of one profile with a usable pressure, and their
    pressures: the longest strictly increasing run of pressures is kept."""
    if len(candidates) < 2:
        return
    rising = pressures[1:] > pressures[:-1]
    if numpy.count_nonzero(rising) == len(rising):
        return  # strictly increasing already: every sample is kept
    for i in candidates[~_longest_rising(pressures, rising)].tolist():
        raise_all(i, BAD, 3)


def _longest_rising(pressures, rising):
    """True for the positions of the longest strictly increasing run of
    `pressures` (rising[c]: pressures[c + 1] > pressures[c]), the one that
    patience sorting finds: each pressure goes on the pile of the first top
    not below it (of equal pressures the first is kept), links to the top of
    the pile before, and the run is read back from the last pile's top. A
    pressure above every top starts a pile, and so does each of the rising
    pressures that follow it, each linked to the one before: such a stretch
    is piled at once, and read back at once."""
    values = pressures.tolist()
    n = len(values)
    # The last position of the stretch of rising pressures from c is the
    # first break at or after c.
    breaks = (~rising).nonzero()[0].tolist() + [n - 1]
    tails, tail_values = [], []
    # previous[c]: the position c links to, for the first of a stretch or a
    # pressure piled alone (every other one links to the position before
    # it); the stretches, by their first position, and where each ends.
    previous, stretch_starts, stretch_ends = {}, [], []
    c = 0
    while c < n:
        pressure = values[c]
        if not tails or pressure > tail_values[-1]:
            end = breaks[bisect.bisect_left(breaks, c)] + 1
            previous[c] = tails[-1] if tails else None
            stretch_starts.append(c)
            stretch_ends.append(end)
            tails.extend(range(c, end))
            tail_values.extend(values[c:end])
            c = end
            continue
        k = bisect.bisect_left(tail_values, pressure)
        if tail_values[k] != pressure:  # of equal pressures the first is kept
            previous[c] = tails[k - 1] if k > 0 else None
            tails[k] = c
            tail_values[k] = pressure
        c += 1
    kept = numpy.zeros(n, dtype=bool)
    c = tails[-1]
    while c is not None:
        # The first of the stretch of c, or c piled alone.
        s = bisect.bisect_right(stretch_starts, c) - 1
        start = stretch_starts[s] if s >= 0 and c < stretch_ends[s] else c
        kept[start:c + 1] = True
        c = previous[start]
    return kept


def _spike(good, x, tests, v, p, raise_, shallow, deep):
    """Test 9 on the samples `good` of one profile with a usable value of
    `v`, those values x, and the test value of each but the first and the
    last against its neighbours (deep, the limit below 500 dbar, is below
    shallow)."""
    if len(good) < 3:
        return
    # Each sample but the first and the last against the last one kept
    # before it and the next one.
    limit = numpy.where(p[good] >= 500, deep, shallow)  # shallow for a missing pressure

    def spiky(v1, v2, v3, k):
        return abs(v2 - (v3 + v1) / 2) - abs((v3 - v1) / 2) > limit[k]

    beside = tests > limit[1:-1]
    if not numpy.count_nonzero(beside):
        return  # each sample is kept: each is tested against the one before
    xs = x.item  # a value as a Python float: the scan looks at few
    for k in _scan_kept(len(good) - 1, numpy.concatenate((_NOT_FLAGGED, beside)),
                        lambda kept, k: spiky(xs(kept), xs(k), xs(k + 1), k)):
        raise_(good[k], v, BAD, 4)


def _rollover(good, x, v, raise_, limit):
    """Test 12 on the samples `good` of one profile with a usable value of
    `v`, and those values x."""
    # A sample's own flag changes only once it has been looked at: the
    # usable samples can be listed first.
    if len(good) < 2:
        return
    beside = numpy.abs(x[1:] - x[:-1]) > limit
    if not numpy.count_nonzero(beside):
        return
    xs = x.item
    for k in _scan_kept(len(good), numpy.concatenate((_NOT_FLAGGED, beside)),
                        lambda kept, k: abs(xs(k) - xs(kept)) > limit):
        raise_(good[k], v, BAD, 5)


def _stuck(good, x, v, raise_):
    """Test 13 on the samples `good` of one profile with a usable value of
    `v`, and those values x."""
    if len(good) < 2:
        return
    if (x == x[0]).all():
        for i in good.tolist():
            raise_(i, v, BAD, 6)


def _sigma0(sp, t, p):
    """sigma0 of Reference Salinity and the Conservative Temperature of the
    in-situ temperature (TEOS-10, gsw's public functions)."""
    import gsw
    sr = gsw.SR_from_SP(sp)
    return numpy.asarray(gsw.sigma0(sr, gsw.CT_from_t(sr, t, p)), dtype=numpy.float64)


def _density(good, sigma, pressure, raise_):
    """Test 14 on the usable samples `good` of one profile, their sigma0
    (TEOS-10) and pressures, with a tolerance of 0.03 kg/m3, as the
    program's app/quality does it: of the two samples of an inverted pair of
    neighbours, the one farther from the line through the good samples
    around the pair (at the top the two below, at the bottom the two above)
    is flagged and leaves the profile; the deeper one when both are as far."""
    s, p = sigma.tolist(), pressure.tolist()
    n = len(s)

    def distance(k, a, b):
        if b is None:
            return abs(s[k] - s[a])
        along = (p[k] - p[a]) / (p[b] - p[a])
        return abs(s[k] - (s[a] + (s[b] - s[a]) * along))

    def flag(k):
        raise_(good[k], "temperature", BAD, 7)
        raise_(good[k], "salinity", BAD, 7)

    kept = []
    for k in range(n):
        keep = True
        while kept and s[kept[-1]] - s[k] > 0.03:
            upper = kept[-1]
            a = kept[-2] if len(kept) >= 2 else None
            b = k + 1 if k + 1 < n else None
            if a is None and b is None:
                keep = False  # a profile of two: the deeper one
                break
            if a is None:
                a, b = b, (k + 2 if k + 2 < n else None)
            elif b is None:
                b = kept[-3] if len(kept) >= 3 else None
            if distance(upper, a, b) > distance(k, a, b):
                flag(upper)
                kept.pop()
            else:
                keep = False
                break
        if keep:
            kept.append(k)
        else:
            flag(k)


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


def derived_flag(name, flags, values):
    """The flag of derived value `name` with `values`: the worst flag (the
    largest number) of the values it is derived from, 9 (missing) where it
    is not finite."""
    worst = numpy.full(len(values), GOOD, dtype=numpy.int8)
    for source in DERIVED_INPUTS[name]:
        numpy.maximum(worst, flags[source], out=worst)
    worst[~numpy.isfinite(values)] = MISSING
    return worst
