// TagLink against a scripted peer on a real pseudo-terminal.

#include "link/tag_link.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "link/frame_checksum.h"
#include "tests/link/link_test_support.h"

namespace morvane {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::CountingClock;
using testing::CountingPort;
using testing::PtyPeer;
using testing::RecordingUi;

// Short read time-out: the tests wait for silence many times.
constexpr int kTestReadTimeoutMs = 60;

// Appends FrameChecksum of the data so the reply ends the way a checked reply must.
Bytes WithChecksum(Bytes data) {
  data.push_back(FrameChecksum(data.data(), data.size()));
  return data;
}

// Runs the link over a real pty opened with a 60 ms read time-out. The CountingPort wrapper
// records the capacity and result of each read, and the counting clock records the pauses the link
// asks for.
class TagLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(peer_.device().empty());
    auto port = OpenPort(peer_.device(), 57600, kTestReadTimeoutMs);
    ASSERT_NE(port, nullptr);
    port_ = std::make_unique<CountingPort>(std::move(port));
    // The link only borrows the port; the fixture owns it through port_.
    link_.SetPort(port_.get());
  }

  // Reads a reply after the peer has sent `reply` (the bytes wait in the line).
  std::size_t Receive(const Bytes& reply, Bytes& dest, std::size_t expected, bool checked,
                      int idle) {
    // An empty reply sends nothing, so the link meets silence.
    if (!reply.empty()) peer_.Send(reply);
    // Clears the read log so the checks count only the reads of this receive.
    port_->reads.clear();
    // The destination holds the expected length, or kMaxReply when 0 is passed, plus 8 spare
    // bytes, all set to 0xAA. With expected 2 that is 10 bytes, and any byte the link does not
    // write, or zeroes on failure, can be seen.
    dest.assign((expected == 0 ? TagLink::kMaxReply : expected) + 8, 0xAA);
    return link_.ReceiveReply(dest.data(), expected, checked, idle);
  }

  PtyPeer peer_;
  RecordingUi ui_;
  CountingClock clock_;
  TagLink link_{ui_, clock_};
  std::unique_ptr<CountingPort> port_;
};

// Below firmware 200 the command byte goes out alone (1 byte, or 1+528 with the body). From 200 up
// two more bytes follow, so a frame of 3 or 531 bytes sums to a zero FrameChecksum. Only the
// 528-byte payloads cause a pause, of 91 or 92 depending on the firmware.
TEST_F(TagLinkTest, SendCommandFramesByFirmwareAndPausesPerByte) {
  const Bytes body(528, 0x42);
  const struct {
    std::uint16_t firmware;
    std::uint8_t command;
    Bytes payload;
    Bytes expected_head;
    std::size_t expected_length;
    std::vector<unsigned> pauses;
  } cases[] = {
      {199, 0x56, {}, {0x56}, 1, {}},
      {200, 0x56, {}, {0x56, 0x98, 0x11}, 3, {}},
      {150, 0x55, body, {0x55, 0x42}, 529, {91}},
      {213, 0x55, body, {0x55, 0x42}, 531, {92}},
  };
  for (const auto& c : cases) {
    link_.SetFirmwareVersion(c.firmware);
    clock_.sleeps.clear();
    ui_.sent_bytes.clear();
    link_.SendCommand(c.command, c.payload.data(), c.payload.size());
    Bytes wire;
    // The pty may deliver the frame in pieces, so Take is called until the expected length is
    // reached or it returns nothing.
    while (wire.size() < c.expected_length) {
      const Bytes more = peer_.Take();
      if (more.empty()) break;
      wire.insert(wire.end(), more.begin(), more.end());
    }
    ASSERT_EQ(wire.size(), c.expected_length) << "firmware " << c.firmware;
    EXPECT_TRUE(std::equal(c.expected_head.begin(), c.expected_head.end(), wire.begin()));
    if (c.firmware >= 200) {
      EXPECT_EQ(FrameChecksum(wire.data(), wire.size()), 0);
    }
    EXPECT_EQ(clock_.sleeps, c.pauses) << "firmware " << c.firmware;
    // The UI gets the whole frame as one traffic entry, the same bytes that went out on the wire.
    ASSERT_EQ(ui_.sent_bytes.size(), 1u);
    EXPECT_EQ(ui_.sent_bytes[0], wire);
  }
}

TEST_F(TagLinkTest, WriteRawThrowsAwayStaleInputFirst) {
  // Stale bytes wait on the line, and the sleep lets them arrive before WriteRaw runs.
  peer_.Send(Bytes(40, 0x55));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const Bytes command = {'O'};
  link_.WriteRaw(command.data(), command.size());
  EXPECT_TRUE(ui_.Saw("Receiving noise"));
  EXPECT_EQ(peer_.Take(), command);

  // The noise is gone: a reply now is read cleanly.
  Bytes dest;
  // A clean checked reply read in full shows the stale bytes were thrown away, not left in front
  // of it.
  EXPECT_EQ(Receive(WithChecksum({1, 2}), dest, 2, true, 1), 2u);
}

