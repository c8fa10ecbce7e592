// Fuzz target for the seawater properties (TEOS-10). The input is a list of
// samples: per sample a byte that says how the next bytes give practical
// salinity, in-situ temperature, sea pressure and latitude: either any
// double at all (NaN, infinities and absurd magnitudes included) or 16-bit
// steps across the ranges the 75-term polynomial is fitted for (Roquet et
// al. 2015, section 3: SA 0 to 42 g/kg, CT -2 to 40 degC, p 0 to 8000
// dbar), latitude -90 to 90.
//
// Every property must be finite or NaN (missing), never an infinity; NaN in
// gives NaN out; the same input gives the same bits. Inside the fitted ranges
// every property is finite and physically possible: Reference Salinity is
// SP x 35.16504/35, potential and Conservative Temperature lie within a few
// degrees of the in-situ one, sigma0 between that of hot fresh water and of
// cold brine, and the height is below the surface by about the pressure in
// metres (1 dbar is about 1 m).
#include "seawater/teos10.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

bool finiteOrMissing(double value) {
    return !std::isinf(value);
}

struct Properties {
    double sr, pt, ct, sigma0, specificVolume, z;
};

Properties derive(double sp, double t, double p, double latitude) {
    namespace teos10 = xelo::teos10;
    Properties out{};
    out.sr = teos10::referenceSalinity(sp);
    const teos10::Temperatures both = teos10::temperatures(out.sr, t, p);
    out.pt = both.potential;
    out.ct = both.conservative;
    out.sigma0 = teos10::sigma0(out.sr, out.ct);
    out.specificVolume = teos10::specificVolume(out.sr, out.ct, p);
    out.z = teos10::heightFromPressure(p, latitude);
    return out;
}

double between(std::uint16_t step, double low, double high) {
    return low + (high - low) * step / 65535.0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    std::size_t at = 0;
    while (at < size) {
        const bool inRange = bytes[at++] % 2 == 0;
        double sp, t, p, latitude;
        if (inRange) {
            if (size - at < 8) break;
            std::uint16_t steps[4];
            std::memcpy(steps, bytes + at, sizeof steps);
            at += sizeof steps;
            // SP 0 to 41.8 keeps SR within 42 g/kg.
            sp = between(steps[0], 0.0, 41.8);
            t = between(steps[1], -2.0, 40.0);
            p = between(steps[2], 0.0, 8000.0);
            latitude = between(steps[3], -90.0, 90.0);
        } else {
            if (size - at < 32) break;
            double values[4];
            std::memcpy(values, bytes + at, sizeof values);
            at += sizeof values;
            sp = values[0];
            t = values[1];
            p = values[2];
            latitude = values[3];
        }
        const Properties first = derive(sp, t, p, latitude);
        const Properties again = derive(sp, t, p, latitude);
        require(std::memcmp(&first, &again, sizeof first) == 0,
                "the same sample gives other properties");
        for (double value :
             {first.sr, first.pt, first.ct, first.sigma0, first.specificVolume, first.z})
            require(finiteOrMissing(value), "an infinite property");
        if (std::isnan(sp)) require(std::isnan(first.sr), "a salinity from a missing one");
        if (std::isnan(sp) || std::isnan(t) || std::isnan(p))
            require(std::isnan(first.pt) && std::isnan(first.ct),
                    "a temperature derived from a missing value");
        if (std::isnan(p) || std::isnan(latitude))
            require(std::isnan(first.z), "a height derived from a missing value");
        if (!inRange) continue;
        require(std::isfinite(first.sr) && std::isfinite(first.pt) && std::isfinite(first.ct) &&
                    std::isfinite(first.sigma0) && std::isfinite(first.specificVolume) &&
                    std::isfinite(first.z),
                "a property missing inside the fitted ranges");
        require(std::fabs(first.sr - sp * 35.16504 / 35.0) <= 1e-12 * (1 + sp),
                "a Reference Salinity that is not SP x 35.16504/35");
        // Over these ranges the adiabatic lapse from p to 0 dbar stays under
        // 2.6 K and Conservative Temperature within 2 K of potential
        // temperature (both seen on a grid with the independent python3-gsw).
        require(std::fabs(first.pt - t) <= 3.0, "a potential temperature far from the in-situ one");
        require(std::fabs(first.ct - first.pt) <= 2.5,
                "a Conservative Temperature far from the potential one");
        // Fresh water at 40 degC is about 992 kg/m3, cold brine of 42 g/kg
        // about 1034 kg/m3, and 1069 kg/m3 at 8000 dbar.
        require(first.sigma0 > -10.0 && first.sigma0 < 40.0, "an impossible sigma0");
        require(first.specificVolume > 1.0 / 1100.0 && first.specificVolume < 1.0 / 950.0,
                "an impossible specific volume");
        // z/p lies between -0.995 (poles) and -0.971 m/dbar (deep, equator).
        require(first.z >= -1.0 * p - 1e-9 && first.z <= -0.96 * p,
                "a height that does not follow the pressure");
    }
    return 0;
}
