/*
 * Clicks the thermistor test buttons against a scripted bench that answers each reading request
 * with the next resistance from a queue. Each test loads readings with Start, clicks a channel's
 * button, and checks the mean stored in the body along with the boxes, statuses, actions and any
 * message. A main-channel burst begins with a reading that is thrown away. The firmware decides
 * whether readings come as milliohms (0xBB) or whole ohms (0x52), and whether the stored mean is
 * in tenths or whole ohms.
 */
#include "monitor/thermistor_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <mutex>

#include "tests/monitor/monitor_fixture.h"
#include "tests/monitor/scripted_tag.h"

namespace morvane {
namespace {

using testing::Bytes;
using testing::Checked;
using testing::ScriptedTag;

// A reference-resistor bench: each reading request takes the next value in
// ohms; when they run out the tag falls silent.
class ThermistorTestTest : public testing::MonitorFixture {
 protected:
  // tag_ is declared after mutex_ and readings_, so Answer never reaches them before they are
  // constructed.
  ThermistorTestTest() : tag_([this](const Bytes& r) { return Answer(r); }) {}

  void Start(std::uint16_t firmware, std::vector<double> ohms) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      readings_.assign(ohms.begin(), ohms.end());
    }
    Connect(tag_.device(), firmware);
  }

  Bytes Answer(const Bytes& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Once the queue is empty, every request goes unanswered, which lets a test end a burst early.
    if (readings_.empty()) return {};
    const double ohms = readings_.front();
    readings_.pop_front();
    // 0xBB gets four big-endian bytes of milliohms, for example 2740.04 ohms as 2740040. Any other
    // request gets two bytes of whole ohms.
    if (request[0] == 0xBB) {
      const auto milliohms = static_cast<std::uint32_t>(std::lround(ohms * 1000));
      return Checked(
          {static_cast<std::uint8_t>(milliohms >> 24), static_cast<std::uint8_t>(milliohms >> 16),
           static_cast<std::uint8_t>(milliohms >> 8), static_cast<std::uint8_t>(milliohms)});
    }
    const auto whole = static_cast<std::uint16_t>(std::lround(ohms));
    return Checked({static_cast<std::uint8_t>(whole >> 8), static_cast<std::uint8_t>(whole)});
  }

  // The discarded first reading, then `count` readings from `low` to `high`.
  static std::vector<double> Burst(double low, double high, int count = 20) {
    // 9999 is the first reading, which the monitor throws away. The kept readings span exactly low
    // to high, so the spread is high minus low.
    std::vector<double> ohms = {9999};
    for (int i = 0; i < count; ++i) ohms.push_back(i == 0 ? low : i == count - 1 ? high : 2741.0);
    return ohms;
  }

  std::mutex mutex_;
  std::deque<double> readings_;
  ScriptedTag tag_;
};

TEST_F(ThermistorTestTest, ASpreadOfFourIsQuietAndFiveWarnsWithEveryReading) {
  // The first burst spreads 2744.0 - 2739.6 = 4.4, shown as 4 with no message. The second spreads
  // 2744.2 - 2739.6 = 4.6, shown as 5 with a warning.
  Start(213, Burst(2739.6, 2744.0));
  form().Click(136);
  EXPECT_TRUE(ui_.messages.empty());
  EXPECT_EQ(Text(313), "4");
  EXPECT_TRUE(SawStatus("2740 ohm test OK"));

  Start(213, Burst(2739.6, 2744.2));
  form().Click(136);
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].caption, "Noisy data");
  std::string list = "2739.6";
  for (int i = 1; i < 19; ++i) list += ",2741.0";
  list += ",2744.2";
  EXPECT_EQ(ui_.messages[0].text, "The values ranged from 2739.6 to 2744.2: " + list);
  // The mean below is (2739.6 + 18 × 2741.0 + 2744.2) / 20 = 2741.09 ohms, stored in tenths as
  // 27411.
  EXPECT_EQ(Text(313), "5");
  // Noise is only a warning: the mean is still stored.
  EXPECT_EQ(body_.GetU16(body::ohm2740), 27411);
}

TEST_F(ThermistorTestTest, UnitsAndRoundingFollowTheFirmware) {
  struct Case {
    std::uint16_t firmware;
    std::vector<double> ohms;
    std::uint8_t command;
    std::uint16_t stored;
  } cases[] = {
      {141, std::vector<double>(21, 2740.04), 0xBB, 27400},  // tenths of an ohm
      {140,
       {0,    2740, 2741, 2740, 2741, 2740, 2741, 2740, 2741, 2740, 2741,
        2740, 2741, 2740, 2741, 2740, 2741, 2740, 2741, 2740, 2741},
       0x52,
       2741},  // mean 2740.5, whole ohms
  };
  // Firmware 141 reads with 0xBB and stores tenths, so 2740.04 ohms gives 27400. Firmware 140
  // reads with 0x52 and stores whole ohms, so its mean of 2740.5 rounds to 2741. Both send 21
  // requests, counting the discarded one.
  for (const Case& c : cases) {
    // Requests are cleared so that Count sees only this case's burst.
    tag_.ClearRequests();
    Start(c.firmware, c.ohms);
    form().Click(136);
    EXPECT_EQ(body_.GetU16(body::ohm2740), c.stored) << c.firmware;
    EXPECT_EQ(Text(151), std::to_string(c.stored)) << c.firmware;
    EXPECT_EQ(tag_.Count(c.command), 21) << c.firmware;
  }
}