// With no port set, nothing goes out and nothing is shown. ReceiveReply returns 0 and still zeroes
// the first destination byte, which started as 9.
TEST_F(TagLinkTest, WithoutAPortNothingIsSentOrShown) {
  link_.SetPort(nullptr);
  link_.SetFirmwareVersion(213);
  link_.SendCommand(0x56);
  EXPECT_TRUE(peer_.Take(100).empty());
  EXPECT_TRUE(ui_.sent_bytes.empty());
  std::uint8_t dest[4] = {9, 9, 9, 9};
  EXPECT_EQ(link_.ReceiveReply(dest, 4, true, 1), 0u);
  EXPECT_EQ(dest[0], 0);
}

// A reply shorter than expected is accepted at its own length, checked or not (4 of 10, 2 of 10).
// A lone 0xFF on a checked read gives 0 and no checksum failure is reported.
TEST_F(TagLinkTest, RepliesAcceptedAndRefused) {
  const struct {
    const char* name;
    Bytes reply;
    std::size_t expected;
    bool checked;
    std::size_t result;
    bool checksum_failed;
  } cases[] = {
      {"exact checked", WithChecksum({0x12, 0x34}), 2, true, 2, false},
      {"short checked", WithChecksum({1, 2, 3, 4}), 10, true, 4, false},
      {"exact unchecked", {'S', 't', 'o', 'r', 'e', 'd', ' ', 'O', 'K', 0}, 10, false, 10, false},
      {"short unchecked", {'O', 'K'}, 10, false, 2, false},
      {"lone checksum", {0xFF}, 4, true, 0, false},
  };
  for (const auto& c : cases) {
    ui_.status.clear();
    Bytes dest;
    EXPECT_EQ(Receive(c.reply, dest, c.expected, c.checked, 1), c.result) << c.name;
    // On success the first result bytes are the reply's data. On failure only dest[0] is checked,
    // because the link sets it to 0.
    if (c.result > 0) {
      EXPECT_TRUE(
          std::equal(dest.begin(), dest.begin() + static_cast<long>(c.result), c.reply.begin()))
          << c.name;
    } else {
      EXPECT_EQ(dest[0], 0) << c.name;
    }
    EXPECT_EQ(ui_.Saw("Checksum failed"), c.checksum_failed) << c.name;
    ASSERT_FALSE(ui_.received_bytes.empty());
    // The traffic view gets every byte that arrived, the checksum byte included.
    EXPECT_EQ(ui_.received_bytes.back(), c.reply) << c.name << ": traffic shows every byte";
  }
}

TEST_F(TagLinkTest, CorruptedChecksumFailsAndDrainsTheLine) {
  Bytes reply = WithChecksum({0x12, 0x34});
  // Flipping the low bit of the checksum byte spoils the frame. The four bytes after it stand for
  // the rest of the garbled reply, which the drain must eat.
  reply.back() ^= 0x01;
  // More of a garbled reply is still on its way.
  reply.insert(reply.end(), {0xDE, 0xAD, 0xBE, 0xEF});
  Bytes dest;
  EXPECT_EQ(Receive(reply, dest, 2, true, 1), 0u);
  EXPECT_EQ(dest[0], 0);
  EXPECT_TRUE(ui_.Saw("Checksum failed"));
  // The drain ended after ten empty one-byte reads in a row, having eaten the rest.
  ASSERT_GE(port_->reads.size(), 10u);
  for (auto it = port_->reads.end() - 10; it != port_->reads.end(); ++it) {
    EXPECT_EQ(it->capacity, 1u);
    EXPECT_EQ(it->result, 0);
  }
  // The reply right after the drain reads cleanly, which shows that none of the four extra bytes
  // were left on the line.
  EXPECT_EQ(Receive(WithChecksum({7, 8}), dest, 2, true, 1), 2u) << "the line is clean again";
}

TEST_F(TagLinkTest, LoneZeroFailsTheChecksumWithoutTheDrain) {
  Bytes dest;
  // A lone zero byte on a checked read for two bytes counts as a checksum failure.
  EXPECT_EQ(Receive({0x00}, dest, 2, true, 1), 0u);
  EXPECT_TRUE(ui_.Saw("Checksum failed"));
  // One read brought the byte, one empty read used up the idle limit; no drain.
  EXPECT_EQ(port_->reads.size(), 2u);
}

