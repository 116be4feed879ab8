// The monitor against the virtual tag: what a technician does at the bench.

#include "sim/virtual_tag.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/monitor/monitor_fixture.h"

namespace morvane {
namespace {

class MonitorOnVirtualTag : public testing::MonitorFixture {
 protected:
  // Each test runs a fresh virtual tag at 57600 baud and connects with firmware 0, so the firmware
  // is learned from the first Tick. Command 1050 counts saves and 1051 counts retrieves.
  void SetUp() override {
    sim::VirtualTagOptions options;
    options.baud = 57600;
    tag_ = std::make_unique<sim::VirtualTag>(options);
    std::string error;
    ASSERT_TRUE(tag_->Start(&error)) << error;
    Connect(tag_->port_path(), 0);
    commands_[1050] = [this] { ++saves_; };
    commands_[1051] = [this] { ++retrieves_; };
  }
  // The tag is stopped after each test, so the next SetUp starts a new one.
  void TearDown() override { tag_->Stop(); }

  std::unique_ptr<sim::VirtualTag> tag_;
  int saves_ = 0;
  int retrieves_ = 0;
};

TEST_F(MonitorOnVirtualTag, TickShowsTheTagAndLearnsItsFirmware) {
  Tick();
  EXPECT_EQ(link_.FirmwareVersion(), 213);
  EXPECT_EQ(Text(178), "213");
  EXPECT_NE(Text(122), "*** No response ***");
  // The tag's time differs from run to run, so only the length of the time string is checked.
  EXPECT_EQ(Text(122).size(), std::string("04-Dec-2026 20:33:40").size());
  EXPECT_NE(Text(520), "---");  // firmware 213 reports its light sensor temperature
}

TEST_F(MonitorOnVirtualTag, ThermistorTestStoresItsMeanAndTheFitFollows) {
  Tick();  // learns firmware 213: readings in milliohms, stored in tenths
  form().SetText(152, "42200");
  form().SetText(153, "61800");
  form().Click(136);
  // 2740 × 1.0015 + 1.2 = 2745.31 ohms, stored as 27453 tenths. The tolerance of 10 tenths leaves
  // one ohm for the bench's noise.
  const std::uint16_t stored = body_.GetU16(body::ohm2740);
  // The bench reads 2740 ohms x 1.0015 + 1.2 with a little noise.
  EXPECT_NEAR(stored, 27453, 10);
  EXPECT_EQ(Text(151), std::to_string(stored));
  EXPECT_TRUE(SawStatus("2740 ohm test OK"));
  EXPECT_NE(Text(156), "");
  EXPECT_NE(body_.GetFloat64(body::ohms_slope), 0);
}

TEST_F(MonitorOnVirtualTag, AccelerometerCalibrationStoresTheTagsAxes) {
  Tick();
  form().Click(374);
  // The result box is the last of the seven messages.
  ASSERT_EQ(ui_.messages.size(), 7u);
  // What the result box offered is what the body holds, rounded to counts.
  const std::string& result = ui_.messages[6].text;
  double p[6];
  ASSERT_EQ(std::sscanf(result.c_str() + result.find("Zero XYZ"),
                        "Zero XYZ %lf %lf %lf\nScale XYZ %lf %lf %lf", &p[0], &p[1], &p[2], &p[3],
                        &p[4], &p[5]),
            6)
      << result;
  const BodyField fields[6] = {body::acc_x_zero,         body::acc_y_zero,
                               body::acc_z_zero,         body::acc_x_clicks_per_g,
                               body::acc_y_clicks_per_g, body::acc_z_clicks_per_g};
  // A tolerance of 0.55 allows for the body holding each offered value rounded to a whole count.
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(body_.GetU16(fields[i]), p[i], 0.55) << fields[i].name;
  EXPECT_EQ(Text(356), std::to_string(body_.GetU16(body::acc_x_clicks_per_g)));
  EXPECT_EQ(saves_, 1);
}

TEST_F(MonitorOnVirtualTag, SetTimeAndReadResetCount) {
  Tick();
  form().Click(1016);
  EXPECT_TRUE(ui_.messages.empty());
  ASSERT_FALSE(actions_.empty());
  EXPECT_EQ(actions_.back().key, "TIME_SET");
  // 3 is the reset count the virtual tag reports after its clock is set.
  EXPECT_EQ(Text(138), "3");
}

TEST_F(MonitorOnVirtualTag, Rn42ModuleIsConfigured) {
  // Runs with no Tick first, so the firmware is still unlearned.
  form().Click(353);
  EXPECT_TRUE(SawStatus("RN42: config change OK"));
}

}  // namespace
}  // namespace morvane
