// The monitor's bench work through the whole main window, against the virtual
// tag on a pseudo-terminal: what a technician does with a tag on the bench,
// and what ends up in the tag.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "app/controller.h"
#include "config/body_fields.h"
#include "platform/headless_ui.h"
#include "sim/virtual_tag.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"

namespace morvane {
namespace {

using testing::ReadFile;
using testing::TempDir;

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class MainWindowBench : public ::testing::Test {
 protected:
  MainWindowBench() {
    options_.log_directory = dir_ / "MVlogs";
    options_.ptt_list_file = dir_ / "ptt_list.ini";
    options_.phone_list_file = dir_ / "phone_list.ini";
    options_.discovery.virtual_tag_links.clear();
    std::ofstream(options_.ptt_list_file) << "47317409 2D2C9AD SEALS\n47317426 2D2C9BE WHALES\n";
    tag_options_.baud = 0;
    tag_options_.link_path = dir_ / "tag";
    tag_options_.log_file = dir_ / "tag.log";
    // A quiet bench unless a test asks for noise.
    tag_options_.tag.accel_noise = 0;
    tag_options_.tag.thermistor_noise = 0;
  }

  // Starts the tag, connects to it and runs one tick, which learns the
  // firmware and retrieves the body.
  void Start() {
    tag_ = std::make_unique<sim::VirtualTag>(tag_options_);
    std::string error;
    ASSERT_TRUE(tag_->Start(&error)) << error;
    settings_.values["ComportIn"] = tag_->port_path();
    ui_ = std::make_unique<HeadlessUi>();
    controller_ = std::make_unique<Controller>(*ui_, settings_, clock_, options_);
    form().SetCommandHandler([this](int id, int code) { controller_->Dispatch(id, code); });
    ui_->RunPosted();
    form().Click(235);
    Tick();
    ASSERT_EQ(ui_->messages.size(), 0u) << ui_->messages[0].text;
  }

  // Another tag on the bench next: the window closes, the tag goes.
  void Stop() {
    controller_.reset();
    tag_.reset();
  }

  void Tick() { ui_->FireTimers(); }
  HeadlessForm& form() { return ui_->MainForm(); }
  BodyRecord& body() { return controller_->body(); }
  std::string Status() { return form().Text(1000); }
  // What the tag has received, one line per command.
  std::string TagLog() { return ReadFile(tag_options_.log_file); }
  std::uint16_t TagU16(const BodyField& field) {
    std::uint16_t value = 0;
    tag_->WithModel([&](sim::TagModel& m) {
      value = static_cast<std::uint16_t>(m.body()[field.offset] << 8 | m.body()[field.offset + 1]);
    });
    return value;
  }

  TempDir dir_;
  std::unique_ptr<HeadlessUi> ui_;
  MemorySettings settings_;
  testing::FakeClock clock_;
  ControllerOptions options_;
  sim::VirtualTagOptions tag_options_;
  std::unique_ptr<sim::VirtualTag> tag_;
  std::unique_ptr<Controller> controller_;
};

// ---- thermistor tests

struct ResistanceBench {
  const char* name;
  std::uint16_t firmware;
  int channel;  // of the tag: 0 main, 1 extra
  int buttons[3];
  BodyField fields[3];
  double stored_per_ohm;
  // The fit reads the main channel's fields as tenths of an ohm, whatever the
  // firmware stored in them.
  double fitted_per_ohm;
};

class ThermistorBench : public MainWindowBench,
                        public ::testing::WithParamInterface<ResistanceBench> {};

// The three reference resistors fitted in turn: each mean lands in its body
// field and the form, and the resistance line then undoes the tag's own
// gain and offset error.
TEST_P(ThermistorBench, MeansAreStoredAndTheLineFollows) {
  const ResistanceBench& b = GetParam();
  tag_options_.tag.firmware_version = b.firmware;
  Start();
  const double references[3] = {2740, 4220, 6180};
  for (int i = 0; i < 3; ++i) {
    tag_->WithModel([&](sim::TagModel& m) { m.FitResistor(b.channel, references[i]); });
    form().Click(b.buttons[i]);
    const double measured = sim::TagModel::MeasuredOhms(references[i]);
    EXPECT_NEAR(body().GetU16(b.fields[i]), measured * b.stored_per_ohm, 0.51) << references[i];
    EXPECT_NE(Status().find(" ohm test OK"), std::string::npos) << Status();
  }
  EXPECT_TRUE(ui_->messages.empty());

  const bool main = b.channel == 0;
  const double slope = main ? body().GetFloat64(body::ohms_slope)
                            : body().GetFloat32(body::ext_ohms_slope);
  const double offset = main ? body().GetFloat64(body::ohms_offset)
                             : body().GetFloat32(body::ext_ohms_offset);
  // The tag reads 1.0015 x R + 1.2 ohms; whole-ohm readings blur the line a little.
  EXPECT_NEAR(slope * b.fitted_per_ohm * 1.0015, 1, 2e-4) << slope;
  EXPECT_NEAR(offset, -1.2 / 1.0015, 0.5);
}

INSTANTIATE_TEST_SUITE_P(
    Channels, ThermistorBench,
    ::testing::Values(
        ResistanceBench{"milliohms",
                        213,
                        0,
                        {136, 332, 130},
                        {body::ohm2740, body::ohm4220, body::ohm6180},
                        10,
                        1},
        ResistanceBench{
            "ohms", 140, 0, {136, 332, 130}, {body::ohm2740, body::ohm4220, body::ohm6180}, 1, 0.1},
        ResistanceBench{"extra",
                        213,
                        1,
                        {303, 306, 307},
                        {body::ext_ohm2740, body::ext_ohm4220, body::ext_ohm6180},
                        1,
                        1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowBench, NoisyThermistorReadingsWarnAndAreStillStored) {
  tag_options_.tag.thermistor_noise = 6;
  tag_options_.tag.fitted_ohms = {2740, 2740};
  Start();
  form().Click(136);
  ASSERT_EQ(ui_->messages.size(), 1u);
  EXPECT_EQ(ui_->messages[0].caption, "Noisy data");
  EXPECT_EQ(Count(ui_->messages[0].text, ","), 19u) << "all twenty readings are listed";
  EXPECT_NEAR(body().GetU16(body::ohm2740), sim::TagModel::MeasuredOhms(2740) * 10, 30);
  EXPECT_GT(std::stoi(form().Text(313)), 4);
}

TEST_F(MainWindowBench, ThermistorThatFallsSilentStoresNothing) {
  const struct {
    long long fail_after;
    const char* message;
  } cases[] = {
      {0, "Could not receive thermistor milliohm readings"},  // the discarded first reading
      {20, "Could not receive thermistor readings"},          // the twentieth of the burst
  };
  tag_options_.tag.fitted_ohms = {4220, 4220};
  Start();
  for (const auto& c : cases) {
    // An earlier reading, in the form and (after the next command) the body.
    form().Type(152, "41000");
    tag_->WithModel([&](sim::TagModel& m) { m.FailThermistorAfter(c.fail_after); });
    ui_->messages.clear();
    form().Click(332);
    ASSERT_EQ(ui_->messages.size(), 1u) << c.fail_after;
    EXPECT_EQ(ui_->messages[0].text, c.message);
    // Nothing of the burst is kept, and the earlier reading is not lost: a
    // store after the failure must not write an empty box as 0.
    EXPECT_EQ(body().GetU16(body::ohm4220), 41000);
    EXPECT_EQ(form().Text(152), "41000");
    EXPECT_EQ(form().Text(113), "");
    EXPECT_NE(Status().find("4220 ohm test FAILED"), std::string::npos);
  }
}

// ---- accelerometer calibration

struct AccelerometerBench {
  const char* name;
  std::array<double, 3> zero, scale;
  double noise;
};

class CalibrationBench : public MainWindowBench,
                         public ::testing::WithParamInterface<AccelerometerBench> {};

// The six positions, the fit, "Accept Result?" and Save to tag: the fit finds
// the tag's own zeros and scales, and the tag keeps them.
TEST_P(CalibrationBench, SixPositionsRecoverTheTagsAxes) {
  const AccelerometerBench& b = GetParam();
  tag_options_.tag.accel_zero = b.zero;
  tag_options_.tag.accel_scale = b.scale;
  tag_options_.tag.accel_noise = b.noise;
  tag_options_.tag.angle_degrees = 60;  // as it lay before the first turn
  Start();
  form().Click(374);
  ASSERT_EQ(ui_->messages.size(), 7u);
  EXPECT_EQ(ui_->messages[6].caption, "Accept Result?");
  EXPECT_EQ(Count(TagLog(), "accelerometer calibration"), 12u);

  const BodyField zeros[3] = {body::acc_x_zero, body::acc_y_zero, body::acc_z_zero};
  const BodyField scales[3] = {body::acc_x_clicks_per_g, body::acc_y_clicks_per_g,
                               body::acc_z_clicks_per_g};
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(body().GetU16(zeros[axis]), b.zero[axis], 2) << zeros[axis].name;
    EXPECT_NEAR(body().GetU16(scales[axis]), b.scale[axis], 2) << scales[axis].name;
    EXPECT_EQ(TagU16(zeros[axis]), body().GetU16(zeros[axis])) << "saved to the tag";
    EXPECT_EQ(TagU16(scales[axis]), body().GetU16(scales[axis])) << "saved to the tag";
  }
  EXPECT_EQ(form().Text(344), std::to_string(body().GetU16(body::acc_x_zero)));
  EXPECT_NE(Status().find("Save to tag: OK"), std::string::npos) << Status();
}

INSTANTIATE_TEST_SUITE_P(
    Tags, CalibrationBench,
    ::testing::Values(AccelerometerBench{"near", {4101, 4092, 4099}, {258, 254, 257}, 0},
                      AccelerometerBench{"farther", {4080, 4110, 4090}, {250, 262, 252}, 0},
                      AccelerometerBench{"noisy", {4101, 4092, 4099}, {258, 254, 257}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowBench, CancelledCalibrationLeavesTheTagAlone) {
  Start();
  const std::uint16_t before = TagU16(body::acc_x_zero);
  ui_->message_answers = {kAnswerOk, kAnswerOk, kAnswerCancel};
  form().Click(374);
  EXPECT_EQ(ui_->messages.size(), 3u);
  EXPECT_EQ(TagU16(body::acc_x_zero), before);
  EXPECT_EQ(Count(TagLog(), "store body"), 0u);
  // A fresh calibration after a tick starts from the first face again.
  Tick();
  ui_->messages.clear();
  form().Click(374);
  EXPECT_NEAR(body().GetU16(body::acc_x_zero), tag_options_.tag.accel_zero[0], 2);
}

// ---- orientation and the live accelerometer

TEST_F(MainWindowBench, OrientationFromTheTagStoodOnEndThenLaidFlat) {
  tag_options_.tag.angle_degrees = 90;
  Start();
  form().Click(372);
  tag_->WithModel([](sim::TagModel& m) { m.set_angle_degrees(0); });
  form().Click(171);
  EXPECT_DOUBLE_EQ(body().GetFloat64(body::orientation_scaling), 0.5);
  EXPECT_DOUBLE_EQ(body().GetFloat64(body::orientation_offset), -500);
}

TEST_F(MainWindowBench, LiveAccelerometerAndTiltShowTheTagsAngle) {
  const struct {
    std::uint16_t firmware;
    int box;
    const char* shown;
    const char* magnitude_error;  // a tilt reading is a single axis
  } cases[] = {{213, 373, "30.0", "0.0"}, {150, 183, "30.00", "-13.4000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.firmware);
    tag_options_.tag.firmware_version = c.firmware;
    tag_options_.tag.angle_degrees = 30;
    Start();
    // The retrieve of the first tick puts the accelerometer five ticks away.
    for (int i = 0; i < 5; ++i) Tick();
    EXPECT_EQ(form().Text(c.box), c.shown);
    EXPECT_EQ(form().Text(375), c.magnitude_error);
    Stop();
  }
}

// ---- clock

TEST_F(MainWindowBench, SetTimeThenTheTickShowsTheTagOnTime) {
  tag_options_.tag.clock_offset_s = -40 * 86400.0;
  Start();
  EXPECT_EQ(form().Text(122).find("04-Dec-2026"), std::string::npos) << form().Text(122);
  form().Click(1016);
  const std::string log = ReadFile(options_.log_directory + "/Morvane.log");
  EXPECT_NE(log.find("Time=04-Dec-2026 20:33:4"), std::string::npos) << log;
  EXPECT_EQ(form().Text(138), "3");
  Tick();
  // The tag's clock runs on from the PC's time (which stands still here).
  EXPECT_EQ(form().Text(122).rfind("04-Dec-2026 20:33:4", 0), 0u) << form().Text(122);
}

// ---- Bluetooth module

TEST_F(MainWindowBench, Rn42SequenceSucceedsOrStopsAtTheFailingStep) {
  const struct {
    int fail_step;
    bool silent;
    int commands_sent;  // of "$$$", "SU,19", "R,1"
    const char* closing;
  } cases[] = {{0, false, 3, "RN42: config change OK"},
               {1, false, 1, "RN42: config change FAILED"},
               {2, false, 2, "RN42: config change FAILED"},
               // No answer at all: the program waits out its ten idle reads.
               {3, true, 3, "RN42: config change FAILED"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.fail_step << (c.silent ? " silent" : ""));
    tag_options_.tag.rn42_fail_step = c.fail_step;
    tag_options_.tag.rn42_fail_silent = c.silent;
    std::remove(tag_options_.log_file.c_str());
    Start();
    form().Click(353);
    EXPECT_NE(Status().find(c.closing), std::string::npos) << Status();
    EXPECT_NE(Status().find("Please remove Bluetooth magnet"), std::string::npos);
    EXPECT_EQ(form().Text(235), "Connect") << "disconnected";
    const std::string log = TagLog();
    const int sent = (log.find("module command mode") != std::string::npos) +
                     (log.find("\"SU,19\"") != std::string::npos) +
                     (log.find("\"R,1\"") != std::string::npos);
    EXPECT_EQ(sent, c.commands_sent) << log;
    Stop();
  }
}

// ---- a tag plugged in while the monitor runs

TEST_F(MainWindowBench, AnotherTagIsRetrievedOnceAndATagWithoutANumberNever) {
  Start();
  EXPECT_EQ(form().Text(108), "4321");
  EXPECT_EQ(Count(TagLog(), "read body"), 1u);

  tag_->WithModel([](sim::TagModel& m) { m.set_body_number(1234); });
  Tick();
  Tick();
  Tick();
  EXPECT_EQ(Count(TagLog(), "read body"), 2u);
  EXPECT_EQ(form().Text(108), "1234");
  EXPECT_EQ(body().GetU16(body::body_number), 1234);

  tag_->WithModel([](sim::TagModel& m) { m.set_body_number(0); });
  Tick();
  Tick();
  EXPECT_EQ(Count(TagLog(), "read body"), 2u);
}

// ---- what the tick makes of each generation's snapshot

TEST_F(MainWindowBench, EachGenerationsSnapshotIsReadAsItsLengthAllows) {
  const struct {
    std::uint16_t firmware;
    std::uint16_t learnt;  // firmware version the program takes from the snapshot
    const char* body_box;
    bool light;
  } cases[] = {{10, 0, "", false},       {30, 1, "4321", false}, {50, 50, "4321", false},
               {120, 120, "4321", true}, {150, 150, "4321", true}, {213, 213, "4321", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.firmware);
    tag_options_.tag.firmware_version = c.firmware;
    Start();
    Tick();
    EXPECT_EQ(controller_->firmware_version(), c.learnt);
    EXPECT_EQ(form().Text(108), c.body_box);
    EXPECT_NE(form().Text(122), "*** No response ***");
    EXPECT_EQ(!form().Text(242).empty() && form().Text(242) != "---", c.light) << form().Text(242);
    Stop();
  }
}

// ---- the extra thermistor and conductivity channel

TEST_F(MainWindowBench, ExtraChannelShownBlankedOrNeverPolledAgain) {
  const struct {
    bool fitted, invalid;
    bool shown;
    std::size_t polls;  // in two ticks
  } cases[] = {{true, false, true, 2}, {true, true, false, 2}, {false, false, false, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.fitted << c.invalid);
    tag_options_.tag.extra_channel = c.fitted;
    tag_options_.tag.extra_invalid = c.invalid;
    tag_options_.tag.extra_interval_ms = 0;
    std::remove(tag_options_.log_file.c_str());
    Start();  // polls: a reading is ready
    Tick();   // reads it, and polls again
    if (c.shown) {
      EXPECT_NEAR(std::stoi(form().Text(346)), 31000, 20);
    } else {
      EXPECT_EQ(form().Text(346), c.fitted ? "---" : "");
    }
    EXPECT_EQ(Count(TagLog(), "extra poll"), c.polls);
    Stop();
  }
}

}  // namespace
}  // namespace morvane
