#pragma once
// Calibration arithmetic for the thermistor channels: a small least-squares
// solver and the two fits built on it.

#include <optional>

namespace morvane {

// At most this many points and coefficients.
inline constexpr int kMaxFitSize = 3;

// Fits y against x with m coefficients: c0 + c1·x + c2·x² + …, or with `cubic`
// c0 + c1·x + c2·x³. m is lowered to n when there are fewer points. Solves the
// normal equations by explicit LU inversion; false (and c untouched) when the
// system is singular or the sizes are out of range.
bool LeastSquaresFit(const double* y, const double* x, int n, int m, bool cubic, double* c);

// Measured-to-true resistance line through the readings of the 2740, 4220 and
// 6180 ohm references: true = offset + slope × reading.
struct ResistanceLine {
  double offset;
  double slope;
};
std::optional<ResistanceLine> FitLinear3(double reading2740, double reading4220,
                                         double reading6180);

// 1/T = h0 + h1·ln R + h3·(ln R)³, T in kelvin.
struct SteinhartHart {
  double h0;
  double h1;
  double h3;
};
std::optional<SteinhartHart> FitSteinhartHart(double ohms_at_0c, double ohms_at_10c,
                                              double ohms_at_25c);

// Temperature in °C of a resistance on the curve.
double SteinhartHartCelsius(const SteinhartHart& curve, double ohms);

}  // namespace morvane
