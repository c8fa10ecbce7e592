"""A damaged SBE41 CTD cycle (FormatCode 2) for quality control: four ascent
records carry the faults that the real-time tests must find, every other
record is sound.

DAMAGED maps the index of each damaged ascent record (in recorded order) to
the variables the fault makes bad."""
from samples.common import *
from samples.sbe41 import park_record, triple

NAME = "F1234_050_sbe41.hex"
ASCENT_POINTS = 300


def ascent_index(pressure):
    """The ascent record nearest `pressure` (the ascent runs from 2000 dbar up)."""
    return int(round(ASCENT_POINTS * (2000.0 - pressure) / 1996.0)) - 1


# Each fault: index -> (what it does, the variables it makes bad).
SPIKE = ascent_index(300.0)             # temperature 8 degC too warm: spike
OUT_OF_RANGE = ascent_index(800.0)      # salinity 0xFFFF (65.535): global range
PRESSURE_INVERSION = ascent_index(1200.0)  # 40 dbar deeper than the record before
DENSITY_INVERSION = ascent_index(1600.0)   # salinity 0.1 too fresh: lighter than above
DAMAGED = {
    SPIKE: ("temperature",),
    OUT_OF_RANGE: ("salinity",),
    PRESSURE_INVERSION: ("pressure", "temperature", "salinity"),
    DENSITY_INVERSION: ("temperature", "salinity"),
}


def ascent_record(index, step, p, rng):
    t = temperature_at(p) + rng.uniform(-0.01, 0.01)
    s = salinity_at(p) + rng.uniform(-0.002, 0.002)
    if index == SPIKE:
        t += 8.0
    if index == DENSITY_INVERSION:
        s -= 0.1
    recorded = p + 40.0 if index == PRESSURE_INVERSION else p
    fields, _ = triple(2, recorded, t, s)
    if index == OUT_OF_RANGE:
        fields = fields[:4] + u16(0xFFFF)
    return u16(step) + fields


def damaged_file():
    c = Cycle(50, ascent_points=ASCENT_POINTS)
    rng = c.rng
    data = u8(2)
    data += DESCENT + profile_section(RW, c.descent, lambda step, _t, p: u16(step) + triple(
        2, p, temperature_at(p) + rng.uniform(-0.01, 0.01),
        salinity_at(p) + rng.uniform(-0.002, 0.002))[0])
    data += PARK + park_section(c.park, park_record(2, rng))
    index = iter(range(ASCENT_POINTS))
    data += ASCENT + profile_section(
        RW, c.ascent, lambda step, _t, p: ascent_record(next(index), step, p, rng))
    data += SURFACE + park_section(c.surface, park_record(2, rng))
    return data + FILLER * 3


def samples():
    return {NAME: damaged_file()}
