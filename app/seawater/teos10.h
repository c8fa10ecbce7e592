// Seawater properties of the Thermodynamic Equation of Seawater 2010
// (TEOS-10), from the published algorithms:
//
// - IOC, SCOR and IAPWS, 2010: The international thermodynamic equation of
//   seawater - 2010. Intergovernmental Oceanographic Commission, Manuals and
//   Guides No. 56 (the "TEOS-10 Manual").
// - Feistel, R., 2003: A new extended Gibbs thermodynamic potential of
//   seawater. Progress in Oceanography 58, 43-114 (pure-water part, as
//   released by IAPWS in 2009).
// - Feistel, R., 2008: A Gibbs function for seawater thermodynamics for -6 to
//   80 degC and salinity up to 120 g/kg. Deep-Sea Research I 55, 1639-1671
//   (saline part, as released by IAPWS in 2008).
// - Roquet, F., Madec, G., McDougall, T. J. and Barker, P. M., 2015:
//   Accurate polynomial expressions for the density and specific volume of
//   seawater using the TEOS-10 standard. Ocean Modelling 90, 29-43 (the
//   75-term polynomial of specific volume).
// - Millero, F. J., Feistel, R., Wright, D. G. and McDougall, T. J., 2008:
//   The composition of Standard Seawater and the definition of the
//   Reference-Composition Salinity Scale. Deep-Sea Research I 55, 50-72.
//
// Pressures are sea pressures in dbar (absolute pressure minus 10.1325
// dbar), temperatures ITS-90 in degC, practical salinity on PSS-78. No
// absolute-salinity anomaly atlas is used: salinities are Reference
// Salinity, which equals Absolute Salinity where the anomaly is zero.
// Every function is pure and answers NaN for NaN input, and NaN where the
// result would overflow (inputs far outside the ranges of the fits).
#pragma once

namespace xelo::teos10 {

// Reference Salinity SR (g/kg) from practical salinity: SR = uPS * SP with
// uPS = 35.16504/35 g/kg (Millero et al. 2008, eq. 7; TEOS-10 Manual eq. 2.4.1).
double referenceSalinity(double practicalSalinity);

// The Gibbs function of seawater g(SA, t, p) in J/kg and its first two
// temperature derivatives (TEOS-10 Manual eq. 2.6.1 with Appendix H):
// the pure-water part of Feistel (2003) plus the saline part of Feistel
// (2008), eq. 4 there. `temperatureOrder` is 0, 1 or 2.
double gibbs(int temperatureOrder, double absoluteSalinity, double temperature, double pressure);

// Potential temperature referenced to 0 dbar (degC): the temperature at
// 0 dbar with the entropy of the sample, s(SA, theta, 0) = s(SA, t, p)
// (TEOS-10 Manual eq. 3.1.3), solved by Newton's method on s = -g_T.
double potentialTemperature(double absoluteSalinity, double temperature, double pressure);

// Conservative Temperature (degC): potential enthalpy over cp0 =
// 3991.86795711963 J/(kg K) (TEOS-10 Manual eqs. 3.3.1 and 3.3.3), the
// potential enthalpy being h = g - T g_T at (SA, theta, 0).
double conservativeTemperature(double absoluteSalinity, double temperature, double pressure);

// Both temperatures at once, for one solution of the entropy equation.
struct Temperatures {
    double potential;    // referenced to 0 dbar
    double conservative; // Conservative Temperature
};
Temperatures temperatures(double absoluteSalinity, double temperature, double pressure);

// Specific volume (m3/kg) of the 75-term polynomial in SA, CT and p
// (Roquet et al. 2015, eq. 9 with the coefficients of their appendix).
double specificVolume(double absoluteSalinity, double conservativeTemperature, double pressure);

// Potential density anomaly referenced to 0 dbar (kg/m3): 1/v(SA, CT, 0) -
// 1000 kg/m3 (TEOS-10 Manual eq. 3.6.1 with the 75-term specific volume).
double sigma0(double absoluteSalinity, double conservativeTemperature);

// Height z (m, negative below the sea surface) from pressure and latitude
// (TEOS-10 Manual eq. 3.32.3 with the gravity of Moritz (2000) and its
// vertical gradient gamma = 2.26e-7 1/m, dynamic height anomaly zero): the
// root of g(lat) (z + gamma z^2 / 2 ... ) balanced against the enthalpy of
// the standard ocean (SSO, CT = 0) at p, integrated from the 75-term
// specific volume.
double heightFromPressure(double pressure, double latitude);

// The same in two steps, for many pressures at one latitude: the gravity at
// the sea surface (Moritz 2000, TEOS-10 Manual eq. D.3) in m/s2, then the
// height at a pressure under that gravity.
double surfaceGravity(double latitude);
double heightFromPressureAtGravity(double pressure, double surfaceGravity);

} // namespace xelo::teos10
