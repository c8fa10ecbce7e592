"""A float's life: ten cycles, ten days apart, of CTD (SBE41, FormatCode 2),
oxygen and a one-channel bio-optical sensor (ECO, FormatCode 7), in
samples/float/. The surface layer warms and freshens through the season,
the chlorophyll maximum blooms and fades. The three sensors of a cycle
share their sample times, as the sensors of one float do."""
import math
import random

from samples.common import *
from samples import do
from samples.eco import ECO
from samples.ocr import channel_cycle
from samples.sbe41 import ctd_deviations, triple

FLOAT = "F5678"
CYCLES = 10
DAY = 86400


def season(n):
    """-1 to 1 over the ten cycles: late winter to summer and back."""
    return math.sin(math.pi * (n - 1) / (CYCLES - 1))


def temperature(p, n):
    mixed = 40.0 - 25.0 * season(n)  # the mixed layer thins as the surface warms
    surface = 14.0 + 8.0 * season(n)
    return 2.0 + (surface - 2.0) * math.exp(-max(p - mixed, 0.0) / 300.0)


def salinity(p, n):
    return 34.5 + 0.6 * (1.0 - math.exp(-p / 500.0)) - 0.15 * season(n) * math.exp(-p / 80.0)


def cycle_of(n):
    return Cycle(5678 * 100 + n, start=CYCLE_START + (n - 1) * 10 * DAY, descent_points=20,
                 park_points=8, deep_points=10, short_park_points=2, ascent_points=150,
                 surface_points=3)


def ctd_file(n):
    c = cycle_of(n)
    rng = random.Random(n * 7)

    def values(p):
        t = temperature(p, n) + rng.uniform(-0.01, 0.01)
        s = salinity(p, n) + rng.uniform(-0.002, 0.002)
        return triple(2, p, t, s)[0]

    def record(mode):
        def encode(step, _t, p):
            out = u16(step) + values(p)
            if mode in (AM_SD, AM_SD_MD):
                out += ctd_deviations(lambda q: temperature(q, n), lambda q: salinity(q, n), p, rng)
            if mode in (AM_MD, AM_SD_MD):
                out += values(p + rng.uniform(-0.5, 0.5))
            return out
        return encode

    park = lambda t, p: u32(t) + values(p)
    deep, upper = split(c.ascent, 0.4)
    data = u8(2)
    data += DESCENT + profile_section(RW, c.descent, record(RW))
    data += PARK + park_section(c.park, park)
    data += DEEP_PROFILE + profile_section(RW, c.deep_profile, record(RW))
    data += SHORT_PARK + park_section(c.short_park, park)
    data += ASCENT + profile_section(AM_SD_MD, deep, record(AM_SD_MD))
    data += profile_section(AM, upper, record(AM))
    data += SURFACE + park_section(c.surface, park)
    return data + FILLER * 3


def oxygen_file(n):
    return block_cycle_file(
        3, cycle_of(n), do.values, do.deviations, RW, RW, [AM_SD_MD, AM], filler=2)


def eco_file(n):
    rng = random.Random(n * 13)
    bloom = 200 + 900 * season(n)

    def water(p):
        return 48 + bloom * math.exp(-((max(p, 0.0) - 60.0) / 25.0) ** 2)

    def chlorophyll(p):
        return [int(water(p) + rng.uniform(-3, 3))]

    def deviations(p):
        return [deviation(bin_spread(water, p, 1.7), rng.randint(-5, 60), -5, 60)]

    return channel_cycle(7, ECO, chlorophyll, deviations, n,
                         ss_before_surface=False, dw_in_park=False, cycle=cycle_of(n))


def samples():
    files = {}
    for n in range(1, CYCLES + 1):
        files[f"float/{FLOAT}_{n:03d}_sbe41.hex"] = ctd_file(n)
        files[f"float/{FLOAT}_{n:03d}_do.hex"] = oxygen_file(n)
        files[f"float/{FLOAT}_{n:03d}_eco.hex"] = eco_file(n)
    return files
