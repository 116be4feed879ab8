// morvane-convert as a user runs it: messages and exit status for good files and
// for every way a file can be wrong.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tdr/sample_deployment.h"

namespace {

namespace fs = std::filesystem;

// status stays -1 when the tool could not be started.
struct ToolRun {
  int status;
  std::string output;  // standard output and standard error
};

ToolRun Convert(const std::string& arguments) {
  // 2>&1 sends standard error into the same pipe, so output holds both streams.
  std::string command = std::string(MORVANE_CONVERT) + " " + arguments + " 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  ToolRun run{-1, {}};
  if (pipe == nullptr) return run;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  const int status = pclose(pipe);
  // Gives the exit status, or 128 plus the signal number when the tool was ended by a signal.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

class ConvertCli : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's with a unique name and creates the folder, so each test gets a
    // folder of its own.
    std::string pattern = (fs::temp_directory_path() / "morvane-cli-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
  }
  // Removes the folder together with everything the tool wrote into it.
  void TearDown() override { fs::remove_all(folder_); }

  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  // Writes the bytes unchanged and returns the full path, ready to pass to the tool.
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(Path(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return Path(name);
  }

  fs::path folder_;
};

TEST_F(ConvertCli, HelpAndUsageErrors) {
  ToolRun help = Convert("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.output.rfind("Usage: morvane-convert [OPTION]... FILE...\n", 0), 0u);
  EXPECT_NE(help.output.find("--out-dir"), std::string::npos);

  // Each case is a usage error: exit code 2 and a pointer to --help.
  for (const char* arguments : {"", "--bogus x.dat", "--out-dir", "--make-sample x.dat",
                                "--make-sample x.dat --size lots"}) {
    SCOPED_TRACE(arguments);
    ToolRun run = Convert(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find("Try 'morvane-convert --help'"), std::string::npos) << run.output;
  }
}

TEST_F(ConvertCli, ConvertsAGoodFileAndSaysWhatItWrote) {
  const std::string input =
      Write("512_compressed.dat", morvane::tdr::MakeSampleDeployment(100000, 2));
  ToolRun run = Convert(input);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find(input + ": "), std::string::npos);
  EXPECT_NE(run.output.find(" TDR lines, "), std::string::npos) << run.output;
  // Output names come from the input name: 512_compressed.dat gives 512_tdr.txt and 512_accel.txt.
  EXPECT_TRUE(fs::exists(Path("512_tdr.txt")));
  EXPECT_TRUE(fs::exists(Path("512_accel.txt")));
}

TEST_F(ConvertCli, EveryKindOfBadInputGetsAClearMessageAndFails) {
  std::vector<std::uint8_t> stream = morvane::tdr::MakeSampleDeployment(50000, 3);
  // The first 20000 bytes of a valid stream, so the data stop in the middle.
  std::vector<std::uint8_t> cut(stream.begin(), stream.begin() + 20000);
  // A folder with a .dat name checks that a directory is refused and not read.
  fs::create_directory(Path("folder.dat"));
  struct {
    std::string input;
    std::string message;
  } cases[] = {
      {Write("cut.dat", cut), "FAILED: truncated, the data end at byte 20000 (0x4e20)"},
      {Write("empty.dat", {}), "FAILED: empty file"},
      {Path("folder.dat"), "FAILED: is a directory"},
      {Path("missing.dat"), "FAILED: No such file or directory"},
      {Write("garbage.dat", {0x00, 0x11, 0x22}), "FAILED: no TDR data found"},
      {Write("unknown.dat", {0xF6, 0x00, 0xF3}),
       "FAILED at byte 3 (0x3): Unknown code f3 at byte 3"},
  };
  // Every bad input exits with 1, and its message is prefixed by the input path exactly as given.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    ToolRun run = Convert(c.input);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(c.input + ": " + c.message), std::string::npos) << run.output;
  }
  EXPECT_TRUE(fs::exists(Path("cut_tdr.txt"))) << "what the cut file holds is still written";
}

TEST_F(ConvertCli, OneBadFileAmongGoodOnesFailsTheRunButNotTheOthers) {
  const std::string good = Write("good.dat", morvane::tdr::MakeSampleDeployment(30000, 4));
  fs::create_directory(Path("out"));
  // The missing file comes first, so its failure must not stop the good file after it.
  ToolRun run = Convert("--out-dir " + Path("out") + " " + Path("missing.dat") + " " + good);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("1 of 2 files failed"), std::string::npos) << run.output;
  EXPECT_TRUE(fs::exists(Path("out/good_tdr.txt")));
  // With --out-dir the output goes there and not beside the input.
  EXPECT_FALSE(fs::exists(Path("good_tdr.txt")));
}

TEST_F(ConvertCli, MakesSampleStreamsOfTheSizeAsked) {
  ASSERT_EQ(Convert("--make-sample " + Path("a.dat") + " --size 70000 --seed 9").status, 0);
  ASSERT_EQ(Convert("--make-sample " + Path("b.dat") + " --size 70000 --seed 9").status, 0);
  // Sizes accept a k suffix: 2k is 2048 bytes.
  ASSERT_EQ(Convert("--make-sample " + Path("c.dat") + " --size 2k").status, 0);
  EXPECT_EQ(fs::file_size(Path("a.dat")), 70000u);
  EXPECT_EQ(fs::file_size(Path("c.dat")), 2048u);
  std::ifstream a(Path("a.dat"), std::ios::binary), b(Path("b.dat"), std::ios::binary);
  std::stringstream text_a, text_b;
  text_a << a.rdbuf();
  text_b << b.rdbuf();
  // The same seed gives the same bytes, and those match the library call with the same size and
  // seed.
  EXPECT_EQ(text_a.str(), text_b.str());
  auto expected = morvane::tdr::MakeSampleDeployment(70000, 9);
  EXPECT_EQ(text_a.str(), std::string(expected.begin(), expected.end()));
}

}  // namespace
