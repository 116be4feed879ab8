#include "config/thermistor_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace morvane {
namespace {

// Coefficients are compared as the form shows them: six significant digits.
std::string G(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

TEST(FitLinear3Test, LineThroughTheReferenceReadings) {
  struct Case {
    double r2740, r4220, r6180;
    std::string offset, slope;
  };
  const Case cases[] = {
      {2700, 4200, 6200, "88.8649", "0.982703"},
      {2740, 4220, 6180, "", "1"},  // exact: offset checked below
  };
  for (const Case& c : cases) {
    auto line = FitLinear3(c.r2740, c.r4220, c.r6180);
    ASSERT_TRUE(line.has_value());
    if (!c.offset.empty()) {
      EXPECT_EQ(G(line->offset), c.offset);
    }
    EXPECT_EQ(G(line->slope), c.slope);
  }
  // Main channel readings are stored in tenths of an ohm.
  auto line = FitLinear3(27400 * 0.1, 42200 * 0.1, 61800 * 0.1);
  ASSERT_TRUE(line.has_value());
  EXPECT_NEAR(line->slope, 1.0, 1e-12);
  EXPECT_LT(std::fabs(line->offset), 1e-9);
}

TEST(FitLinear3Test, FailsOnNonPositiveOrAllEqualReadings) {
  EXPECT_FALSE(FitLinear3(0, 4220, 6180));
  EXPECT_FALSE(FitLinear3(2740, -1, 6180));
  EXPECT_FALSE(FitLinear3(2740, 4220, std::nan("")));
  EXPECT_FALSE(FitLinear3(4000, 4000, 4000));
  // Two distinct readings still give a line.
  EXPECT_TRUE(FitLinear3(4000, 4000, 5000));
}

TEST(FitSteinhartHartTest, CoefficientsOfKnownThermistors) {
  struct Case {
    double r0, r10, r25;
    std::string h0, h1, h3;
  };
  const Case cases[] = {
      {7000, 5000, 3000, "0.00247855", "7.20543e-07", "1.69457e-06"},
      {16325, 9950, 5000, "0.0012803", "0.000236923", "9.03041e-08"},
  };
  for (const Case& c : cases) {
    auto curve = FitSteinhartHart(c.r0, c.r10, c.r25);
    ASSERT_TRUE(curve.has_value()) << c.r0;
    EXPECT_EQ(G(curve->h0), c.h0);
    EXPECT_EQ(G(curve->h1), c.h1);
    EXPECT_EQ(G(curve->h3), c.h3);
    // The curve passes through its three calibration points.
    EXPECT_NEAR(SteinhartHartCelsius(*curve, c.r0), 0.0, 1e-6);
    EXPECT_NEAR(SteinhartHartCelsius(*curve, c.r10), 10.0, 1e-6);
    EXPECT_NEAR(SteinhartHartCelsius(*curve, c.r25), 25.0, 1e-6);
  }
}

TEST(FitSteinhartHartTest, FailsOnNonPositiveOrRepeatedResistances) {
  EXPECT_FALSE(FitSteinhartHart(0, 5000, 3000));
  EXPECT_FALSE(FitSteinhartHart(7000, 5000, -3000));
  EXPECT_FALSE(FitSteinhartHart(7000, 7000, 3000));
  EXPECT_FALSE(FitSteinhartHart(5000, 5000, 5000));
}

TEST(LeastSquaresFitTest, PolynomialAndSizeHandling) {
  const double x[] = {1, 2, 3};
  const double y[] = {6, 11, 18};  // 3 + 2x + x²
  double c[3] = {-1, -1, -1};
  ASSERT_TRUE(LeastSquaresFit(y, x, 3, 3, false, c));
  EXPECT_NEAR(c[0], 3, 1e-9);
  EXPECT_NEAR(c[1], 2, 1e-9);
  EXPECT_NEAR(c[2], 1, 1e-9);
  // Asking for more coefficients than points lowers the count to the points.
  double two[3] = {-1, -1, -1};
  ASSERT_TRUE(LeastSquaresFit(y, x, 2, 3, false, two));
  EXPECT_NEAR(two[0], 1, 1e-9);
  EXPECT_NEAR(two[1], 5, 1e-9);
  EXPECT_EQ(two[2], -1);  // untouched
  // A singular system writes nothing.
  const double same[] = {2, 2, 2};
  double untouched[2] = {-1, -1};
  EXPECT_FALSE(LeastSquaresFit(y, same, 3, 2, false, untouched));
  EXPECT_EQ(untouched[0], -1);
  EXPECT_FALSE(LeastSquaresFit(y, x, 4, 3, false, untouched));
}

}  // namespace
}  // namespace morvane
