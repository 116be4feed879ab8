// The virtual tag on its pseudo-terminal, talked to through the tag link as the
// program does: pacing, the link, faults, the body file and the log.

#include "sim/virtual_tag.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "link/tag_link.h"
#include "sim/tag_contents.h"
#include "tests/link/link_test_support.h"

namespace morvane::sim {
namespace {

namespace fs = std::filesystem;
using morvane::testing::CountingClock;
using morvane::testing::RecordingUi;

class VirtualTagTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name joins the process id and the test name. Any folder left from an earlier run
    // is removed first, so each test starts empty.
    folder_ = fs::temp_directory_path() /
              ("morvane-tagsim-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // Baud 0 is the default here; tests that need the line paced at a rate set it before Start.
    options_.baud = 0;
    options_.link_path = (folder_ / "tag").string();
  }
  void TearDown() override {
    // link_ holds the raw pointer from port_.get(), so it is cleared before the port is destroyed,
    // and the port end is closed before the tag goes.
    link_.SetPort(nullptr);
    port_.reset();
    tag_.reset();
    fs::remove_all(folder_);
  }

  // The firmware version goes into options_ before the tag is built from them, and the link is
  // told the same version. A failed start returns from this helper at the ASSERT, before Open.
  void Start(std::uint16_t firmware = 213) {
    options_.tag.firmware_version = firmware;
    tag_ = std::make_unique<VirtualTag>(options_);
    std::string error;
    ASSERT_TRUE(tag_->Start(&error)) << error;
    Open();
    link_.SetFirmwareVersion(firmware);
  }
  // 57600 is the program's own line rate; a strict tag set to another rate is opened with that
  // rate instead.
  void Open(int baud = 57600) {
    port_ = OpenPort(tag_->port_path(), baud, 300);
    ASSERT_NE(port_, nullptr);
    link_.SetPort(port_.get());
  }

  // Sends the command with its optional payload and returns how many of the expected reply bytes
  // arrived; idle is passed straight to ReceiveReply.
  std::size_t Exchange(std::uint8_t command, std::uint8_t* reply, std::size_t expected,
                       const Bytes& payload = {}, int idle = 1) {
    link_.SendCommand(command, payload.data(), payload.size());
    return link_.ReceiveReply(reply, expected, true, idle);
  }

  fs::path folder_;
  VirtualTagOptions options_;
  std::unique_ptr<VirtualTag> tag_;
  std::unique_ptr<SerialPort> port_;
  RecordingUi ui_;
  CountingClock clock_;
  // Declared after ui_ and clock_ because members are built in declaration order and the link
  // takes both by reference.
  TagLink link_{ui_, clock_};
};

TEST_F(VirtualTagTest, AnswersThroughItsLinkAtTheLineRate) {
  options_.baud = 57600;
  Start(213);
  EXPECT_EQ(fs::read_symlink(options_.link_path), tag_->device_path());
  std::uint8_t body[528];
  // The body reply is 528 bytes and begins with the text BODY.
  EXPECT_EQ(Exchange(0x44, body, sizeof body), 528u);
  EXPECT_EQ(std::memcmp(body, "BODY", 4), 0);
  const std::uint8_t snapshot_request = 'O';
  link_.WriteRaw(&snapshot_request, 1);
  std::uint8_t snapshot[32];
  EXPECT_EQ(link_.ReceiveReply(snapshot, 32, true, 1), 32u);
  EXPECT_FALSE(ui_.Saw("Checksum failed"));

  tag_->Stop();
  EXPECT_FALSE(fs::exists(fs::symlink_status(options_.link_path))) << "the link goes with the tag";
}

TEST_F(VirtualTagTest, LinkSurvivesTheProgramClosingAndReopeningIt) {
  Start(150);
  std::uint8_t version[128];
  EXPECT_EQ(Exchange(0x56, version, sizeof version), 128u);
  link_.SetPort(nullptr);
  port_.reset();
  Open();
  EXPECT_EQ(Exchange(0x56, version, sizeof version), 128u);
  EXPECT_STREQ(reinterpret_cast<const char*>(version), "Pelarn v150");
}

TEST_F(VirtualTagTest, StrictTagIsUnreadableAtTheWrongBaudRate) {
  options_.baud = 19200;
  options_.strict_baud = true;
  Start(213);  // the program's line at 57600
  std::uint8_t version[128];
  // At 57600, against a tag fixed at 19200, the version reply does not arrive whole.
  EXPECT_NE(Exchange(0x56, version, sizeof version), 128u);

  link_.SetPort(nullptr);
  port_.reset();
  Open(19200);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Exchange(0x56, version, sizeof version), 128u);
  EXPECT_STREQ(reinterpret_cast<const char*>(version), "Pelarn v213");
}

TEST_F(VirtualTagTest, CorruptedRepliesFailTheChecksum) {
  options_.faults.corrupt = 1.0;
  Start(213);
  std::uint8_t version[128];
  // With every reply corrupted, the link rejects it on its checksum and hands back no bytes.
  EXPECT_EQ(Exchange(0x56, version, sizeof version), 0u);
  EXPECT_TRUE(ui_.Saw("Checksum failed"));
}

