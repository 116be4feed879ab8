/*
 * Checks the decoders that turn reply bytes into display strings: the extra channel through a body
 * calibration, the accelerometer's magnitude error and pitch, and the tilt reading. A reply that
 * is flagged invalid or stops short yields "---" for the values it lacks.
 */
#include "monitor/sensor_readouts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace morvane {
namespace {

TEST(ExtraChannel, ConvertsThroughTheBodyCalibration) {
  // AD 31000, cond AD 120, 40 x 0.00125 mS/cm.
  const std::uint8_t reply[12] = {1, 0, 0, 0, 0x79, 0x18, 0x00, 0x78, 0, 0, 0x00, 0x28};
  // 0.1 ohm per count + 100: 3200 ohms; a curve through 1/T = 1/298.15 there.
  const double l = std::log(3200.0);
  // The third coefficient is chosen so that a + b * ln 3200 is exactly 1/298.15, so the curve
  // gives 298.15 K, shown as 25.000.
  const ExtraChannelCalibration cal{0.1, 100.0, 1.0 / 298.15 - 1e-4 * l, 1e-4, 0};
  const ExtraChannelTexts t = DecodeExtraChannel(reply, 12, cal);
  EXPECT_EQ(t.ad, "31000");
  EXPECT_EQ(t.ohms, "3200.0");
  EXPECT_EQ(t.celsius, "25.000");
  EXPECT_EQ(t.cond_ad, "120");
  EXPECT_EQ(t.ms_per_cm, "0.050");
}

// The reply carries AD 16: 1.0 * 16 - 16 gives 0 ohms and -1.0 * 16 gives -16 ohms, and both show
// "inf".
TEST(ExtraChannel, NoResistanceIsInfiniteAndNoReadingIsDashes) {
  const std::uint8_t reply[12] = {1, 0, 0, 0, 0x00, 0x10};
  EXPECT_EQ(DecodeExtraChannel(reply, 12, {1.0, -16.0, 0, 0, 0}).celsius, "inf");
  EXPECT_EQ(DecodeExtraChannel(reply, 12, {-1.0, 0.0, 0, 0, 0}).celsius, "inf");

  const std::uint8_t invalid[12] = {0, 0, 0, 0, 0x79, 0x18};
  // A zero validity byte or a zero length both blank all five values.
  for (const auto& [bytes, length] :
       {std::pair{invalid, std::size_t{12}}, std::pair{reply, std::size_t{0}}}) {
    const ExtraChannelTexts t = DecodeExtraChannel(bytes, length, {1, 0, 0, 0, 0});
    EXPECT_EQ(t.ad, "---");
    EXPECT_EQ(t.ohms, "---");
    EXPECT_EQ(t.celsius, "---");
    EXPECT_EQ(t.cond_ad, "---");
    EXPECT_EQ(t.ms_per_cm, "---");
  }
}

TEST(ExtraChannel, ValuesTheReplyStoppedShortOfAreDashes) {
  const std::uint8_t reply[12] = {1, 0, 0, 0, 0x00, 0x64, 0x00, 0x78};
  // Eight bytes hold the AD and the conductivity AD, but not the bytes the mS/cm value is taken
  // from.
  const ExtraChannelTexts t = DecodeExtraChannel(reply, 8, {1, 0, 0, 0, 0});
  EXPECT_EQ(t.ad, "100");
  EXPECT_EQ(t.cond_ad, "120");
  EXPECT_EQ(t.ms_per_cm, "---");
}

TEST(Accelerometer, ErrorAndPitch) {
  struct Case {
    std::int16_t x, y, z;
    const char* error;
    const char* pitch;
  } cases[] = {
      {0, 0, 2048, "0.0", "-0.0"},       // flat, 1 g (atan2 of -0)
      {-2048, 0, 0, "0.0", "90.0"},      // nose up
      {2048, 0, 2048, "41.4", "-45.0"},  // 1.414 g
      {0, 0, 0, "-100.0", "99.9"},       // all axes exactly zero
  };
  for (const Case& c : cases) {
    const std::uint8_t reply[6] = {
        static_cast<std::uint8_t>(c.x >> 8), static_cast<std::uint8_t>(c.x),
        static_cast<std::uint8_t>(c.y >> 8), static_cast<std::uint8_t>(c.y),
        static_cast<std::uint8_t>(c.z >> 8), static_cast<std::uint8_t>(c.z)};
    const AccelerometerTexts t = DecodeAccelerometer(reply, 6);
    EXPECT_EQ(t.magnitude_error, c.error) << c.x << " " << c.y << " " << c.z;
    EXPECT_EQ(t.pitch, c.pitch) << c.x << " " << c.y << " " << c.z;
  }
  const std::uint8_t reply[6] = {};
  // Replies under six bytes leave both values as dashes.
  for (std::size_t length : {0u, 5u}) {
    const AccelerometerTexts t = DecodeAccelerometer(reply, length);
    EXPECT_EQ(t.magnitude_error, "---");
    EXPECT_EQ(t.pitch, "---");
  }
}

TEST(Tilt, BeyondOneGHasNoAngleButStillAnError) {
  const std::uint8_t over[2] = {0x03, 0xE9};  // 1.001 g
  const auto t = DecodeTilt(over, 2);
  // Beyond 1 g no angle exists, but the magnitude error is still reported.
  ASSERT_TRUE(t);
  EXPECT_EQ(t->tilt, "---");
  EXPECT_EQ(t->magnitude_error, "0.1000");

  const std::uint8_t half[2] = {0x01, 0xF4};  // 0.5 g: 90 - 30 degrees
  EXPECT_EQ(DecodeTilt(half, 2)->tilt, "60.00");
  const std::uint8_t down[2] = {0xFC, 0x18};  // -1 g
  EXPECT_EQ(DecodeTilt(down, 2)->tilt, "180.00");
  EXPECT_EQ(DecodeTilt(down, 2)->magnitude_error, "0.0000");
  // One byte is too short, so no result is returned.
  EXPECT_FALSE(DecodeTilt(half, 1));
}

}  // namespace
}  // namespace morvane
