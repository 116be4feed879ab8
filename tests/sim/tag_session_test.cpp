// The virtual tag's answers, fed byte streams directly with chosen arrival times.

#include "sim/tag_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <string>

#include "link/command_frame.h"
#include "link/frame_checksum.h"
#include "sim/tag_contents.h"

namespace morvane::sim {
namespace {

// Both GPS times are set to zero, so the GPS exchanges below get their results without waiting.
TagConfig Firmware(std::uint16_t version) {
  TagConfig config;
  config.firmware_version = version;
  config.gps_min_ms = config.gps_max_ms = 0;
  return config;
}

// Drives a TagSession directly, using a simulated clock in milliseconds. model is declared before
// session, which is built on it, and rn42 says whether the Bluetooth module is fitted.
class Tag {
 public:
  explicit Tag(TagConfig config, bool rn42 = true) : model(config), session(model, rn42) {}

  // Sends a command framed for the tag's own firmware and returns the answer.
  Bytes Exchange(std::uint8_t command, const Bytes& payload = {}) {
    return Raw(
        BuildCommandFrame(command, payload.data(), payload.size(), model.firmware_version()));
  }
  // Answers that are due at once come back from Process. Answers that wait need Later.
  Bytes Raw(const Bytes& bytes) {
    now_ += 1000;  // well apart from the previous exchange
    session.Receive(bytes.data(), bytes.size(), now_);
    return session.Process(now_);
  }
  // Moves the clock on without sending anything, which releases waiting answers or drops a partial
  // frame once its timeout has passed.
  Bytes Later(double ms) {
    now_ += ms;
    return session.Process(now_);
  }

  TagModel model;
  TagSession session;

