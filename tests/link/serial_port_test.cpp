// The POSIX serial port on pseudo-terminals, and the ways an open can fail.

#include "platform/serial_port.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/link/link_test_support.h"

namespace morvane {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::PtyPeer;

// Every case must give nullptr: a path that does not exist, a regular file, a directory, the null
// device, a FIFO and the empty path.
TEST(OpenPortTest, DevicesThatCannotBeSerialLinksGiveNull) {
  // The process id in the folder name keeps concurrent runs of the suite from sharing files.
  const auto folder =
      std::filesystem::temp_directory_path() / ("morvane-serial-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const auto plain_file = folder / "not-a-tty";
  std::ofstream(plain_file) << "text";
  const auto fifo = folder / "fifo";
  // A blocking open of a FIFO waits for a writer, so this is the case the time check below is most
  // likely to catch.
  mkfifo(fifo.c_str(), 0600);

  const std::string cases[] = {
      (folder / "missing").string(),
      plain_file.string(),
      folder.string(),
      "/dev/null",
      fifo.string(),
      "",
  };
  for (const auto& path : cases) {
    const auto started = std::chrono::steady_clock::now();
    // The third argument is the read time-out in milliseconds, as ReadTimeoutMs later reports it.
    EXPECT_EQ(OpenPort(path, 57600, 300), nullptr) << path;
    // Not a timing requirement, a hang detector: an open must never wait on a device.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << path;
  }
  std::filesystem::remove_all(folder);
}

// Only one open of a device may exist at a time. Resetting the first handle closes it, and after
// that the device can be opened again.
TEST(OpenPortTest, APortInUseIsBusy) {
  PtyPeer peer;
  auto first = OpenPort(peer.device(), 19200, 300);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(OpenPort(peer.device(), 19200, 300), nullptr);
  first.reset();
  EXPECT_NE(OpenPort(peer.device(), 19200, 300), nullptr) << "free again once closed";
}

TEST(SerialPortTest, BytesPassUnchangedBothWays) {
  PtyPeer peer;
  auto port = OpenPort(peer.device(), 57600, 300);
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(port->Name(), peer.device());
  // Line ends, XON/XOFF, the interrupt and end-of-file characters and 8-bit
  // bytes must all be plain data on a raw line.
  const Bytes tricky = {'\r', '\n', 0x11, 0x13, 0x03, 0x04, 0x1A, 0x7F, 0xFF, 0x00, 0x80, '\r'};
  peer.Send(tricky);
  Bytes got;
  std::uint8_t buffer[64];
  // A read may bring only part of what was sent, so results are collected until all twelve bytes
  // are in. A zero or negative result fails at once instead of looping.
  while (got.size() < tricky.size()) {
    const long n = port->Read(buffer, sizeof buffer);
    ASSERT_GT(n, 0);
    got.insert(got.end(), buffer, buffer + n);
  }
  EXPECT_EQ(got, tricky);

  EXPECT_TRUE(port->Write(tricky.data(), tricky.size()));
  EXPECT_EQ(peer.Take(), tricky);
}

// At a 100 ms time-out an idle line reads 0. The time-out is then raised to 5000 ms while a thread
// sends three bytes after 30 ms; Read must return when they arrive, not when the time-out ends.
TEST(SerialPortTest, ReadWaitsForTheFirstByteThenReturnsWhatIsThere) {
  PtyPeer peer;
  auto port = OpenPort(peer.device(), 57600, 100);
  ASSERT_NE(port, nullptr);
  std::uint8_t buffer[16];
  EXPECT_EQ(port->Read(buffer, sizeof buffer), 0) << "nothing within the time-out";

  std::thread tag([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    peer.Send({1, 2, 3});
  });
  port->SetReadTimeoutMs(5000);
  EXPECT_EQ(port->ReadTimeoutMs(), 5000);
  long n = port->Read(buffer, sizeof buffer);
  tag.join();
  // The first byte ends the wait; whatever came with it is returned too.
  ASSERT_GE(n, 1);
  while (n < 3) {
    // Later reads write after the n bytes already in the buffer, so buffer[2] == 3 also checks
    // that the bytes stayed in order.
    const long more = port->Read(buffer + n, sizeof buffer - static_cast<std::size_t>(n));
    ASSERT_GT(more, 0);
    n += more;
  }
  EXPECT_EQ(buffer[2], 3);
}

TEST(SerialPortTest, VanishedDeviceIsAReadFailure) {
  PtyPeer peer;
  auto port = OpenPort(peer.device(), 57600, 200);
  ASSERT_NE(port, nullptr);
  peer.Close();
  std::uint8_t buffer[8];
  // The peer has closed, so the read fails and gives -1, not the 0 of a time-out.
  EXPECT_EQ(port->Read(buffer, sizeof buffer), -1);
}

// The 20 ms sleep lets the 45 bytes reach the port before the drain counts them. Afterwards the
// 300 ms time-out is back and nothing is left to read.
TEST(DrainInputTest, DiscardsWhatWaitsAndCountsIt) {
  PtyPeer peer;
  auto port = OpenPort(peer.device(), 57600, 300);
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(DrainInput(*port), 0u);
  peer.Send(Bytes(45, 0x5A));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(DrainInput(*port), 45u);
  EXPECT_EQ(port->ReadTimeoutMs(), 300) << "the read time-out is put back";
  std::uint8_t buffer[8];
  EXPECT_EQ(port->Read(buffer, sizeof buffer), 0);
}

// A full read of 8 bytes makes the drain read again, and a short or empty read stops it: 8+8+3 is
// 19 and 8+8+8+0 is 24. A failed read makes the whole count 0, even after 8 bytes. Each drain read
// uses a 1 ms time-out, and the port's time-out is back at 300 afterwards.
TEST(DrainInputTest, FullChunksKeepItReadingAndAFailureCountsAsNothing) {
  const struct {
    std::vector<long> reads;
    std::size_t discarded;
  } cases[] = {
      {{8, 8, 3}, 19},
      {{8, 8, 8, 0}, 24},
      {{0}, 0},
      {{8, -1}, 0},
  };
  for (const auto& c : cases) {
    testing::ScriptedPort port(c.reads);
    EXPECT_EQ(DrainInput(port), c.discarded);
    for (int timeout : port.timeouts_seen) EXPECT_EQ(timeout, 1);
    EXPECT_EQ(port.ReadTimeoutMs(), 300);
  }
}

}  // namespace
}  // namespace morvane
