/*
 * Tests the downhill simplex minimiser and the accelerometer calibration built on it.
 * FindSimplexExtremes ranks the vertex values and gives the spread that decides convergence;
 * MinimiseSimplex walks one-parameter tables to pin each step rule, and runs bowl and valley
 * functions to check fixed parameters, the evaluation budget and the status it returns.
 * FitAccelerometer fits a zero and a scale per axis to six face readings, starting from 4096 and
 * 256 with a budget of 500 evaluations, and AccelerometerResultText formats the result.
 */
#include "monitor/simplex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "monitor/accelerometer_calibration.h"

namespace morvane {
namespace {

TEST(SimplexExtremes, TiesKeepTheEarlierChoice) {
  struct Case {
    std::vector<double> values;
    int lowest, highest, second;
    double spread;
  } cases[] = {
      {{1, 1}, 0, 1, 0, 0},    {{2, 1}, 1, 0, 1, 0.5},     {{1, 1, 1}, 0, 1, 0, 0},
      {{0, 5, 5}, 0, 1, 2, 5}, {{3, 1, 0, 3}, 2, 0, 3, 3}, {{-3, 1, 4, 2}, 0, 2, 3, 7.0 / 4.0},
  };
  for (const Case& c : cases) {
    const SimplexExtremes e =
        FindSimplexExtremes(c.values.data(), static_cast<int>(c.values.size()));
    EXPECT_EQ(e.lowest, c.lowest);
    EXPECT_EQ(e.highest, c.highest);
    EXPECT_EQ(e.second_highest, c.second);
    EXPECT_DOUBLE_EQ(e.spread, c.spread);
  }
}

// A one-parameter objective given as a table of points, recording where it
// was evaluated; points off the table are poor.
struct TableObjective {
  // Keys are compared exactly, so only vertices that land exactly on a table point score below the
  // 100 given elsewhere.
  std::map<double, double> values;
  std::vector<double> visited;
  double operator()(const double* p) {
    visited.push_back(p[0]);
    auto it = values.find(p[0]);
    return it == values.end() ? 100.0 : it->second;
  }
};

// Minimises from 0 with a step of 1 and returns the evaluated points in order; the budget cuts the
// walk after that many points.
std::vector<double> Visit(std::map<double, double> values, int budget) {
  TableObjective f{std::move(values), {}};
  double p = 0, minimum = 0;
  const double step = 1;
  const bool free = true;
  MinimiseSimplex(&minimum, &p, &step, &free, 1, 1e-9, &budget,
                  [&f](const double* x) { return f(x); });
  return f.visited;
}

TEST(Simplex, StepRules) {
  // Start at 0 with a step of 1: vertices 0 and 1, centroid 0, reflection at -1.
  struct Case {
    const char* rule;
    std::map<double, double> values;
    int budget;
    std::vector<double> visited;
  } cases[] = {
      {"a reflection as good as the best is expanded",
       {{0, 1}, {1, 2}, {-1, 1}},
       4,
       {0, 1, -1, -2}},
      // e replaced the worst: the next reflection is about -2, not -1.
      {"an expansion as good as the reflection is kept",
       {{0, 1}, {1, 2}, {-1, 0.5}, {-2, 0.5}},
       5,
       {0, 1, -1, -2, -4}},
      {"a reflection between second and worst replaces the worst before contracting",
       {{0, 1}, {1, 3}, {-1, 2}},
       4,
       {0, 1, -1, -0.5}},
      {"a contraction above the worst shrinks towards the best",
       {{0, 1}, {1, 2}, {-1, 3}, {0.5, 5}},
       5,
       {0, 1, -1, 0.5, 0.5}},
  };
  for (const Case& c : cases) {
    std::vector<double> visited = Visit(c.values, c.budget);
    // The walk may go on after the listed points; only the first ones are compared.
    ASSERT_GE(visited.size(), c.visited.size()) << c.rule;
    visited.resize(c.visited.size());
    EXPECT_EQ(visited, c.visited) << c.rule;
  }
}

TEST(Simplex, AllParametersFixedTakesOneEvaluation) {
  double p[2] = {3, 4};
  const double steps[2] = {1, 1};
  const bool free[2] = {false, false};
  int evaluations = 500;
  double minimum = -1;
  const auto status = MinimiseSimplex(&minimum, p, steps, free, 2, 1e-4, &evaluations,
                                      [](const double* x) { return x[0] * x[1]; });
  // With nothing free the start is evaluated once, 3 * 4 = 12, and the point is left as it was.
  EXPECT_EQ(status, kSimplexConverged);
  EXPECT_EQ(evaluations, 1);
  EXPECT_EQ(minimum, 12);
  EXPECT_EQ(p[0], 3);
}

TEST(Simplex, NoBudgetDoesNothing) {
  double p = 3, minimum = -1;
  const double step = 1;
  const bool free = true;
  int evaluations = 0, calls = 0;
  // A budget of 0 calls nothing and leaves the point and the minimum untouched.
  MinimiseSimplex(&minimum, &p, &step, &free, 1, 1e-4, &evaluations,
                  [&calls](const double*) { return ++calls; });
  EXPECT_EQ(evaluations, 0);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(p, 3);
  EXPECT_EQ(minimum, -1);
}

TEST(Simplex, FindsABowlsFloorAndLeavesFixedParametersAlone) {
  double p[3] = {0, 7, 0};
  const double steps[3] = {1, 1, 1};
  const bool free[3] = {true, false, true};
  int evaluations = 1000, calls = 0;
  double minimum = 0;
  const auto status =
      MinimiseSimplex(&minimum, p, steps, free, 3, 1e-12, &evaluations, [&calls](const double* x) {
        ++calls;
        // x[1] is held at 7, so the floor is the constant 7 at x[0] = 2 and x[2] = -1.
        return (x[0] - 2) * (x[0] - 2) + (x[2] + 1) * (x[2] + 1) + x[1];
      });
  // Either status is accepted; the evaluation count returned must equal the calls made.
  EXPECT_TRUE(status == kSimplexConverged || status == kSimplexRestartMoved) << status;
  EXPECT_EQ(evaluations, calls);
  EXPECT_NEAR(p[0], 2, 1e-4);
  EXPECT_NEAR(p[2], -1, 1e-4);
  EXPECT_EQ(p[1], 7);
  EXPECT_NEAR(minimum, 7, 1e-8);
}

TEST(Simplex, StopsAtTheBudgetWithoutConverging) {
  double p[2] = {0, 0};
  const double steps[2] = {1, 1};
  const bool free[2] = {true, true};
  int evaluations = 20;
  double minimum = 0;
  const auto status =
      MinimiseSimplex(&minimum, p, steps, free, 2, 1e-15, &evaluations, [](const double* x) {
        // The Rosenbrock valley with a tolerance of 1e-15 cannot converge within 20 evaluations.
        return 100 * (x[1] - x[0] * x[0]) * (x[1] - x[0] * x[0]) + (1 - x[0]) * (1 - x[0]);
      });
  EXPECT_EQ(status, kSimplexEvaluationLimit);
  EXPECT_GE(evaluations, 20);
  // The step begun at 19 may add a reflection, a contraction and a two-vertex shrink.
  EXPECT_LE(evaluations, 23);
}

AccelerometerReadings IdealReadings() {
  AccelerometerReadings r;
  const int faces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (int i = 0; i < 6; ++i) {
    // Each face puts one axis 256 counts above or below 4096 and leaves the others at 4096.
    r.x[i] = static_cast<std::uint16_t>(4096 + 256 * faces[i][0]);
    r.y[i] = static_cast<std::uint16_t>(4096 + 256 * faces[i][1]);
    r.z[i] = static_cast<std::uint16_t>(4096 + 256 * faces[i][2]);
  }
  return r;
}

TEST(AccelerometerFit, IdealReadingsGiveZeros4096AndScales256) {
  const AccelerometerFit fit = FitAccelerometer(IdealReadings());
  // The start already matches, so the sum of squares begins at zero.
  EXPECT_NEAR(fit.ss_before, 0, 1e-12);
  EXPECT_LT(fit.ss_after, 1e-6);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(fit.p[i], 4096, 0.5) << i;
  for (int i = 3; i < 6; ++i) EXPECT_NEAR(fit.p[i], 256, 0.5) << i;
  // Six parameters need seven starting vertices, so more than seven evaluations means at least one
  // step was taken.
  EXPECT_GT(fit.evaluations, 7);
}

TEST(AccelerometerFit, RecoversAnOffsetAndScaledSensor) {
  AccelerometerReadings r;
  // The faces come in a different order from IdealReadings.
  const int faces[6][3] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  const double zero[3] = {4100, 4090, 4093}, scale[3] = {258, 255, 257};
  for (int i = 0; i < 6; ++i) {
    r.x[i] = static_cast<std::uint16_t>(zero[0] + scale[0] * faces[i][0]);
    r.y[i] = static_cast<std::uint16_t>(zero[1] + scale[1] * faces[i][1]);
    r.z[i] = static_cast<std::uint16_t>(zero[2] + scale[2] * faces[i][2]);
  }
  const AccelerometerFit fit = FitAccelerometer(r);
  EXPECT_GT(fit.ss_before, fit.ss_after);
  // The fit stops once the sum's spread is below 0.0001, which leaves the
  // scales within about a count of the truth.
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(fit.p[i], zero[i], 1.0) << i;
    EXPECT_NEAR(fit.p[i + 3], scale[i], 1.0) << i;
  }
  EXPECT_LE(fit.evaluations, 500 + 6);
}

TEST(AccelerometerFit, FarFromTheStartTheBudgetRunsOut) {
  // A sensor at 2048 counts per g is beyond what 500 evaluations reach from
  // 4096 and 256; the figures come from a separate transcription of the rules.
  AccelerometerReadings r;
  const int faces[6][3] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  const int zero[3] = {2051, 2043, 2048}, scale[3] = {1019, 1027, 1024};
  for (int i = 0; i < 6; ++i) {
    r.x[i] = static_cast<std::uint16_t>(zero[0] + scale[0] * faces[i][0]);
    r.y[i] = static_cast<std::uint16_t>(zero[1] + scale[1] * faces[i][1]);
    r.z[i] = static_cast<std::uint16_t>(zero[2] + scale[2] * faces[i][2]);
  }
  const AccelerometerFit fit = FitAccelerometer(r);
  EXPECT_EQ(fit.status, kSimplexEvaluationLimit);
  // The figures pin the exact path; 501 evaluations means the last step ran past the budget of
  // 500.
  EXPECT_EQ(fit.evaluations, 501);
  EXPECT_NEAR(fit.ss_after, 0.440445812, 1e-8);
  EXPECT_NEAR(fit.p[0], 1717.023, 1e-3);
  EXPECT_NEAR(fit.p[5], 1530.449, 1e-3);
}

TEST(AccelerometerFit, ResultText) {
  // Fields in order: the six zeros and scales, the sum of squares before and after, the evaluation
  // count and the status.
  AccelerometerFit fit{
      {4096, 4095.5, 4097.25, 256, 255.04, 257}, 0.5, 1.25e-7, 321, kSimplexConverged};
  // Zero and scale print with one decimal, so 4097.25 shows as 4097.2 and 255.04 as 255.0.
  EXPECT_EQ(AccelerometerResultText(IdealReadings(), fit),
            "XYZ input\n4352 4096 4096\n3840 4096 4096\n4096 4352 4096\n4096 3840 4096\n"
            "4096 4096 4352\n4096 4096 3840\nSS=0.5 -> 1.25e-07\n321 evals\n"
            "Zero XYZ 4096.0 4095.5 4097.2\nScale XYZ 256.0 255.0 257.0");
}

}  // namespace
}  // namespace morvane