TEST_F(ThermistorTestTest, ExtraChannelTakesThreeReadingsWithoutADiscardedOne) {
  // The extra channel has no discarded reading: three 0xBA requests are sent, and their mean,
  // 4231, is stored in whole ohms.
  Start(213, {4230, 4231, 4232});
  form().Click(306);
  EXPECT_EQ(tag_.Count(0xBA), 3);
  EXPECT_EQ(body_.GetU16(body::ext_ohm4220), 4231);
  EXPECT_EQ(Text(310), "4231");
  EXPECT_EQ(Text(338), "2");
  EXPECT_TRUE(SawStatus("Ext 4220 ohm test OK"));
  ASSERT_FALSE(actions_.empty());
  EXPECT_EQ(actions_.back().text, "Ext 4220ohm test (success)");
}

TEST_F(ThermistorTestTest, StoringTheMeanRefreshesTheFit) {
  // Boxes 152 and 153 hold the other two references in tenths. Storing 2740 ohms as 27400 then
  // puts all three on a slope of exactly 1.
  form().SetText(152, "42200");
  form().SetText(153, "61800");
  form().SetText(156, "stale");
  Start(213, std::vector<double>(21, 2740.0));
  form().Click(136);
  // The store notifies box 151 once as edited and once as set.
  EXPECT_EQ(Dispatched(151, kTextEdited), 1);
  EXPECT_EQ(Dispatched(151, kValueSet), 1);
  EXPECT_EQ(Text(156), "1");  // slope of a perfect bench
  EXPECT_NEAR(body_.GetFloat64(body::ohms_slope), 1.0, 1e-9);
}

TEST_F(ThermistorTestTest, AFailureOnTheLastReadingKeepsTheEarlierReading) {
  // Twenty readings cover the discarded one and 19 kept ones, so the last kept request gets no
  // answer.
  body_.PutU16(body::ohm6180, 61800);
  form().SetText(153, "61800");
  Start(213, std::vector<double>(20, 6180.0));  // the 20th kept reading never comes
  form().Click(130);
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text, "Could not receive thermistor readings");
  EXPECT_EQ(ui_.messages[0].caption, "Communication error");
  EXPECT_EQ(body_.GetU16(body::ohm6180), 61800);
  // Shown again, so that a later store does not read an empty box as 0.
  EXPECT_EQ(Text(153), "61800");
  EXPECT_EQ(Text(115), "");
  EXPECT_TRUE(SawStatus("6180 ohm test FAILED"));
  EXPECT_EQ(actions_.back().text, "6180ohm test (failed)");
  EXPECT_EQ(Dispatched(153, kValueSet), 1);
}

TEST_F(ThermistorTestTest, WithoutALinkTheMainChannelSaysSoAndTheExtraOneIsQuiet) {
  // The link is dropped after Start. Button 332 still reports the failure, and its message names
  // the unit the firmware reads in.
  Start(213, {});
  connection_.UserDisconnect();
  form().Click(332);
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text, "Could not receive thermistor milliohm readings");
  EXPECT_TRUE(SawStatus("4220 ohm test FAILED"));

  // Firmware 140 reads whole ohms, so the message names ohms instead of milliohms.
  link_.SetFirmwareVersion(140);
  form().Click(332);
  EXPECT_EQ(ui_.messages.back().text, "Could not receive thermistor ohm readings");

  // The extra 2740 channel fails with only a status, so the message count stays at two.
  form().Click(303);
  EXPECT_EQ(ui_.messages.size(), 2u);
  EXPECT_TRUE(SawStatus("Ext 2740 ohm test FAILED"));
}

TEST_F(ThermistorTestTest, AMeanBeyondTheFieldIsAFailureNotAWrappedValue) {
  body_.PutU16(body::ohm6180, 61800);
  // 7000 ohms is 70000 tenths, more than the 65535 a 16-bit field holds, so nothing is stored.
  Start(213, std::vector<double>(21, 7000.0));  // 70000 tenths
  form().Click(130);
  EXPECT_EQ(body_.GetU16(body::ohm6180), 61800);
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].caption, "Thermistor test");
  EXPECT_TRUE(SawStatus("6180 ohm test FAILED"));
}

}  // namespace
}  // namespace morvane