 private:
  double now_ = 0;
};

bool ChecksumOk(const Bytes& reply) {
  // A reply, including its trailing checksum byte, sums to 0 under FrameChecksum. An empty reply
  // never passes.
  return !reply.empty() && FrameChecksum(reply.data(), reply.size()) == 0;
}

// Up to the first zero byte.
std::string Text(const Bytes& bytes) {
  return std::string(bytes.begin(), std::find(bytes.begin(), bytes.end(), 0));
}

std::string Str(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Appends the checksum byte, so expected replies can be written as their data alone.
Bytes WithChecksum(Bytes data) {
  data.push_back(FrameChecksum(data.data(), data.size()));
  return data;
}

TEST(TagSessionTest, CommandsAnsweredPerFirmwareGeneration) {
  // One row per firmware generation. Each measured reply is one checksum byte longer than its
  // data.
  const struct {
    std::uint16_t firmware;
    std::size_t body_reply;   // data bytes of the body
    std::size_t flash_reply;  // data bytes of the flash-information reply
    std::uint8_t flash_command;
    std::size_t snapshot;  // data bytes of the snapshot
  } cases[] = {
      {50, 256, 10, 0xF0, 28},  {80, 512, 10, 0xF0, 28},  {120, 512, 18, 0xF0, 32},
      {150, 512, 38, 0xF4, 30}, {153, 528, 38, 0xF4, 32}, {213, 528, 38, 0xF4, 32},
  };
  for (const auto& c : cases) {
    Tag tag(Firmware(c.firmware));
    // 0x44 returns the body, which starts with the "BODY" magic.
    const Bytes body = tag.Exchange(0x44);
    ASSERT_EQ(body.size(), c.body_reply + 1) << c.firmware;
    EXPECT_TRUE(ChecksumOk(body));
    EXPECT_EQ(std::memcmp(body.data(), "BODY", 4), 0);

    // The version reply is 128 data bytes, with its text ending at the first zero, plus a
    // checksum.
    const Bytes version = tag.Exchange(0x56);
    ASSERT_EQ(version.size(), 129u);
    EXPECT_TRUE(ChecksumOk(version));
    EXPECT_EQ(Text(version), "Pelarn v" + std::to_string(c.firmware));

    const Bytes flash = tag.Exchange(c.flash_command);
    EXPECT_EQ(flash.size(), c.flash_reply + 1) << c.firmware;
    EXPECT_TRUE(ChecksumOk(flash));

    // A raw "O" may be answered only after a wait, so an empty first answer is followed by
    // Later(50).
    const Bytes snapshot = tag.Raw({'O'});
    const Bytes answered = snapshot.empty() ? tag.Later(50) : snapshot;
    ASSERT_EQ(answered.size(), c.snapshot + 1) << c.firmware;
    EXPECT_TRUE(ChecksumOk(answered));
    // Snapshot bytes 26-27 hold the firmware, and bytes 20-21 the body number, 4321 by default.
    EXPECT_EQ(GetU16(&answered[26]), c.firmware);
    EXPECT_EQ(GetU16(&answered[20]), 4321) << "the body number";
  }
}

TEST(TagSessionTest, CommandsOnlyTheirFirmwareKnows) {
  const struct {
    std::uint8_t command;
    std::uint16_t last_without, first_with;
  } cases[] = {{0xF4, 140, 141}, {0xF1, 83, 84}, {0xB5, 208, 209},
               {0xBB, 140, 141}, {0xB3, 65, 66}, {0xB8, 138, 139}};
  // Each command is missing at last_without and present from first_with onward.
  for (const auto& c : cases) {
    EXPECT_EQ(TagModel(Firmware(c.last_without)).Find(c.command), nullptr) << int{c.command};
    EXPECT_NE(TagModel(Firmware(c.first_with)).Find(c.command), nullptr) << int{c.command};
  }
  EXPECT_EQ(TagModel(Firmware(141)).Find(0xF0), nullptr) << "newer tags answer 0xF4 only";
  EXPECT_EQ(TagModel(Firmware(209)).Find(0xB3), nullptr);
}

TEST(TagSessionTest, StoreRepliesOfEachGeneration) {
  // A 528-byte body with the magic and the body number 777 at offset 6. Generations that take less
  // are sent a truncated copy.
  Bytes body(528);
  std::memcpy(body.data(), "BODY", 4);
  PutU16(&body[6], 777);
  const Bytes stored = {'S', 't', 'o', 'r', 'e', 'd', ' ', 'O', 'K', 0};
  Bytes stored16 = stored;
  stored16.resize(16, 0);
  const struct {
    std::uint16_t firmware;
    std::size_t payload;
    Bytes expected;
  } cases[] = {
      {50, 256, stored},
      {107, 528, stored},
      {108, 528, WithChecksum(stored16)},
      {213, 528, {0x06, 0xF9}},
  };
  // Firmware 50 takes 256 bytes and 107 takes 528, and both answer with the zero-ended text.
  // Firmware 108 pads that text to 16 bytes and adds a checksum, and 213 answers with two bytes.
  // Each one stores the new body number 777.
  for (const auto& c : cases) {
    Tag tag(Firmware(c.firmware));
    const Bytes reply = tag.Exchange(0x55, Bytes(body.begin(), body.begin() + c.payload));
    EXPECT_EQ(reply, c.expected) << c.firmware;
    EXPECT_EQ(GetU16(&tag.model.body()[6]), 777) << c.firmware;
  }

  // A tag of the "v66" kind takes whole bodies although its version is older.
  TagConfig v66 = Firmware(50);
  // The version text, not the firmware number, is what lets this tag take a 528-byte body.
  v66.version_text = "Pelarn v66";
  Tag old_tag(v66);
  EXPECT_EQ(Text(old_tag.Exchange(0x55, body)), "Stored OK");

  // A record without the magic is refused and the tag keeps its body.
  Bytes corrupt = body;
  // Changing the first magic byte makes the record bad. Firmware 213 refuses it with two bytes,
  // older tags refuse it with text, and the body number stays 4321.
  corrupt[0] = 'b';
  Tag tag(Firmware(213));
  EXPECT_EQ(tag.Exchange(0x55, corrupt), (Bytes{0x15, 0xEA}));
  EXPECT_EQ(GetU16(&tag.model.body()[6]), 4321);
  Tag older(Firmware(120));
  EXPECT_EQ(Text(older.Exchange(0x55, corrupt)), "Bad body");
}

TEST(TagSessionTest, BadFramesAndUnknownCommandsGetNoAnswer) {
  Tag tag(Firmware(213));
  // The version request: 0x56, its echo byte 0x98, and the checksum. Each bad case must leave the
  // tag ready to answer it.
  const Bytes good = {0x56, 0x98, 0x11};
  const Bytes cases[] = {
      {0x56, 0x99, 0x10},  // wrong echo
      {0x56, 0x98, 0x12},  // wrong checksum
      {0x01, 0x43, 0xBB},  // no such command
      {0x56, 0x98},        // never completed
  };
  for (const auto& frame : cases) {
    EXPECT_TRUE(tag.Raw(frame).empty());
    // Waiting past the frame timeout drops any partial frame, so the next good frame is read from
    // its first byte.
    EXPECT_TRUE(tag.Later(TagSession::kFrameTimeoutMs + 1).empty());
    EXPECT_EQ(tag.Raw(good).size(), 129u) << "the tag listens again afterwards";
  }
}

TEST(TagSessionTest, SnapshotRequestRawOrFramedFromFirmware200) {
  Tag tag(Firmware(213));
  EXPECT_TRUE(tag.Raw({'O'}).empty()) << "waits for a possible echo byte";
  // 33 bytes are the 32 snapshot bytes plus a checksum.
  EXPECT_EQ(tag.Later(TagSession::kRawSnapshotWaitMs).size(), 33u);

  // At this firmware "O" may also come framed, and then it is answered at once.
  const Bytes framed = BuildCommandFrame('O', nullptr, 0, 213);
  EXPECT_EQ(tag.Raw(framed).size(), 33u);
  EXPECT_TRUE(tag.Later(100).empty()) << "answered once, not twice";
}

TEST(TagSessionTest, FlashBlocksAndErase) {
  Tag tag(Firmware(213));
  // First byte of the TDR area. The block request is a four-byte address followed by a two-byte
  // count.
  const std::uint32_t tdr_start = TagModel::kTdrFirstPage * TagModel::kPageSize;
  Bytes request(6);
  PutU32(request.data(), tdr_start + 100);
  PutU16(&request[4], 256);
  const Bytes block = tag.Exchange(0xF3, request);
  ASSERT_EQ(block.size(), 257u);
  EXPECT_TRUE(ChecksumOk(block));
  // The block's data bytes must equal the model's flash at the requested address.
  EXPECT_TRUE(
      std::equal(block.begin(), block.end() - 1, tag.model.flash().begin() + tdr_start + 100));

  const struct {
    std::uint32_t address;
    std::uint16_t count;
  } refused[] = {{0, 0}, {0, 257}, {static_cast<std::uint32_t>(tag.model.flash().size() - 10), 11}};
  for (const auto& r : refused) {
    PutU32(request.data(), r.address);
    PutU16(&request[4], r.count);
    EXPECT_TRUE(tag.Exchange(0xF3, request).empty()) << r.address << "+" << r.count;
  }

  const Bytes size = tag.Exchange(0xF4);
  // In the 0xF4 reply, bytes 0-3 are the debug bytes used, bytes 12-13 the page size, and bytes
  // 22-25 the TDR bytes.
  EXPECT_EQ(GetU32(&size[0]), tag.model.debug_used());
  EXPECT_GT(GetU32(&size[22]), 1000u) << "TDR data present";
  EXPECT_EQ(GetU16(&size[12]), TagModel::kPageSize);
  // The debug area holds text lines of the kinds the splitter looks for.
  const auto debug = tag.model.flash().begin() + TagModel::kDebugFirstPage * TagModel::kPageSize;
  const std::string text(debug, debug + tag.model.debug_used());
  for (const char* prefix : {"Sample", "LOG:", "GPS:", "PROFILE:", "\n2019/"})
    EXPECT_NE(text.find(prefix), std::string::npos) << prefix;

  // 0xF2 erases the flash, after which both used counts read 0.
  EXPECT_EQ(tag.Exchange(0xF2), (Bytes{0x06, 0xF9}));
  const Bytes erased = tag.Exchange(0xF4);
  EXPECT_EQ(GetU32(&erased[0]), 0u);
  EXPECT_EQ(GetU32(&erased[22]), 0u);

  Tag older(Firmware(120));
  // Older firmware acknowledges the erase with text that contains "OK".
  EXPECT_NE(Text(older.Exchange(0xF2)).find("OK"), std::string::npos);
}

TEST(TagSessionTest, ClockIsSetAndReadBack) {
  Tag tag(Firmware(213));
  // 15 June, 10:20:30.00, year 1 of the four-year cycle, a Sunday.
  const Bytes set = {0x00, 0x30, 0x20, 0x10, 0x15 | 0x40, 0x06};
  // Bytes 0 and 1 of the reply and the top three bits of byte 5 are not compared.
  const Bytes reply = tag.Exchange(0x54, set);
  ASSERT_EQ(reply.size(), 6u) << "six clock bytes, no checksum";
  EXPECT_EQ(reply[2], 0x20);
  EXPECT_EQ(reply[3], 0x10);
  EXPECT_EQ(reply[4], 0x15 | 0x40);
  EXPECT_EQ(reply[5] & 0x1F, 0x06);
  const Bytes snapshot = tag.Exchange('O');
  EXPECT_EQ(snapshot[3], 0x10) << "the snapshot carries the new clock";
}

TEST(TagSessionTest, GpsSnapshotSequence) {
  Tag tag(Firmware(213));
  // 0xE1 collects a result and 0xE0 asks for one, and until 0xE7 has been sent both answer 0x00
  // 0xFF. After 0xE7, 0xE0 is accepted, and 0xE1 returns a checked two-byte header followed by a
  // separately checked 145-byte record.
  EXPECT_EQ(tag.Exchange(0xE1), (Bytes{0x00, 0xFF})) << "nothing asked for yet";
  EXPECT_EQ(tag.Exchange(0xE0, {3}), (Bytes{0x00, 0xFF})) << "receiver still off";
  EXPECT_EQ(tag.Exchange(0xE7).size(), 2u);
  EXPECT_EQ(tag.Exchange(0xE0, {3}), (Bytes{0xE3, 0x1C}));
  const Bytes result = tag.Exchange(0xE1);
  ASSERT_EQ(result.size(), 2u + 145u);
  EXPECT_EQ(result[0], 0xE5);
  EXPECT_TRUE(ChecksumOk(Bytes(result.begin(), result.begin() + 2)));
  const Bytes record(result.begin() + 2, result.end());
  EXPECT_TRUE(ChecksumOk(record));
  EXPECT_GE(record[14], 4);
  EXPECT_LE(record[14], 12);
  EXPECT_EQ(tag.Exchange(0xE1), (Bytes{0x00, 0xFF})) << "the result is handed out once";

  TagConfig without = Firmware(213);
  // Without a GPS receiver, the request is still answered, but with 0xE4 as its first byte.
  without.gps = false;
  Tag no_gps(without);
  no_gps.Exchange(0xE7);
  EXPECT_EQ(no_gps.Exchange(0xE0, {3})[0], 0xE4);
}

TEST(TagSessionTest, CtdReadingsSettingsAndAcknowledgements) {
  Tag tag(Firmware(213));
  // The reply is zero-ended text with six comma-separated values, followed by a checksum. The 9
  // and -1 set beforehand show that sscanf overwrote those fields.
  const Bytes reading = tag.Exchange(0xC1, {0x03, 0x00});
  ASSERT_TRUE(ChecksumOk(reading));
  unsigned conductivity = 0, temperature = 0, pressure = 9, delay = 0, calibrated = 9;
  float fluorescence = -1;
  ASSERT_EQ(
      std::sscanf(Text(Bytes(reading.begin(), reading.end() - 1)).c_str(), "%u,%u,%u,%u,%u,%f",
                  &conductivity, &temperature, &pressure, &delay, &calibrated, &fluorescence),
      6);
  EXPECT_NEAR(conductivity, 1200, 5);
  EXPECT_NEAR(temperature, 3400, 5);
  EXPECT_EQ(pressure, 0u) << "not selected";
  EXPECT_EQ(calibrated, 0u);
  EXPECT_EQ(fluorescence, 0.0f);

  // 0xCB stores four setting bytes, which 0xC6 reads back with a checksum.
  EXPECT_EQ(tag.Exchange(0xCB, {0x00, 0x7B, 0x01, 0xC8}), (Bytes{0x06, 0xF9}));
  EXPECT_EQ(tag.Exchange(0xC6), WithChecksum({0x00, 0x7B, 0x01, 0xC8}));
  // A 25-byte calibration block is written with 0xD6 and read back with 0xD4. Only the first 25
  // bytes of the read-back are compared.
  Bytes calibration(25, 0);
  calibration[0] = 15;
  PutF32(&calibration[21], 2.5f);
  EXPECT_EQ(tag.Exchange(0xD6, calibration), (Bytes{0x06, 0xF9}));
  const Bytes back = tag.Exchange(0xD4);
  EXPECT_TRUE(std::equal(calibration.begin(), calibration.end(), back.begin()));
  EXPECT_EQ(tag.Exchange(0xC8), (Bytes{0x06, 0xF9}));

  // Older firmware: a bare five-byte block, answered with text.
  Tag older(Firmware(150));
  // Sent raw, with no command framing.
  const Bytes ack = older.Raw({0xD3, 0x00, 0x64, 0x00, 0x00});
  EXPECT_TRUE(ChecksumOk(ack));
  EXPECT_EQ(Str(Bytes(ack.begin(), ack.end() - 1)), "Gain/offset OK");

  TagConfig without = Firmware(213);
  without.ctd = false;
  Tag no_ctd(without);
  // Without CTD, a reading is answered with text starting '*', and 0xC8 with two bytes that differ
  // from the acknowledgement.
  EXPECT_EQ(no_ctd.Exchange(0xC1, {0x83, 1})[0], '*');
  EXPECT_EQ(no_ctd.Exchange(0xC8), (Bytes{0x18, 0xE7}));
}

TEST(TagSessionTest, BluetoothModuleTakesItsOwnCommands) {
  Tag tag(Firmware(213));
  // The RN42 module answers in plain text, with no frames or checksums.
  EXPECT_EQ(Str(tag.Raw({'$', '$', '$'})), "CMD\r\n");
  EXPECT_EQ(Str(tag.Raw({'S', 'U', ',', '1', '9', '\n'})), "AOK\r\n");
  // TakeBaudChange returns 0 while no change is pending. The 19200 rate asked for by SU,19 is
  // handed out only once R,1 reboots the module.
  EXPECT_EQ(tag.session.TakeBaudChange(), 0) << "the new rate waits for the reboot";
  EXPECT_EQ(Str(tag.Raw({'R', ',', '1', '\n'})), "Reboot!\r\n");
  EXPECT_EQ(tag.session.TakeBaudChange(), 19200);
  EXPECT_EQ(tag.Exchange(0x56).size(), 129u) << "after the reboot the tag answers again";

  // Without the module, the tag does not answer "$$$".
  Tag cabled(Firmware(213), false);
  EXPECT_TRUE(cabled.Raw({'$', '$', '$'}).empty());
}


// The tag's bench, quiet: no noise on any reading.
TagConfig Quiet(std::uint16_t version) {
  // With zero noise the readings are exact, so tests can compare them for equality.
  TagConfig config = Firmware(version);
  config.accel_noise = 0;
  config.thermistor_noise = 0;
  return config;
}

// Reads three big-endian words from the start of a reply, as two's complement when is_signed is
// set.
std::array<int, 3> Axes(const Bytes& reply, bool is_signed) {
  std::array<int, 3> axes{};
  for (int i = 0; i < 3; ++i) {
    const std::uint16_t raw = GetU16(&reply[2 * i]);
    axes[i] = is_signed ? static_cast<std::int16_t>(raw) : raw;
  }
  return axes;
}

TEST(TagSessionTest, SnapshotLengthGrowsWithTheGenerations) {
  const struct {
    std::uint16_t firmware;
    // forced goes into snapshot_bytes. 0 keeps the firmware's own length, and any other value
    // replaces it.
    unsigned forced;
    std::size_t length;
  } cases[] = {{10, 0, 20}, {15, 0, 20}, {16, 0, 26}, {39, 0, 26}, {40, 0, 28},
               {99, 0, 28}, {100, 0, 32}, {148, 0, 32}, {149, 0, 30}, {152, 0, 30},
               {153, 0, 32}, {213, 21, 21}, {213, 24, 24}};
  for (const auto& c : cases) {
    TagConfig config = Firmware(c.firmware);
    config.snapshot_bytes = c.forced;
    Tag tag(config);
    const Bytes reply = tag.Exchange('O');
    ASSERT_EQ(reply.size(), c.length + 1) << c.firmware << " " << c.forced;
    EXPECT_TRUE(ChecksumOk(reply));
    // Bytes 20-21 and 26-27 exist only in snapshots long enough to hold them.
    if (c.length >= 22) {
      EXPECT_EQ(GetU16(&reply[20]), 4321);
    }
    if (c.length >= 28) {
      EXPECT_EQ(GetU16(&reply[26]), c.firmware);
    }
  }
}

TEST(TagSessionTest, AnotherTagPluggedInShowsItsBodyNumber) {
  Tag tag(Firmware(213));
  // The new body number shows in both the snapshot and the body.
  tag.model.set_body_number(1234);
  EXPECT_EQ(GetU16(&tag.Exchange('O')[20]), 1234);
  EXPECT_EQ(GetU16(&tag.Exchange(0x44)[6]), 1234);
}

TEST(TagSessionTest, CalibrationReadingsFollowTheSixFaces) {
  TagConfig config = Quiet(213);
  // Each face reads the zero plus or minus the scale on one axis. Face 0 is z + 270 = 4470, face 2
  // is x + 250 = 4250, and face 4 is y + 260 = 4360.
  config.accel_zero = {4000, 4100, 4200};
  config.accel_scale = {250, 260, 270};
  config.angle_degrees = 90;  // standing on end before the first turn
  Tag tag(config);
  // At 90 degrees the tag rests with x one g below its zero, 4000 - 250.
  const std::array<int, 3> resting = {4000 - 250, 4100, 4200};
  const std::array<std::array<int, 3>, 6> faces = {{{4000, 4100, 4470},
                                                    {4000, 4100, 3930},
                                                    {4250, 4100, 4200},
                                                    {3750, 4100, 4200},
                                                    {4000, 4360, 4200},
                                                    {4000, 3840, 4200}}};
  // In the second round, face 0's early answer is again the resting reading.
  for (int round = 0; round < 2; ++round) {
    for (int face = 0; face < 6; ++face) {
      const Bytes late = tag.Exchange(0xB4);
      const Bytes settled = tag.Exchange(0xB4);
      ASSERT_EQ(settled.size(), 7u);
      EXPECT_TRUE(ChecksumOk(settled));
      // The first answer of a pair still holds the reading before the turn.
      EXPECT_EQ(Axes(late, false), face == 0 ? resting : faces[face - 1]) << face;
      EXPECT_EQ(Axes(settled, false), faces[face]) << face;
    }
    // Any other command ends the calibration: the next starts at the first face.
    tag.Exchange('O');
  }
}

TEST(TagSessionTest, LiveAccelerometerTiltAndOrientationFollowTheAngle) {
  const struct {
    double degrees;
    std::array<int, 3> live;  // 2048 counts per g
    int tilt;                 // thousandths of g
    int orientation;          // raw counts
  } cases[] = {{0, {0, 0, 2048}, 1000, 1000},
               {30, {-1024, 0, 1774}, 866, 2000},
               {90, {-2048, 0, 0}, 0, 3000}};
  Tag newer(Quiet(213));
  Tag older(Quiet(150));
  // At 30 degrees, x is -2048 × sin 30° = -1024 and z is 2048 × cos 30° ≈ 1774. The tilt is 1000 ×
  // cos 30° ≈ 866.
  for (const auto& c : cases) {
    newer.model.set_angle_degrees(c.degrees);
    older.model.set_angle_degrees(c.degrees);
    EXPECT_EQ(Axes(newer.Exchange(0xB5), true), c.live) << c.degrees;
    // 0xB3 is asked of firmware 150 because firmware 209 and later no longer answer it, while 0xB5
    // needs 209 or later.
    EXPECT_EQ(static_cast<std::int16_t>(GetU16(older.Exchange(0xB3).data())), c.tilt) << c.degrees;
    // The three orientation counts match 1000 + 2000 × sin(angle): 1000, 2000 and 3000.
    EXPECT_EQ(GetU16(newer.Exchange(0xB2).data()), c.orientation) << c.degrees;
  }
}

TEST(TagSessionTest, ThermistorReadsTheFittedResistor) {
  TagConfig config = Quiet(213);
  // The main channel is fitted with 4220 ohms and the extra one with 6180. MeasuredOhms gives the
  // reading the quiet model returns for a given resistor.
  config.fitted_ohms = {4220, 6180};
  Tag tag(config);
  const double main = TagModel::MeasuredOhms(4220), extra = TagModel::MeasuredOhms(6180);
  EXPECT_EQ(GetU32(tag.Exchange(0xBB).data()), std::lround(main * 1000));
  // 0xBB gives milliohms and 0x52 whole ohms of the same main channel, while 0xBA reads the extra
  // channel.
  EXPECT_EQ(GetU16(tag.Exchange(0x52).data()), std::lround(main));
  EXPECT_EQ(GetU16(tag.Exchange(0xBA).data()), std::lround(extra));
  // FitResistor(0, 2740) swaps the main channel's resistor for 2740 ohms.
  tag.model.FitResistor(0, 2740);
  EXPECT_EQ(GetU32(tag.Exchange(0xBB).data()), std::lround(TagModel::MeasuredOhms(2740) * 1000));

  // Left to cycle, each burst after a pause is the next reference resistor.
  Tag cycling(Quiet(213));
  // The first burst of a cycling tag reads the 2740 reference.
  EXPECT_EQ(GetU16(cycling.Exchange(0x52).data()), std::lround(TagModel::MeasuredOhms(2740)));

  TagConfig noisy = Firmware(213);
  noisy.fitted_ohms = {2740, 2740};
  noisy.thermistor_noise = 3;
  Tag spread(noisy);
  // Over forty milliohm readings with noise 3, the spread must be more than 4 ohms and at most 6.
  std::uint32_t lowest = 0xFFFFFFFF, highest = 0;
  for (int i = 0; i < 40; ++i) {
    const std::uint32_t milliohms = GetU32(spread.Exchange(0xBB).data());
    lowest = std::min(lowest, milliohms);
    highest = std::max(highest, milliohms);
  }
  EXPECT_GT(highest - lowest, 4000u);
  EXPECT_LE(highest - lowest, 6000u);
}

TEST(TagSessionTest, ThermistorFallsSilentAfterTheGivenReadings) {
  TagConfig config = Firmware(213);
  // The limit counts all thermistor commands together, so 0xBB, 0xBA and 0x52 use up the three
  // readings between them.
  config.thermistor_fail_after = 3;
  Tag tag(config);
  // Each size is data plus checksum: four bytes for milliohms, two for ohms.
  EXPECT_EQ(tag.Exchange(0xBB).size(), 5u);
  EXPECT_EQ(tag.Exchange(0xBA).size(), 3u);
  EXPECT_EQ(tag.Exchange(0x52).size(), 3u);
  EXPECT_TRUE(tag.Exchange(0xBB).empty());
  EXPECT_TRUE(tag.Exchange(0xBA).empty());
  EXPECT_EQ(tag.Exchange(0x56).size(), 129u) << "the rest of the tag still answers";
}

TEST(TagSessionTest, BluetoothModuleFailsTheChosenStep) {
  const Bytes steps[3] = {{'$', '$', '$'}, {'S', 'U', ',', '1', '9', '\n'}, {'R', ',', '1', '\n'}};
  const std::string good[3] = {"CMD\r\n", "AOK\r\n", "Reboot!\r\n"};
  // Each step fails in turn, answering ERR or, when silent, nothing, while the steps before it
  // answer normally.
  for (int failing = 1; failing <= 3; ++failing) {
    for (const bool silent : {false, true}) {
      TagConfig config = Firmware(213);
      config.rn42_fail_step = failing;
      config.rn42_fail_silent = silent;
      Tag tag(config);
      for (int step = 1; step <= failing; ++step) {
        const std::string answer = Str(tag.Raw(steps[step - 1]));
        EXPECT_EQ(answer, step < failing ? good[step - 1] : silent ? "" : "ERR\r\n")
            << failing << " " << silent << " " << step;
      }
      EXPECT_EQ(tag.session.TakeBaudChange(), 0) << "no reboot, no new rate";
    }
  }
}

TEST(TagSessionTest, ExtraChannelReadyInvalidOrAbsent) {
  TagConfig config = Firmware(213);
  // The interval is 60 seconds and each exchange is one simulated second apart, so no second
  // reading is ready for the next 0xB8.
  config.extra_interval_ms = 60000;
  Tag tag(config);
  EXPECT_EQ(tag.Exchange(0xB8), WithChecksum({1})) << "a first reading is ready at once";
  EXPECT_EQ(tag.Exchange(0xB8), WithChecksum({0}));
  // 0xB9 returns 12 data bytes and a checksum. Byte 0 flags a valid reading, and bytes 4-5 hold a
  // value near 31000.
  const Bytes reading = tag.Exchange(0xB9);
  ASSERT_EQ(reading.size(), 13u);
  EXPECT_EQ(reading[0], 1);
  EXPECT_NEAR(GetU16(&reading[4]), 31000, 20);

  // config is reused, so the tag without the channel below also has extra_invalid set.
  config.extra_invalid = true;
  Tag invalid(config);
  EXPECT_EQ(invalid.Exchange(0xB9)[0], 0);

  config.extra_channel = false;
  Tag without(config);
  // Without the channel, 0xB8 answers 0xFF and a reading is flagged invalid.
  EXPECT_EQ(without.Exchange(0xB8), WithChecksum({0xFF}));
  EXPECT_EQ(without.Exchange(0xB9)[0], 0);
}

TEST(TagSessionTest, ClockStartsAtItsOffset) {
  TagConfig config = Firmware(213);
  // The tag clock starts three hours ahead of UTC.
  config.clock_offset_s = 3 * 3600;
  Tag tag(config);
  const std::uint8_t hours = tag.Exchange('O')[3];
  // The hour byte is BCD, so 0x17 gives 17.
  const int tag_hour = (hours >> 4) * 10 + (hours & 0x0F);
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  // A change of hour between the two readings is allowed for.
  const int expected = (utc.tm_hour + 3) % 24;
  EXPECT_TRUE(tag_hour == expected || tag_hour == (expected + 1) % 24) << tag_hour;
}

}  // namespace
}  // namespace morvane::sim
