/*
 * Fits calibration curves by least squares. LeastSquaresFit builds a polynomial design matrix,
 * forms the normal equations and solves them through an explicit inverse from InvertMatrix.
 * FitLinear3 uses it for the line from three raw readings to the reference resistances, and
 * FitSteinhartHart for the inverse temperatures at 0, 10 and 25 °C against log resistance.
 * SteinhartHartCelsius evaluates that curve.
 */
#include "config/thermistor_fit.h"

#include <cmath>
#include <utility>

namespace morvane {
namespace {

using Matrix = double[kMaxFitSize][kMaxFitSize];

// Rows whose largest magnitude, and pivots whose magnitude, do not exceed this count as singular;
// NaN fails the same tests.
constexpr double kSingular = 1e-07;

// Inverts the m×m matrix a into inverse by LU decomposition with row pivoting.
// The pivot and singularity tests follow the tag workshop's long-standing
// calculation, so that coefficients agree with those already in tags.
bool InvertMatrix(const Matrix a, int m, Matrix inverse) {
  Matrix w{};
  double scale[kMaxFitSize] = {};
  int perm[kMaxFitSize] = {};
  for (int i = 0; i < m; ++i) {
    scale[i] = 0.0;
    for (int j = 0; j < m; ++j) {
      w[i][j] = a[i][j];
      scale[i] = std::fmax(scale[i], std::fabs(a[i][j]));
    }
    perm[i] = i;
    if (!(scale[i] > kSingular)) return false;
  }
  for (int k = 0; k < m - 1; ++k) {
    int best = k;
    // Candidates are compared by |w[r][k]| over the shared scale[k], so the row with the largest
    // magnitude in column k wins, and ties keep the earlier row.
    double best_ratio = std::fabs(w[k][k]) / scale[k];
    for (int r = k + 1; r < m; ++r) {
      double ratio = std::fabs(w[r][k]) / scale[k];
      if (ratio > best_ratio) {
        best_ratio = ratio;
        best = r;
      }
    }
    if (best != k) {
      for (int j = 0; j < m; ++j) std::swap(w[best][j], w[k][j]);
      // Scale and permutation move with the row, so perm[i] still names the original row now at
      // position i.
      std::swap(scale[best], scale[k]);
      std::swap(perm[best], perm[k]);
    }
    if (!(std::fabs(w[k][k]) > kSingular)) return false;
    for (int i = k + 1; i < m; ++i) {
      // Multipliers are kept in the lower triangle, so w holds L (unit diagonal) and U together.
      double f = w[i][k] / w[k][k];
      w[i][k] = f;
      for (int j = k + 1; j < m; ++j) w[i][j] -= f * w[k][j];
    }
  }
  // The loop checks pivots 0 to m-2; the last diagonal entry is checked here.
  if (!(std::fabs(w[m - 1][m - 1]) > kSingular)) return false;

  for (int col = 0; col < m; ++col) {
    double y[kMaxFitSize];
    for (int i = 0; i < m; ++i) {
      // Row i of the permuted identity column is 1 when it came from original row col; forward
      // then back substitution gives column col of the inverse.
      double sum = (perm[i] == col) ? 1.0 : 0.0;
      for (int j = 0; j < i; ++j) sum -= w[i][j] * y[j];
      y[i] = sum;
    }
    double x[kMaxFitSize];
    for (int i = m - 1; i >= 0; --i) {
      double sum = y[i];
      for (int j = i + 1; j < m; ++j) sum -= w[i][j] * x[j];
      x[i] = sum / w[i][i];
    }
    for (int i = 0; i < m; ++i) inverse[i][col] = x[i];
  }
  return true;
}

}  // namespace

bool LeastSquaresFit(const double* y, const double* x, int n, int m, bool cubic, double* c) {
  // With fewer points than terms the degree drops: 2 points with m 3 fit a line.
  if (m > n) m = n;
  // More than kMaxFitSize points would not fit the fixed matrices.
  if (n < 1 || n > kMaxFitSize || m < 1) return false;

  Matrix design{};  // n rows, m columns
  for (int i = 0; i < n; ++i) {
    design[i][0] = 1.0;
    for (int j = 1; j < m; ++j) {
      // Cubic mode puts x³ in the third column instead of x², giving the 1, ln R, (ln R)³ terms of
      // Steinhart–Hart; later columns go on from x³.
      if (cubic && j == 2)
        design[i][j] = x[i] * x[i] * x[i];
      else
        design[i][j] = design[i][j - 1] * x[i];
    }
  }
  Matrix normal{};  // Xᵀ·X, m×m
  for (int r = 0; r < m; ++r)
    for (int s = 0; s < m; ++s)
      for (int i = 0; i < n; ++i) normal[r][s] += design[i][r] * design[i][s];

  Matrix inverse{};
  if (!InvertMatrix(normal, m, inverse)) return false;

  // b is (XᵀX)⁻¹Xᵀ, so c = b·y is the least-squares coefficient vector, c[0] the constant term.
  Matrix b{};  // A⁻¹·Xᵀ, m×n
  for (int r = 0; r < m; ++r)
    for (int i = 0; i < n; ++i)
      for (int s = 0; s < m; ++s) b[r][i] += inverse[r][s] * design[i][s];
  for (int r = 0; r < m; ++r) {
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += b[r][i] * y[i];
    c[r] = sum;
  }
  return true;
}

std::optional<ResistanceLine> FitLinear3(double reading2740, double reading4220,
                                         double reading6180) {
  // A reading that is zero, negative or NaN gives no line.
  if (!(reading2740 > 0 && reading4220 > 0 && reading6180 > 0)) return std::nullopt;
  const double y[] = {2740.0, 4220.0, 6180.0};
  const double x[] = {reading2740, reading4220, reading6180};
  double c[2];
  // Three points and two terms give a true least-squares line: ohms ≈ c[0] + c[1]·reading.
  if (!LeastSquaresFit(y, x, 3, 2, false, c)) return std::nullopt;
  return ResistanceLine{c[0], c[1]};
}

std::optional<SteinhartHart> FitSteinhartHart(double ohms_at_0c, double ohms_at_10c,
                                              double ohms_at_25c) {
  if (!(ohms_at_0c > 0 && ohms_at_10c > 0 && ohms_at_25c > 0)) return std::nullopt;
  // The model is 1/T = h0 + h1·ln R + h3·(ln R)³, with T in kelvin; three points and three terms
  // make the fit exact when the system can be solved.
  const double y[] = {1.0 / 273.15, 1.0 / 283.15, 1.0 / 298.15};
  const double x[] = {std::log(ohms_at_0c), std::log(ohms_at_10c), std::log(ohms_at_25c)};
  double c[3];
  if (!LeastSquaresFit(y, x, 3, 3, true, c)) return std::nullopt;
  return SteinhartHart{c[0], c[1], c[2]};
}

double SteinhartHartCelsius(const SteinhartHart& curve, double ohms) {
  // ohms must be positive for the logarithm to be finite.
  double l = std::log(ohms);
  return 1.0 / (curve.h0 + curve.h1 * l + curve.h3 * l * l * l) - 273.15;
}

}  // namespace morvane
