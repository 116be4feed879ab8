// The morvane-tagsim program as scripts start it: the device path on its first
// line, the link kept while it runs and removed when it is stopped.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "link/tag_link.h"
#include "sim/tag_model.h"
#include "tests/link/link_test_support.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;

class TagsimProgramTest : public ::testing::Test {
 protected:
  // The link name carries the test process id, so test runs in separate processes use different
  // paths under the temporary directory.
  void SetUp() override {
    link_ = (fs::temp_directory_path() / ("morvane-tagsim-program-" + std::to_string(getpid())))
                .string();
  }
  // pid_ stays positive only while Stop has not reaped the child, so a test that failed before
  // stopping still has its program killed here. The link is removed too, in case the program died
  // before it could remove it.
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (output_) fclose(output_);
    fs::remove(link_);
  }

  // Starts the program with its output on a pipe; returns its first line.
  std::string Launch(std::vector<std::string> args) {
    // Returns an empty string when the pipe cannot be made, when the program cannot be executed
    // (the child exits 127 and the read sees end of file), or when the program ends without
    // printing.
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return {};
    pid_ = fork();
    if (pid_ == 0) {
      // The child's standard output becomes the pipe's write end, and the child closes its copy of
      // the read end.
      dup2(pipe_fds[1], STDOUT_FILENO);
      close(pipe_fds[0]);
      std::vector<char*> argv = {const_cast<char*>(MORVANE_TAGSIM_PATH)};
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(MORVANE_TAGSIM_PATH, argv.data());
      _exit(127);
    }
    // The parent closes its copy of the write end so that fgets sees end of file once the child
    // exits; otherwise a program that prints nothing would block this read forever.
    close(pipe_fds[1]);
    output_ = fdopen(pipe_fds[0], "r");
    // Only the first line is read, up to 255 characters; later output stays in output_ for later
    // reads.
    char line[256] = {};
    if (!fgets(line, sizeof line, output_)) return {};
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  // Sends the signal, waits for the child and returns the raw wait status. Signal 0 delivers
  // nothing, so Stop(0) only reaps a program that has already ended. pid_ is reset so TearDown
  // does not kill the child a second time.
  int Stop(int signal) {
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

  std::string link_;
  pid_t pid_ = -1;
  FILE* output_ = nullptr;
};

TEST_F(TagsimProgramTest, PrintsItsDeviceKeepsTheLinkAndRemovesItOnExit) {
  const std::string device = Launch({"--link", link_, "--baud", "19200", "--fw", "120"});
  // rfind from position 0 returns 0 only when the line starts with the prefix.
  ASSERT_EQ(device.rfind("/dev/pts/", 0), 0u) << device;
  ASSERT_EQ(fs::read_symlink(link_).string(), device);

  auto port = OpenPort(link_, 19200, 300);
  ASSERT_NE(port, nullptr);
  testing::RecordingUi ui;
  testing::CountingClock clock;
  TagLink link(ui, clock);
  link.SetPort(port.get());
  link.SetFirmwareVersion(120);
  link.SendCommand(0x56);
  std::uint8_t version[128];
  ASSERT_EQ(link.ReceiveReply(version, sizeof version, true, 3), 128u);
  EXPECT_STREQ(reinterpret_cast<const char*>(version), "Pelarn v120");

  const int status = Stop(SIGTERM);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // symlink_status looks at the link itself, so a link left pointing at a removed device would
  // still count as existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(link_)));
}

TEST_F(TagsimProgramTest, RefusesBadOptions) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--fw", "abc"},
           {"--noise", "2"},
           {"--bogus"},
           {"--baud"},
           {"--accel-zero", "4096,4096"},
           {"--accel-scale", "0,256,256"},
           {"--accel-zero", "4096,4096,4096,1"},
           {"--rn42-fail-step", "4"},
           {"--snapshot-bytes", "33"},
           {"--thermistor-noise", "-1"}}) {
    // Each refused set makes the program exit with status 2 before it prints anything, so Launch
    // returns empty at end of file.
    Launch(args);
    const int status = Stop(0);  // already ended; reap it
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << args[0];
    // The stream is closed here and cleared so that the next Launch opens a new one and TearDown
    // does not close this one again.
    fclose(output_);
    output_ = nullptr;
  }
}