// With an idle limit of 3 and no reply, the link makes exactly three empty reads, returns 0,
// zeroes dest[0] and shows no traffic or status.
TEST_F(TagLinkTest, SilenceUsesUpTheIdleLimit) {
  Bytes dest;
  EXPECT_EQ(Receive({}, dest, 6, true, 3), 0u);
  EXPECT_EQ(dest[0], 0);
  EXPECT_EQ(port_->reads.size(), 3u);
  EXPECT_TRUE(ui_.received_bytes.empty());
  EXPECT_TRUE(ui_.status.empty());
}

TEST(TagLinkIdleTest, IdleLimitCountsAllEmptyReadsNotConsecutiveOnes) {
  // One byte, a pause, another byte, a pause: the second pause uses up a limit
  // of two even though the pauses were not in a row.
  testing::ScriptedPort port({1, 0, 1, 0, 2});
  RecordingUi ui;
  CountingClock clock;
  TagLink link(ui, clock);
  link.SetPort(&port);
  std::uint8_t dest[8];
  EXPECT_EQ(link.ReceiveReply(dest, 4, false, 2), 2u);
}

TEST(TagLinkBabbleTest, ADeviceThatNeverFallsQuietDoesNotHoldTheDrainForever) {
  // Every read brings a byte: the checksum fails and the drain must still end.
  testing::ScriptedPort port(std::vector<long>(100000, 1));
  RecordingUi ui;
  CountingClock clock;
  TagLink link(ui, clock);
  link.SetPort(&port);
  std::uint8_t dest[8];
  dest[0] = 0xAA;
  EXPECT_EQ(link.ReceiveReply(dest, 2, true, 1), 0u);
  EXPECT_EQ(dest[0], 0);
  EXPECT_TRUE(ui.Saw("Checksum failed"));
  EXPECT_LT(port.timeouts_seen.size(), 100000u);
}

// The 2001 data bytes plus a checksum make 2002 bytes, which take at least three reads of at most
// 1000. The i*7 pattern makes a misplaced byte show up.
TEST_F(TagLinkTest, LongestReplyComesInReadsOfAtMost1000Bytes) {
  Bytes data(2001);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  // The peer writes on its own thread so the receive can run while the bytes are being sent.
  std::thread tag([&] { peer_.Send(WithChecksum(data)); });
  Bytes dest;
  const std::size_t got = Receive({}, dest, 0, true, 1);  // 0 asks for the longest
  tag.join();
  ASSERT_EQ(got, 2001u);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), dest.begin()));
  EXPECT_GE(port_->reads.size(), 3u);
  for (const auto& read : port_->reads) EXPECT_LE(read.capacity, 1000u);
}

// A failed read ends the receive at once, after a single read. Unlike the other failures, dest[0]
// keeps its 0xAA.
TEST_F(TagLinkTest, ReadFailureReturnsAtOnceLeavingTheDestination) {
  peer_.Close();  // the device vanishes
  Bytes dest;
  EXPECT_EQ(Receive({}, dest, 4, true, 3), 0u);
  EXPECT_EQ(dest[0], 0xAA);
  EXPECT_EQ(port_->reads.size(), 1u);
}

// From firmware 213 on, a one-byte checked reply decides the outcome: two values pass (OK, N/A)
// and one fails, and so do silence and a bad checksum. At firmware 120 a checked text reply is
// accepted and its text, cut at its first zero byte, appears in the status.
TEST_F(TagLinkTest, AcknowledgementsOfBothGenerations) {
  const struct {
    std::uint16_t firmware;
    Bytes reply;
    bool ok;
    const char* status;
  } cases[] = {
      {213, WithChecksum({0x06}), true, "Store body; OK"},
      {213, WithChecksum({0x18}), true, "Store body; N/A"},
      {213, WithChecksum({0x15}), false, "Store body; FAILED"},
      {213, {}, false, "Store body; FAILED"},
      {213, {0x06, 0x00}, false, "Store body; FAILED"},  // bad checksum
      {120, WithChecksum({'O', 'K', 0, 'x'}), true, "Store body; OK"},
      {120, WithChecksum({'F', 'l', 'a', 's', 'h', ' ', 'O', 'K'}), true, "Store body; Flash OK"},
      {120, {}, false, "Store body; FAILED"},
  };
  for (const auto& c : cases) {
    link_.SetFirmwareVersion(c.firmware);
    ui_.status.clear();
    // The cases with no reply send nothing, so AwaitAck has to fail on silence.
    if (!c.reply.empty()) peer_.Send(c.reply);
    EXPECT_EQ(link_.AwaitAck("Store body"), c.ok) << c.status;
    ASSERT_FALSE(ui_.status.empty());
    EXPECT_EQ(ui_.status.back(), c.status);
  }
}

}  // namespace
}  // namespace morvane
