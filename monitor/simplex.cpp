/*
 * Nelder–Mead minimisation over a chosen subset of parameters. MinimiseSimplex builds m+1
 * full-length vertices around `p`, one step along each of the m free coordinates. It then
 * reflects, expands, contracts or shrinks until the spread falls below tolerance or the budget
 * runs out, restarts once around the best vertex, and copies that best vertex back to `p`.
 * FindSimplexExtremes is the shared ranking behind both the convergence test and the choice of
 * vertices.
 */
#include "monitor/simplex.h"

#include <cmath>
#include <new>
#include <vector>

namespace morvane {

SimplexExtremes FindSimplexExtremes(const double* v, int count) {
  SimplexExtremes e{};
  // With equal first values, index 0 becomes both lowest and second highest. With count 2,
  // second_highest always equals lowest.
  if (v[0] <= v[1]) {
    e.highest = 1;
    e.lowest = e.second_highest = 0;
  } else {
    e.highest = 0;
    e.lowest = e.second_highest = 1;
  }
  for (int i = 2; i < count; ++i) {
    // A value that replaces the highest pushes the old highest down to second. For example, [1, 2,
    // 0.5] gives lowest 2, highest 1 and second highest 0.
    if (v[i] < v[e.lowest]) {
      e.lowest = i;
    } else if (v[i] > v[e.highest]) {
      e.second_highest = e.highest;
      e.highest = i;
    } else if (v[i] > v[e.second_highest]) {
      e.second_highest = i;
    }
  }
  // Example: highest 3 and lowest -1 give 4/2 = 2. The +1 keeps the divisor at least 1 when the
  // lowest value is 0.
  e.spread = (v[e.highest] - v[e.lowest]) / (std::fabs(v[e.lowest]) + 1.0);
  return e;
}

namespace {

// The working state of one minimisation. Vertices are full parameter vectors;
// only the coordinates listed in `free` are ever changed.
class Simplex {
 public:
  Simplex(double* p, const double* step, int n, const SimplexObjective& objective)
      : p_(p), step_(step), n_(n), objective_(objective) {}

  // Allocates the working arrays in their status order.
  SimplexStatus Allocate(const bool* free_to_vary) {
    // `stage` follows the allocation in progress, so a bad_alloc reports the matching status;
    // these assignments must stay in enum order.
    int stage = kSimplexNoIndexList;
    try {
      for (int i = 0; i < n_; ++i)
        if (free_to_vary[i]) free_.push_back(i);
      m_ = static_cast<int>(free_.size());
      stage = kSimplexNoValues;
      values_.resize(static_cast<std::size_t>(m_) + 1);
      stage = kSimplexNoCentroid;
      // Working points start as full copies of `p`, so fixed coordinates keep `p`'s values in
      // every point evaluated; only free coordinates are overwritten later.
      centroid_.assign(p_, p_ + n_);
      stage = kSimplexNoReflected;
      reflected_.assign(p_, p_ + n_);
      stage = kSimplexNoExpanded;
      expanded_.assign(p_, p_ + n_);
      stage = kSimplexNoContracted;
      contracted_.assign(p_, p_ + n_);
      stage = kSimplexNoSimplex;
      vertices_.assign(static_cast<std::size_t>(m_) + 1, std::vector<double>(p_, p_ + n_));
    } catch (const std::bad_alloc&) {
      return static_cast<SimplexStatus>(stage);
    }
    return kSimplexConverged;
  }

  int FreeCount() const { return m_; }
  int evaluations() const { return evaluations_; }

  // Every objective call goes through here, and the budget is compared against this count.
  double Evaluate(const std::vector<double>& point) {
    ++evaluations_;
    return objective_(point.data());
  }

  // Vertices 1..m around vertex 0, one step along each free parameter.
  void BuildAroundVertexZero() {
    // Costs m evaluations; vertex k differs from vertex 0 only in free coordinate `free_[k-1]`.
    for (int k = 1; k <= m_; ++k) {
      vertices_[k] = vertices_[0];
      const int j = free_[k - 1];
      vertices_[k][j] += step_[j];
      values_[k] = Evaluate(vertices_[k]);
    }
  }

  void Start() {
    values_[0] = Evaluate(vertices_[0]);
    BuildAroundVertexZero();
  }

  void RestartAroundBest() {
    // The best vertex moves to slot 0 before rebuilding. Because of the tie rules, Best() stays 0
    // afterwards unless some vertex becomes strictly lower.
    const int best = FindSimplexExtremes(values_.data(), m_ + 1).lowest;
    vertices_[0] = vertices_[best];
    values_[0] = values_[best];
    BuildAroundVertexZero();
  }

