// The morvane-tagsim program as scripts start it: the device path on its first
// line, the link kept while it runs and removed when it is stopped.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "link/tag_link.h"
#include "tests/link/link_test_support.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;

class TagsimProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    link_ = (fs::temp_directory_path() / ("morvane-tagsim-program-" + std::to_string(getpid())))
                .string();
  }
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
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return {};
    pid_ = fork();
    if (pid_ == 0) {
      dup2(pipe_fds[1], STDOUT_FILENO);
      close(pipe_fds[0]);
      std::vector<char*> argv = {const_cast<char*>(MORVANE_TAGSIM_PATH)};
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(MORVANE_TAGSIM_PATH, argv.data());
      _exit(127);
    }
    close(pipe_fds[1]);
    output_ = fdopen(pipe_fds[0], "r");
    char line[256] = {};
    if (!fgets(line, sizeof line, output_)) return {};
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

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
  EXPECT_FALSE(fs::exists(fs::symlink_status(link_)));
}

TEST_F(TagsimProgramTest, RefusesBadOptions) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--fw", "abc"}, {"--noise", "2"}, {"--bogus"}, {"--baud"}}) {
    Launch(args);
    const int status = Stop(0);  // already ended; reap it
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << args[0];
    fclose(output_);
    output_ = nullptr;
  }
}

}  // namespace
}  // namespace morvane
