#include "monitor/accelerometer_calibration.h"

#include <gtest/gtest.h>

#include <atomic>

#include "tests/monitor/monitor_fixture.h"
#include "tests/monitor/scripted_tag.h"

namespace morvane {
namespace {

using testing::Bytes;
using testing::Checked;
using testing::ScriptedTag;

// One row per face in the order the user is asked to place the tag: the positive then the negative
// end of x, then y, then z, each as a unit vector.
constexpr int kFaces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

// A tag turned through the six faces: each position is asked for twice, and
// only the second answer is the settled reading. The first answer is junk.
class AccelerometerCalibrationTest : public testing::MonitorFixture {
 protected:
  // The scripted tag hands every request to Answer whatever its bytes, and command 1050 only
  // counts saves, so the tests can check how often the result was written to the tag.
  AccelerometerCalibrationTest() : tag_([this](const Bytes&) { return Answer(); }) {
    commands_[1050] = [this] { ++saves_; };
  }
  void SetUp() override { Connect(tag_.device(), 213); }

  Bytes Answer() {
    // Requests pair up per position: request r is for position r / 2 % 6, so requests 4 and 5
    // belong to the third position, and only the odd one of each pair gets a real reading.
    const int request = requests_++;
    const int position = request / 2 % 6;
    if (request % 2 == 0) return Checked({0x7F, 0xFF, 0x7F, 0xFF, 0x7F, 0xFF});
    // With silent_request_ left at -1 no request matches; setting it to an odd request leaves that
    // position with no settled reading.
    if (request == silent_request_) return {};
    Bytes reply;
    for (int axis = 0; axis < 3; ++axis) {
      // Each axis reads 4096 plus 256 times the face's component, so face 0 gives 4352 4096 4096.
      // A correct fit therefore finds a zero of 4096 and 256 counts per g on every axis.
      const auto counts = static_cast<std::uint16_t>(4096 + 256 * kFaces[position][axis]);
      reply.push_back(static_cast<std::uint8_t>(counts >> 8));
      reply.push_back(static_cast<std::uint8_t>(counts));
    }
    return Checked(reply);
  }

  std::atomic<int> requests_{0};
  std::atomic<int> silent_request_{-1};
  ScriptedTag tag_;
  int saves_ = 0;
};

// Six position prompts and the acceptance question make seven messages, and two requests per
// position make twelve.
TEST_F(AccelerometerCalibrationTest, AcceptedFitIsStoredAndSaved) {
  form().Click(374);
  ASSERT_EQ(ui_.messages.size(), 7u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(ui_.messages[i].text, "Put tag in position " + std::to_string(i + 1));
    EXPECT_EQ(ui_.messages[i].caption, "Position tag");
  }
  EXPECT_EQ(ui_.messages[6].caption, "Accept Result?");
  EXPECT_EQ(ui_.messages[6].text.rfind("XYZ input\n4352 4096 4096\n3840 4096 4096\n", 0), 0u);
  EXPECT_NE(ui_.messages[6].text.find("Zero XYZ 4096.0 4096.0 4096.0"), std::string::npos);
  EXPECT_EQ(tag_.Count(0xB4), 12);

  for (const BodyField& f : {body::acc_x_zero, body::acc_y_zero, body::acc_z_zero})
    EXPECT_EQ(body_.GetU16(f), 4096) << f.name;
  for (const BodyField& f :
       {body::acc_x_clicks_per_g, body::acc_y_clicks_per_g, body::acc_z_clicks_per_g})
    EXPECT_EQ(body_.GetU16(f), 256) << f.name;
  EXPECT_EQ(Text(344), "4096");
  EXPECT_EQ(Text(371), "256");
  EXPECT_EQ(saves_, 1);
}

// Request 5 is the settled answer for position 3. Its old reading is the same one the tag would
// have sent, so the fit still comes out at 4096 and 256.
TEST_F(AccelerometerCalibrationTest, APositionWithoutASecondAnswerKeepsItsOldReading) {
  // Position 3 held its reading from an earlier calibration; this time its
  // settled answer never comes.
  state_.calibration_readings.y[2] = 4352;
  state_.calibration_readings.x[2] = state_.calibration_readings.z[2] = 4096;
  silent_request_ = 5;
  form().Click(374);
  EXPECT_EQ(state_.calibration_readings.y[2], 4352);
  EXPECT_EQ(body_.GetU16(body::acc_y_zero), 4096);
  EXPECT_EQ(body_.GetU16(body::acc_y_clicks_per_g), 256);
}

// The third prompt is cancelled, so only two positions are read (four requests) and nothing is
// fitted or saved. Monitoring is restarted for the calibration and paused again afterwards, as it
// was before.
TEST_F(AccelerometerCalibrationTest, CancelAtAPositionEndsWithoutAFitAndRestoresThePause) {
  state_.paused = true;
  ui_.message_answers = {kAnswerOk, kAnswerOk, kAnswerCancel};
  status_.clear();
  form().Click(374);
  EXPECT_EQ(ui_.messages.size(), 3u);
  EXPECT_EQ(tag_.Count(0xB4), 4);
  EXPECT_EQ(saves_, 0);
  EXPECT_EQ(body_.GetU16(body::acc_x_zero), 0);
  EXPECT_TRUE(state_.paused);
  EXPECT_EQ(status_, (std::vector<std::string>{"Monitoring restarted", "Monitoring paused"}));
}

// Every position is confirmed but the seventh answer, to "Accept Result?", cancels, so no fitted
// value reaches the body and the tag is not saved.
TEST_F(AccelerometerCalibrationTest, CancelAtTheResultChangesNothing) {
  ui_.message_answers = {kAnswerOk, kAnswerOk, kAnswerOk,    kAnswerOk,
                         kAnswerOk, kAnswerOk, kAnswerCancel};
  form().Click(374);
  EXPECT_EQ(ui_.messages.size(), 7u);
  EXPECT_EQ(body_.GetU16(body::acc_x_clicks_per_g), 0);
  EXPECT_EQ(saves_, 0);
}

// At firmware 208 the button neither asks the user anything nor sends anything to the tag.
TEST_F(AccelerometerCalibrationTest, OlderFirmwareDoesNothing) {
  link_.SetFirmwareVersion(208);
  form().Click(374);
  EXPECT_TRUE(ui_.messages.empty());
  EXPECT_TRUE(tag_.Requests().empty());
}

}  // namespace
}  // namespace morvane
