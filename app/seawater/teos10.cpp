#include "seawater/teos10.h"

#include "seawater/elementary.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <limits>
#include <type_traits>
#include <utility>

namespace xelo::teos10 {
namespace {

// Reducing values of the Gibbs function (TEOS-10 Manual, Appendix H):
// x^2 = SA / Su with Su = 40 uPS = 40.188617... g/kg, y = t / 40 degC,
// z = p / 1e8 Pa, where p is sea pressure (1 dbar = 1e4 Pa).
constexpr double kSu = 40.0 * 35.16504 / 35.0;
constexpr double kTemperatureUnit = 40.0;
constexpr double kPressureUnit = 1e4; // dbar
constexpr double kCelsiusZero = 273.15;
constexpr double kCp0 = 3991.86795711963; // J/(kg K), TEOS-10 Manual eq. 3.3.3
constexpr double kUps = 35.16504 / 35.0;  // g/kg, Millero et al. 2008
constexpr double kSso = 35.16504;         // g/kg, Standard Ocean Reference Salinity
constexpr double kDbarToPa = 1e4;

// Pure-water part g_W = sum g_jk y^j z^k (Feistel 2003, Table 4, as adopted by
// IAPWS in 2009 and the TEOS-10 Manual eq. H.1a); rows j = 0..7, columns k = 0..6.
constexpr double kWater[8][7] = {
    {0.101342743139674e3, 0.100015695367145e6, -0.254457654203630e4, 0.284517778446287e3,
     -0.333146754253611e2, 0.420263108803084e1, -0.546428511471039},
    {0.590578347909402e1, -0.270983805184062e3, 0.776153611613101e3, -0.196512550881220e3,
     0.289796526294175e2, -0.213290083518327e1, 0},
    {-0.123577859330390e5, 0.145503645404680e4, -0.756558385769359e3, 0.273479662323528e3,
     -0.555604063817218e2, 0.434420671917197e1, 0},
    {0.736741204151612e3, -0.672507783145070e3, 0.499360390819152e3, -0.239545330654412e3,
     0.488012518593872e2, -0.166307106208905e1, 0},
    {-0.148185936433658e3, 0.397968445406972e3, -0.301815380621876e3, 0.152196371733841e3,
     -0.263748377232802e2, 0, 0},
    {0.580259125842571e2, -0.194618310617595e3, 0.120520654902025e3, -0.552723052340152e2,
     0.648190668077221e1, 0, 0},
    {-0.189843846514172e2, 0.635113936641785e2, -0.222897317140459e2, 0.817060541818112e1, 0, 0, 0},
    {0.305081646487967e1, -0.963108119393062e1, 0, 0, 0, 0, 0},
};

// Saline part g_S = sum_jk [g_1jk x^2 ln x + sum_i>1 g_ijk x^i] y^j z^k
// (Feistel 2008, eq. 4 and Table 2, as adopted by IAPWS in 2008; TEOS-10
// Manual eq. H.1b). i = 1 stands for the x^2 ln x term.
struct SalineTerm {
    int i, j, k;
    double g;
};
constexpr SalineTerm kSaline[] = {
    {1, 0, 0, 5812.81456626732},  {1, 1, 0, 851.226734946706},  {2, 0, 0, 1416.27648484197},
    {3, 0, 0, -2432.14662381794}, {4, 0, 0, 2025.80115603697},  {5, 0, 0, -1091.66841042967},
    {6, 0, 0, 374.601237877840},  {7, 0, 0, -48.5891069025409}, {2, 1, 0, 168.072408311545},
    {3, 1, 0, -493.407510141682}, {4, 1, 0, 543.835333000098},  {5, 1, 0, -196.028306689776},
    {6, 1, 0, 36.7571622995805},  {2, 2, 0, 880.031352997204},  {3, 2, 0, -43.0664675978042},
    {4, 2, 0, -68.5572509204491}, {2, 3, 0, -225.267649263401}, {3, 3, 0, -10.0227370861875},
    {4, 3, 0, 49.3667694856254},  {2, 4, 0, 91.4260447751259},  {3, 4, 0, 0.875600661808945},
    {4, 4, 0, -17.1397577419788}, {2, 5, 0, -21.6603240875311}, {4, 5, 0, 2.49697009569508},
    {2, 6, 0, 2.13016970847183},  {2, 0, 1, -3310.49154044839}, {3, 0, 1, 199.459603073901},
    {4, 0, 1, -54.7919133532887}, {5, 0, 1, 36.0284195611086},  {2, 1, 1, 729.116529735046},
    {3, 1, 1, -175.292041186547}, {4, 1, 1, -22.6683558512829}, {2, 2, 1, -860.764303783977},
    {3, 2, 1, 383.058066002476},  {2, 3, 1, 694.244814133268},  {3, 3, 1, -460.319931801257},
    {2, 4, 1, -297.728741987187}, {3, 4, 1, 234.565187611355},  {2, 0, 2, 384.794152978599},
    {3, 0, 2, -52.2940909281335}, {4, 0, 2, -4.08193978912261}, {2, 1, 2, -343.956902961561},
    {3, 1, 2, 83.1923927801819},  {2, 2, 2, 337.409530269367},  {3, 2, 2, -54.1917262517112},
    {2, 3, 2, -204.889641964903}, {2, 4, 2, 74.7261411387560},  {2, 0, 3, -96.5324320107458},
    {3, 0, 3, 68.0444942726459},  {4, 0, 3, -30.1755111971161}, {2, 1, 3, 124.687671116248},
    {3, 1, 3, -29.4830643494290}, {2, 2, 3, -178.314556207638}, {3, 2, 3, 25.6398487389914},
    {2, 3, 3, 113.561697840594},  {2, 4, 3, -36.4872919001588}, {2, 0, 4, 15.8408172766824},
    {3, 0, 4, -3.41251932441282}, {2, 1, 4, -31.6569643860730}, {2, 2, 4, 44.2040358308000},
    {2, 3, 4, -11.1282734326413}, {2, 0, 5, -2.62480156590992}, {2, 1, 5, 7.04658803315449},
    {2, 2, 5, -7.92001547211682},
};

// The 75-term polynomial (Roquet et al. 2015): reduced variables
// s = sqrt((SA + 24 g/kg) / SAu), SAu = 40 uPS; tau = CT / 40 degC;
// zeta = p / 1e4 dbar. Specific volume = v0(zeta) + delta(s, tau, zeta),
// delta = sum V_ijk s^i tau^j zeta^k.
constexpr double kSAu = 40.0 * 35.16504 / 35.0;
constexpr double kDeltaS = 24.0;
// The vertical reference profile v0 = zeta (V00 + zeta (V01 + ...)).
constexpr double kProfile[6] = {-4.4015007269e-05, 6.9232335784e-06,  -7.5004675975e-07,
                                1.7009109288e-08,  -1.6884162004e-08, 1.9613503930e-09};
struct VolumeTerm {
    int i, j, k;
    double v;
};
constexpr VolumeTerm kVolume[] = {
    {0, 0, 0, 1.0769995862e-03},  {1, 0, 0, -3.1038981976e-04}, {2, 0, 0, 6.6928067038e-04},
    {3, 0, 0, -8.5047933937e-04}, {4, 0, 0, 5.8086069943e-04},  {5, 0, 0, -2.1092370507e-04},
    {6, 0, 0, 3.1932457305e-05},  {0, 1, 0, -1.5649734675e-05}, {1, 1, 0, 3.5009599764e-05},
    {2, 1, 0, -4.3592678561e-05}, {3, 1, 0, 3.4532461828e-05},  {4, 1, 0, -1.1959409788e-05},
    {5, 1, 0, 1.3864594581e-06},  {0, 2, 0, 2.7762106484e-05},  {1, 2, 0, -3.7435842344e-05},
    {2, 2, 0, 3.5907822760e-05},  {3, 2, 0, -1.8698584187e-05}, {4, 2, 0, 3.8595339244e-06},
    {0, 3, 0, -1.6521159259e-05}, {1, 3, 0, 2.4141479483e-05},  {2, 3, 0, -1.4353633048e-05},
    {3, 3, 0, 2.2863324556e-06},  {0, 4, 0, 6.9111322702e-06},  {1, 4, 0, -8.7595873154e-06},
    {2, 4, 0, 4.3703680598e-06},  {0, 5, 0, -8.0539615540e-07}, {1, 5, 0, -3.3052758900e-07},
    {0, 6, 0, 2.0543094268e-07},  {0, 0, 1, -1.6784136540e-05}, {1, 0, 1, 2.4262468747e-05},
    {2, 0, 1, -3.4792460974e-05}, {3, 0, 1, 3.7470777305e-05},  {4, 0, 1, -1.7322218612e-05},
    {5, 0, 1, 3.0927427253e-06},  {0, 1, 1, 1.8505765429e-05},  {1, 1, 1, -9.5677088156e-06},
    {2, 1, 1, 1.1100834765e-05},  {3, 1, 1, -9.8447117844e-06}, {4, 1, 1, 2.5909225260e-06},
    {0, 2, 1, -1.1716606853e-05}, {1, 2, 1, -2.3678308361e-07}, {2, 2, 1, 2.9283346295e-06},
    {3, 2, 1, -4.8826139200e-07}, {0, 3, 1, 7.9279656173e-06},  {1, 3, 1, -3.4558773655e-06},
    {2, 3, 1, 3.1655306078e-07},  {0, 4, 1, -3.4102187482e-06}, {1, 4, 1, 1.2956717783e-06},
    {0, 5, 1, 5.0736766814e-07},  {0, 0, 2, 3.0623833435e-06},  {1, 0, 2, -5.8484432984e-07},
    {2, 0, 2, -4.8122251597e-06}, {3, 0, 2, 4.9263106998e-06},  {4, 0, 2, -1.7811974727e-06},
    {0, 1, 2, -1.1736386731e-06}, {1, 1, 2, -5.5699154557e-06}, {2, 1, 2, 5.4620748834e-06},
    {3, 1, 2, -1.3544185627e-06}, {0, 2, 2, 2.1305028740e-06},  {1, 2, 2, 3.9137387080e-07},
    {2, 2, 2, -6.5731104067e-07}, {0, 3, 2, -4.6132540037e-07}, {1, 3, 2, 7.7618888092e-09},
    {0, 4, 2, -6.3352916514e-08}, {0, 0, 3, -3.8088938393e-07}, {1, 0, 3, 3.6310188515e-07},
    {2, 0, 3, 1.6746303780e-08},  {0, 1, 3, -3.6527006553e-07}, {1, 1, 3, -2.7295696237e-07},
    {0, 2, 3, 2.8695905159e-07},  {0, 0, 4, 8.8302421514e-08},  {1, 0, 4, -1.1147125423e-07},
    {0, 1, 4, 3.1454099902e-07},  {0, 0, 5, 4.2369007180e-09},
};
// With the reference profile folded in (its terms add to V001..V005 and make
// a V006), these are the 75 terms.
static_assert(sizeof kVolume / sizeof kVolume[0] == 74, "the terms of delta");

// The coefficients c_k of delta = sum_k c_k zeta^k at given s and tau.
void volumeInPressure(double s, double tau, double (&c)[6]) {
    double sPowers[7] = {1}, tauPowers[7] = {1};
    for (int n = 1; n < 7; ++n) {
        sPowers[n] = sPowers[n - 1] * s;
        tauPowers[n] = tauPowers[n - 1] * tau;
    }
    for (double& value : c)
        value = 0.0;
    for (const VolumeTerm& term : kVolume)
        c[term.k] += term.v * sPowers[term.i] * tauPowers[term.j];
}

double reducedSalinity(double absoluteSalinity) {
    return std::sqrt((absoluteSalinity + kDeltaS) / kSAu);
}

// Dynamic enthalpy of the standard ocean (SA = SSO, CT = 0) at p, J/kg:
// the integral of its specific volume from 0 to p (TEOS-10 Manual eq.
// 3.32.3 needs it), exact for the polynomial.
double enthalpyOfStandardOcean(double pressure) {
    struct Standard {
        double c[6];
        Standard() { volumeInPressure(reducedSalinity(kSso), 0.0, c); }
    };
    static const Standard standard; // the same for every pressure
    const double(&c)[6] = standard.c;
    const double zeta = pressure / kPressureUnit;
    // v(zeta) = sum_k (c_k + V0,k-1) zeta^k; its integral in dbar is
    // 1e4 dbar * sum_k (...) zeta^(k+1) / (k+1).
    double integral = 0.0;
    for (int k = 6; k >= 0; --k) {
        const double ck = (k < 6 ? c[k] : 0.0) + (k >= 1 ? kProfile[k - 1] : 0.0);
        integral = integral * zeta + ck / (k + 1);
    }
    integral *= zeta * kPressureUnit;
    return integral * kDbarToPa;
}

// Runs `f(std::integral_constant<std::size_t, n>)` for n = 0..N-1, unrolled
// at compile time, so that a table of terms is summed with its exponents and
// coefficients as constants in the code rather than loaded and indexed.
template <std::size_t N, class F> inline void forEachTerm(F&& f) {
    [&]<std::size_t... n>(std::index_sequence<n...>) {
        (f(std::integral_constant<std::size_t, n>{}), ...);
    }
    (std::make_index_sequence<N>{});
}

// The Gibbs function at fixed SA and p is a polynomial of degree 7 in
// y = t/40: g = sum_j c_j y^j. Its coefficients are summed once, so that
// Newton's method on temperature costs a few multiplications per step.
struct TemperaturePolynomial {
    double c[8] = {};
};

// The coefficients g_jk of y^j z^k at SA: the pure-water part (Feistel 2003)
// plus the saline part with its powers of x (Feistel 2008, eq. 4), that is
// the Gibbs function as a polynomial in y and z at fixed SA.
void coefficientsAt(double absoluteSalinity, double (&c)[8][7]) {
    std::memcpy(c, kWater, sizeof c);
    if (absoluteSalinity > 0.0) {
        const double x2 = absoluteSalinity / kSu;
        const double x = std::sqrt(x2);
        // xPowers[1] holds the x^2 ln x of the i = 1 terms.
        double xPowers[8];
        xPowers[0] = 1.0;
        xPowers[1] = x2 * elementary::log(x);
        xPowers[2] = x2;
        for (int m = 3; m < 8; ++m)
            xPowers[m] = xPowers[m - 1] * x;
        forEachTerm<std::size(kSaline)>([&](auto n) {
            constexpr SalineTerm term = kSaline[decltype(n)::value];
            c[term.j][term.k] += term.g * xPowers[term.i];
        });
    } else if (std::isnan(absoluteSalinity)) {
        for (auto& row : c)
            for (double& value : row)
                value = absoluteSalinity;
    }
}

// The coefficients at (SA, p) and at (SA, 0), from one sum of the terms.
void gibbsInTemperature(double absoluteSalinity, double pressure, TemperaturePolynomial& inSitu,
                        TemperaturePolynomial& atSurface) {
    double c[8][7];
    coefficientsAt(absoluteSalinity, c);
    const double z = pressure / kPressureUnit;
    for (int j = 0; j < 8; ++j) {
        double sum = c[j][6];
        for (int k = 5; k >= 0; --k)
            sum = sum * z + c[j][k];
        inSitu.c[j] = sum;
        atSurface.c[j] = c[j][0];
    }
}

TemperaturePolynomial gibbsInTemperature(double absoluteSalinity, double pressure) {
    TemperaturePolynomial inSitu, atSurface;
    gibbsInTemperature(absoluteSalinity, pressure, inSitu, atSurface);
    return inSitu;
}

// 40^-j, for the polynomials in t itself rather than in y = t / 40.
constexpr auto kInverseUnitPowers = [] {
    std::array<double, 8> powers{};
    double power = 1.0;
    for (double& p : powers) {
        p = 1.0 / power;
        power *= kTemperatureUnit;
    }
    return powers;
}();

// The polynomial and its first three derivatives with the scaling of y
// folded into their coefficients, so that each evaluation at a temperature
// is a Horner sum in t with no division: d[n][j] is the coefficient of t^j
// in d^n g / dt^n.
struct TemperatureDerivatives {
    double d[4][8] = {};
};

TemperatureDerivatives derivativesInT(const TemperaturePolynomial& poly) {
    TemperatureDerivatives result;
    for (int j = 0; j < 8; ++j) {
        const double a = poly.c[j] * kInverseUnitPowers[static_cast<std::size_t>(j)];
        double factor = 1.0;
        for (int n = 0; n <= 3 && n <= j; ++n) {
            result.d[n][j - n] = factor * a;
            factor *= j - n;
        }
    }
    return result;
}

template <int n> double evaluateInT(const TemperatureDerivatives& poly, double t) {
    double sum = poly.d[n][7 - n];
    for (int j = 6 - n; j >= 0; --j)
        sum = sum * t + poly.d[n][j];
    return sum;
}

// Halley's method on s(SA, theta, 0) = s(SA, t, p), s = -g_T, with the
// residual f = g_T(SA, theta, 0) - g_T(SA, t, p) and its derivatives
// g_TT and g_TTT at (SA, theta, 0): step = f f' / (f'^2 - f f'' / 2).
double solvePotentialTemperature(const TemperatureDerivatives& atSurface,
                                 const TemperatureDerivatives& inSitu, double temperature) {
    const double target = evaluateInT<1>(inSitu, temperature);
    double theta = temperature;
    for (int iteration = 0; iteration < 20; ++iteration) {
        const double residual = evaluateInT<1>(atSurface, theta) - target;
        const double slope = evaluateInT<2>(atSurface, theta);
        const double curvature = evaluateInT<3>(atSurface, theta);
        const double step = residual * slope / (slope * slope - 0.5 * residual * curvature);
        theta -= step;
        // Halley's error after a step of d is about d^3 (g_TTT^2 / (4 g_TT^2)
        // - g_TTTT / (6 g_TT)), whose factor is below 1e-3 1/K^2 in the
        // ocean's range: below 1e-15 K once d is below 1e-4 K.
        if (!(std::fabs(step) > 1e-4)) break;
    }
    return theta;
}

// Potential enthalpy h = g - T g_T at (SA, theta, 0), over cp0.
double conservativeFromPotential(const TemperatureDerivatives& atSurface, double theta) {
    const double enthalpy = evaluateInT<0>(atSurface, theta) -
                            (kCelsiusZero + theta) * evaluateInT<1>(atSurface, theta);
    return enthalpy / kCp0;
}

// The terms of the 75-term polynomial at 0 dbar (k = 0) as a table of
// V_ij0 of s^i tau^j, for a Horner sum in s and tau.
constexpr auto kVolumeAtSurface = [] {
    std::array<std::array<double, 7>, 7> v{};
    for (const VolumeTerm& term : kVolume)
        if (term.k == 0)
            v[static_cast<std::size_t>(term.j)][static_cast<std::size_t>(term.i)] += term.v;
    return v;
}();

// A property that overflows (from inputs far outside the ranges the
// functions are fitted for) is missing: NaN, never an infinity.
double finiteOrMissing(double value) {
    return std::isinf(value) ? std::numeric_limits<double>::quiet_NaN() : value;
}

} // namespace

double referenceSalinity(double practicalSalinity) {
    return finiteOrMissing(practicalSalinity * kUps);
}

double gibbs(int temperatureOrder, double absoluteSalinity, double temperature, double pressure) {
    const TemperatureDerivatives poly =
        derivativesInT(gibbsInTemperature(absoluteSalinity, pressure));
    const double value = temperatureOrder == 0   ? evaluateInT<0>(poly, temperature)
                         : temperatureOrder == 1 ? evaluateInT<1>(poly, temperature)
                                                 : evaluateInT<2>(poly, temperature);
    return finiteOrMissing(value);
}

Temperatures temperatures(double absoluteSalinity, double temperature, double pressure) {
    TemperaturePolynomial inSitu, atSurface;
    gibbsInTemperature(absoluteSalinity, pressure, inSitu, atSurface);
    const TemperatureDerivatives surface = derivativesInT(atSurface);
    const double theta =
        finiteOrMissing(solvePotentialTemperature(surface, derivativesInT(inSitu), temperature));
    return {theta, finiteOrMissing(conservativeFromPotential(surface, theta))};
}

double potentialTemperature(double absoluteSalinity, double temperature, double pressure) {
    return temperatures(absoluteSalinity, temperature, pressure).potential;
}

double conservativeTemperature(double absoluteSalinity, double temperature, double pressure) {
    return temperatures(absoluteSalinity, temperature, pressure).conservative;
}

double specificVolume(double absoluteSalinity, double conservativeTemperature, double pressure) {
    double c[6];
    volumeInPressure(reducedSalinity(absoluteSalinity), conservativeTemperature / 40.0, c);
    const double zeta = pressure / kPressureUnit;
    double delta = 0.0, reference = 0.0;
    for (int k = 5; k >= 0; --k) {
        delta = delta * zeta + c[k];
        reference = reference * zeta + kProfile[k];
    }
    return finiteOrMissing(reference * zeta + delta);
}

double sigma0(double absoluteSalinity, double conservativeTemperature) {
    // At 0 dbar only the terms without zeta remain (v0(0) = 0).
    const double s = reducedSalinity(absoluteSalinity);
    const double tau = conservativeTemperature / 40.0;
    double volume = 0.0;
    for (std::size_t j = 7; j-- > 0;) {
        const auto& row = kVolumeAtSurface[j];
        double inS = row[6];
        for (std::size_t i = 6; i-- > 0;)
            inS = inS * s + row[i];
        volume = volume * tau + inS;
    }
    return finiteOrMissing(1.0 / volume - 1000.0);
}

double surfaceGravity(double latitude) {
    // Moritz 2000, as in the TEOS-10 Manual eq. D.3.
    constexpr double kPi = 3.14159265358979323846;
    const double sine = elementary::sin(latitude * kPi / 180.0);
    const double x = sine * sine;
    return 9.780327 * (1.0 + (5.2792e-3 + 2.32e-5 * x) * x);
}

double heightFromPressureAtGravity(double pressure, double gravity) {
    // The vertical gradient of gravity (TEOS-10 Manual eq. 3.32.3).
    constexpr double kGamma = 2.26e-7;
    // gs (z - gamma z^2 / 2) + h(SSO, 0, p) = 0, for the root near the surface.
    const double a = -0.5 * kGamma * gravity;
    const double b = gravity;
    const double c = enthalpyOfStandardOcean(pressure);
    return finiteOrMissing(-2.0 * c / (b + std::sqrt(b * b - 4.0 * a * c)));
}

double heightFromPressure(double pressure, double latitude) {
    return heightFromPressureAtGravity(pressure, surfaceGravity(latitude));
}

} // namespace xelo::teos10
