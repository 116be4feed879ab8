/*
 * Computes practical salinity with the PSS-78 polynomials. The conductivity ratio to standard sea
 * water is divided by the pressure correction rp and the temperature term rt35. The square root of
 * what remains feeds the salinity polynomial and its temperature correction.
 */
#include "tdr/salinity.h"

#include <cmath>

namespace morvane::tdr {

double PracticalSalinity(double pressure, double conductivity, double temperature) {
  // Conductivity of standard sea water (S = 35, 15 degC IPTS-68, 0 dbar), mS/cm.
  constexpr double kStandardConductivity = 42.914;
  constexpr double a0 = 0.0080, a1 = -0.1692, a2 = 25.3851, a3 = 14.0941, a4 = -7.0261, a5 = 2.7081;
  constexpr double b0 = 0.0005, b1 = -0.0056, b2 = -0.0066, b3 = -0.0375, b4 = 0.0636, b5 = -0.0144;
  constexpr double c0 = 0.6766097, c1 = 2.00564e-2, c2 = 1.104259e-4, c3 = -6.9698e-7,
                   c4 = 1.0031e-9;
  constexpr double d1 = 3.426e-2, d2 = 4.464e-4, d3 = 4.215e-1, d4 = -3.107e-3;
  constexpr double e1 = 2.070e-5, e2 = -6.370e-10, e3 = 3.989e-15;
  constexpr double k = 0.0162;

  const double t = temperature * 1.00024;  // ITS-90 to IPTS-68
  const double p = pressure < 0 ? 0 : pressure;
  const double r = conductivity / kStandardConductivity;

  const double rt35 = c0 + (c1 + (c2 + (c3 + c4 * t) * t) * t) * t;
  const double rp = 1 + p * (e1 + (e2 + e3 * p) * p) / (1 + (d1 + d2 * t) * t + (d3 + d4 * t) * r);
  const double correction = rp * rt35;
  if (correction <= 0) return 0;
  const double rt = r / correction;
  if (rt <= 0) return 0;

  const double x = std::sqrt(rt);
  const double dt = t - 15;
  const double salinity = a0 + (a1 + (a2 + (a3 + (a4 + a5 * x) * x) * x) * x) * x;
  const double delta =
      dt / (1 + k * dt) * (b0 + (b1 + (b2 + (b3 + (b4 + b5 * x) * x) * x) * x) * x);
  // Take 15 degC IPTS-68 (14.9964 ITS-90), 0 dbar and 42.914 mS/cm: r, rt35 and rp all come out at
  // 1, x is 1 and dt is 0, so the result is the sum of the a coefficients, 35.0000.
  return salinity + delta;
}

}  // namespace morvane::tdr