  // Runs until converged (true) or out of evaluations (false).
  bool Run(double tolerance, int max_evaluations) {
    for (;;) {
      const SimplexExtremes e = FindSimplexExtremes(values_.data(), m_ + 1);
      // Convergence is tested before the budget, so a converged simplex returns true even when the
      // budget is used up. A single Step can add up to m+1 evaluations beyond the budget.
      if (e.spread < tolerance) return true;
      if (evaluations_ >= max_evaluations) return false;
      Step(e);
    }
  }

  int Best() const { return FindSimplexExtremes(values_.data(), m_ + 1).lowest; }
  const std::vector<double>& Vertex(int i) const { return vertices_[i]; }
  double Value(int i) const { return values_[i]; }

 private:
  void Step(const SimplexExtremes& e) {
    const int best = e.lowest, worst = e.highest;
    for (int j : free_) {
      double sum = 0;
      for (int i = 0; i <= m_; ++i)
        if (i != worst) sum += vertices_[i][j];
      // The centroid of the m vertices other than the worst.
      centroid_[j] = sum / m_;
    }
    for (int j : free_) reflected_[j] = 2 * centroid_[j] - vertices_[worst][j];
    const double f_reflected = Evaluate(reflected_);

    // The reflected point is at least as good as the best, so an expansion to twice the distance
    // from the centroid is tried and the better of the two is kept.
    if (f_reflected <= values_[best]) {
      for (int j : free_) expanded_[j] = 2 * reflected_[j] - centroid_[j];
      const double f_expanded = Evaluate(expanded_);
      if (f_expanded <= f_reflected)
        Replace(worst, expanded_, f_expanded);
      else
        Replace(worst, reflected_, f_reflected);
      return;
    }
    if (f_reflected <= values_[e.second_highest]) {
      Replace(worst, reflected_, f_reflected);
      return;
    }
    // If the reflection beats the worst vertex it replaces it first, so the contraction goes
    // halfway between that point and the best vertex, not towards the centroid.
    if (f_reflected <= values_[worst]) Replace(worst, reflected_, f_reflected);
    for (int j : free_) contracted_[j] = (vertices_[worst][j] + vertices_[best][j]) / 2;
    const double f_contracted = Evaluate(contracted_);
    // This compares against the value the worst slot now holds. When the contraction is worse,
    // every vertex except the best moves halfway towards it, at a cost of m evaluations.
    if (f_contracted > values_[worst]) {
      for (int i = 0; i <= m_; ++i) {
        if (i == best) continue;
        for (int j : free_) vertices_[i][j] = (vertices_[i][j] + vertices_[best][j]) / 2;
        values_[i] = Evaluate(vertices_[i]);
      }
    } else {
      Replace(worst, contracted_, f_contracted);
    }
  }

  void Replace(int vertex, const std::vector<double>& point, double value) {
    for (int j : free_) vertices_[vertex][j] = point[j];
    values_[vertex] = value;
  }

  double* p_;
  const double* step_;
  int n_;
  const SimplexObjective& objective_;
  int m_ = 0;
  int evaluations_ = 0;
  std::vector<int> free_;
  std::vector<double> values_, centroid_, reflected_, expanded_, contracted_;
  std::vector<std::vector<double>> vertices_;
};

}  // namespace

SimplexStatus MinimiseSimplex(double* minimum, double* p, const double* step,
                              const bool* free_to_vary, int n, double tolerance,
                              int* max_evaluations, const SimplexObjective& objective) {
  // A zero budget returns at once, leaving `p` and `minimum` untouched.
  if (*max_evaluations == 0) return kSimplexConverged;
  Simplex simplex(p, step, n, objective);
  if (const SimplexStatus status = simplex.Allocate(free_to_vary); status != kSimplexConverged)
    return status;
  // With no free parameter, one evaluation of `p` is the whole answer.
  if (simplex.FreeCount() == 0) {
    *minimum = objective(p);
    *max_evaluations = 1;
    return kSimplexConverged;
  }

  const int budget = *max_evaluations;
  simplex.Start();
  bool converged = simplex.Run(tolerance, budget);
  SimplexStatus status = converged ? kSimplexConverged : kSimplexEvaluationLimit;
  // The restart runs only when the first pass converged with budget left. Evaluations accumulate,
  // so both passes share one budget.
  if (converged && simplex.evaluations() < budget) {
    // Once more around the best point, which a collapsed simplex can miss.
    simplex.RestartAroundBest();
    converged = simplex.Run(tolerance, budget);
    status = !converged            ? kSimplexEvaluationLimit
             : simplex.Best() == 0 ? kSimplexConverged
                                   : kSimplexRestartMoved;
  }
  const int best = simplex.Best();
  // All n coordinates are copied; the fixed ones still hold the caller's values.
  for (int i = 0; i < n; ++i) p[i] = simplex.Vertex(best)[i];
  *minimum = simplex.Value(best);
  *max_evaluations = simplex.evaluations();
  return status;
}

}  // namespace morvane