TEST_F(VirtualTagTest, DroppedBytesNeverPassAsAGoodReply) {
  options_.faults.drop = 1.0;
  Start(213);
  // The exchange is done twice, so the second command is asked after a short first reply.
  for (int i = 0; i < 2; ++i) {
    std::uint8_t version[128];
    const std::size_t got = Exchange(0x56, version, sizeof version);
    EXPECT_LT(got, 128u);
  }
}

TEST_F(VirtualTagTest, LateReplyArrivesAsNoiseBeforeTheNextCommand) {
  options_.faults.late = 1.0;
  options_.faults.late_ms = 700;  // beyond one read time-out
  Start(213);
  std::uint8_t reset_count[1];
  EXPECT_EQ(Exchange(0xB0, reset_count, 1), 0u);
  // The answer lands after the link gave up; the next command clears it away.
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  const std::uint8_t snapshot_request = 'O';
  // Writing a raw byte first clears the answer now waiting on the line after its 700 ms delay, and
  // the link reports it as noise.
  link_.WriteRaw(&snapshot_request, 1);
  EXPECT_TRUE(ui_.Saw("Receiving noise"));
}

TEST_F(VirtualTagTest, UnsolicitedNoiseIsDrainedBeforeTheNextCommand) {
  options_.faults.noise = 1.0;
  Start(213);
  std::uint8_t count[1];
  EXPECT_EQ(Exchange(0xB0, count, 1), 1u);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  // The noise sent between the two commands is cleared, and the second reply still comes back as
  // its one byte.
  EXPECT_EQ(Exchange(0xB0, count, 1), 1u);
  EXPECT_TRUE(ui_.Saw("Receiving noise"));
}

TEST_F(VirtualTagTest, DeviceVanishesAfterTheGivenBytes) {
  options_.faults.vanish_after = 100;
  Start(213);
  std::uint8_t version[128];
  EXPECT_EQ(Exchange(0x56, version, sizeof version), 0u) << "cut off after 100 bytes";
  std::uint8_t byte;
  // After the device vanishes, a read on the port fails with -1 rather than timing out with 0.
  EXPECT_EQ(port_->Read(&byte, 1), -1);
  EXPECT_TRUE(tag_->vanished());
  EXPECT_FALSE(fs::exists(fs::symlink_status(options_.link_path)));
}

TEST_F(VirtualTagTest, BodyFileIsLoadedAndEveryStoreWritten) {
  options_.body_file = (folder_ / "body.bin").string();
  auto body = DefaultBody();
  // Offset 6 of the body holds a 16-bit value; a distinct number in the file shows that the tag
  // answered from the file and not from its default body.
  PutU16(&body[6], 2468);
  std::ofstream(options_.body_file, std::ios::binary)
      .write(reinterpret_cast<const char*>(body.data()), body.size());
  Start(213);
  std::uint8_t read_back[528];
  ASSERT_EQ(Exchange(0x44, read_back, sizeof read_back), 528u);
  EXPECT_EQ(GetU16(&read_back[6]), 2468);

  PutU16(&body[6], 1357);
  // Storing the whole 528-byte body with 0x55 must rewrite the file at once, while the tag is
  // still running.
  link_.SendCommand(0x55, body.data(), body.size());
  EXPECT_TRUE(link_.AwaitAck("Store body"));
  std::ifstream file(options_.body_file, std::ios::binary);
  const Bytes saved((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_EQ(saved.size(), 528u);
  EXPECT_EQ(GetU16(&saved[6]), 1357);
}

TEST_F(VirtualTagTest, RefusesABodyFileThatIsNoBody) {
  options_.body_file = (folder_ / "body.bin").string();
  std::ofstream(options_.body_file) << "not a body";
  // A local tag is used, so TearDown has no tag_ to reset; a refused start must leave no link
  // behind.
  VirtualTag tag(options_);
  std::string error;
  EXPECT_FALSE(tag.Start(&error));
  EXPECT_NE(error.find("body"), std::string::npos);
  EXPECT_FALSE(fs::exists(fs::symlink_status(options_.link_path)));
}

TEST_F(VirtualTagTest, LogsWhatItReceived) {
  options_.log_file = (folder_ / "tag.log").string();
  Start(213);
  std::uint8_t reply[128];
  Exchange(0x56, reply, sizeof reply);
  // This frame has the same command byte as the version request but different other two bytes, and
  // the tag logs it as a wrong echo.
  const Bytes bad_frame = {0x56, 0x99, 0x10};
  link_.WriteRaw(bad_frame.data(), bad_frame.size());
  link_.ReceiveReply(reply, 128, true, 1);
  // The tag is stopped before the log file is read.
  tag_->Stop();
  std::ifstream log(options_.log_file);
  const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  // A log record lists the received bytes in hex, the command they name and the length of the
  // reply; the 129 bytes back are one more than the 128 the link keeps.
  EXPECT_NE(text.find("rx 56 98 11 -> version (129 bytes back)"), std::string::npos) << text;
  EXPECT_NE(text.find("wrong echo"), std::string::npos) << text;
}

}  // namespace
}  // namespace morvane::sim
