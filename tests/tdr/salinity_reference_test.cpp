// Practical salinity against the TEOS-10 Gibbs SeaWater toolbox (gsw.SP_from_C),
// computed at run time by the system Python, which carries the python3-gsw package.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tdr/salinity.h"

namespace morvane::tdr {
namespace {

constexpr char kPython[] = "/usr/bin/python3";

// Prints "C t p SP" over a grid, skipping fresh water (SP below 2, where
// gsw adds a correction that PSS-78 does not have).
constexpr char kScript[] = R"(
import gsw
for c in [5, 10, 17.5, 25, 30, 35, 42.914, 50, 58, 65]:
    for t in [-2, 0, 4, 10, 15, 20, 25, 30, 35]:
        for p in [0, 10, 100, 500, 1000, 2000, 5000, 10000]:
            sp = float(gsw.SP_from_C(c, t, p))
            if sp >= 2:
                print(repr(float(c)), repr(float(t)), repr(float(p)), repr(sp))
)";

struct Reference {
  double conductivity, temperature, pressure, salinity;
};

TEST(SalinityReference, AgreesWithGswOverAGrid) {
  const std::string command = std::string(kPython) + " -c '" + kScript + "' 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<Reference> grid;
  std::string output;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    Reference r{};
    if (std::sscanf(line, "%lf %lf %lf %lf", &r.conductivity, &r.temperature, &r.pressure,
                    &r.salinity) == 4) {
      grid.push_back(r);
    } else {
      output += line;
    }
  }
  const int status = pclose(pipe);
  if (status != 0 || grid.empty()) {
    if (output.find("No module named") != std::string::npos ||
        output.find("not found") != std::string::npos || status == 127 << 8) {
      GTEST_SKIP() << kPython << " cannot import gsw (install python3-gsw): " << output;
    }
    FAIL() << "reference script failed: " << output;
  }
  EXPECT_GT(grid.size(), 400u);
  double worst = 0;
  for (const Reference& r : grid) {
    const double ours = PracticalSalinity(r.pressure, r.conductivity, r.temperature);
    worst = std::max(worst, std::fabs(ours - r.salinity));
    ASSERT_NEAR(ours, r.salinity, 1e-9)
        << "C " << r.conductivity << " t " << r.temperature << " p " << r.pressure;
  }
  RecordProperty("worst_difference", std::to_string(worst));
}

}  // namespace
}  // namespace morvane::tdr