TEST_F(TagsimProgramTest, BenchOptionsAndAnotherTagReachTheProgram) {
  const std::string device = Launch(
      {"--link", link_, "--baud", "0", "--fw", "213", "--accel-zero", "4000,4100,4200",
       "--accel-scale", "250,260,270", "--accel-noise", "0", "--angle", "90",
       "--thermistor-ohms", "6180", "--thermistor-noise", "0", "--snapshot-bytes", "26",
       "--rn42-fail-step", "1"});
  ASSERT_EQ(device.rfind("/dev/pts/", 0), 0u) << device;
  auto port = OpenPort(link_, 57600, 300);
  ASSERT_NE(port, nullptr);
  testing::RecordingUi ui;
  testing::CountingClock clock;
  TagLink link(ui, clock);
  link.SetPort(port.get());
  link.SetFirmwareVersion(213);
  // Reads two bytes as a big-endian number: 0x0F 0xA0 gives 4000.
  const auto u16 = [](const std::uint8_t* at) { return at[0] << 8 | at[1]; };

  std::uint8_t axes[6];
  link.SendCommand(0xB4);
  ASSERT_EQ(link.ReceiveReply(axes, 6, true, 3), 6u);
  // Standing on end before the calibration's first turn: x reads minus 1 g.
  EXPECT_EQ(u16(axes), 4000 - 250);
  EXPECT_EQ(u16(axes + 2), 4100);
  EXPECT_EQ(u16(axes + 4), 4200);

  std::uint8_t orientation[2];
  link.SendCommand(0xB2);
  ASSERT_EQ(link.ReceiveReply(orientation, 2, true, 3), 2u);
  EXPECT_EQ(u16(orientation), 3000);

  std::uint8_t milliohms[4];
  link.SendCommand(0xBB);
  ASSERT_EQ(link.ReceiveReply(milliohms, 4, true, 3), 4u);
  // The two big-endian halves form one 32-bit value in milliohms. It is compared with the model's
  // measured resistance for 6180 ohms, times 1000 and rounded.
  EXPECT_EQ(std::uint32_t(u16(milliohms)) << 16 | u16(milliohms + 2),
            std::lround(sim::TagModel::MeasuredOhms(6180) * 1000));

  const std::uint8_t snapshot_request = 'O';
  link.WriteRaw(&snapshot_request, 1);
  std::uint8_t snapshot[32];
  // With --snapshot-bytes 26 the reply is 26 bytes, although 32 are asked for.
  EXPECT_EQ(link.ReceiveReply(snapshot, 32, true, 1), 26u);

  const std::uint8_t escape[] = {'$', '$', '$'};
  link.WriteRaw(escape, 3);
  std::uint8_t answer[8] = {};
  EXPECT_EQ(link.ReceiveReply(answer, 5, false, 3), 5u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(answer), 3), "ERR");

  // SIGUSR1: another tag is plugged in.
  kill(pid_, SIGUSR1);
  char line[256] = {};
  std::string said;
  // Reads the program's later output line by line until a line mentions another tag or the pipe
  // ends.
  while (said.find("another tag") == std::string::npos && fgets(line, sizeof line, output_))
    said = line;
  EXPECT_NE(said.find("body number 4322"), std::string::npos) << said;
  link.WriteRaw(&snapshot_request, 1);
  ASSERT_EQ(link.ReceiveReply(snapshot, 32, true, 1), 26u);
  // The new tag's body number also sits big-endian at bytes 20 and 21 of its snapshot.
  EXPECT_EQ(u16(snapshot + 20), 4322);
}

}  // namespace
}  // namespace morvane
