#pragma once
// Downhill simplex (Nelder-Mead) minimiser with fixed rules: reflection,
// expansion, contraction towards the best vertex, shrink, and one restart
// around the best point found. Only the free parameters move.

#include <functional>

namespace morvane {

enum SimplexStatus : int {
  kSimplexConverged = 0,
  // 1 to 7: a working array could not be allocated (index list, values,
  // centroid, reflected point, expanded point, contracted point, simplex).
  kSimplexNoIndexList = 1,
  kSimplexNoValues = 2,
  kSimplexNoCentroid = 3,
  kSimplexNoReflected = 4,
  kSimplexNoExpanded = 5,
  kSimplexNoContracted = 6,
  kSimplexNoSimplex = 7,
  kSimplexEvaluationLimit = 8,
  // The restart pass converged somewhere other than where it started.
  kSimplexRestartMoved = 9,
};

using SimplexObjective = std::function<double(const double* parameters)>;

// The lowest, highest and second highest of `count` values (count >= 2), and
// the relative spread (highest - lowest) / (|lowest| + 1). Ties: of the first
// two the first is the lower when they are equal; a later value replaces the
// lowest only when strictly below it, the highest only when strictly above it.
struct SimplexExtremes {
  int lowest;
  int highest;
  int second_highest;
  double spread;
};
SimplexExtremes FindSimplexExtremes(const double* values, int count);

// Minimises `objective` over the `n` parameters in `p`, starting there with
// the given step per parameter; parameters whose `free_to_vary` is false keep
// their values. `max_evaluations` is the budget on the way in and the number
// of evaluations used on the way out (one loop step may go past the budget).
// On success `p` holds the best point and `minimum` its value; when a working
// array cannot be allocated both are left as they were.
SimplexStatus MinimiseSimplex(double* minimum, double* p, const double* step,
                              const bool* free_to_vary, int n, double tolerance,
                              int* max_evaluations, const SimplexObjective& objective);

}  // namespace morvane
