// morvane-cli as a workshop runs it against the virtual tag: the body read,
// edited by hand, stored and read back; downloads copied byte for byte and
// resumed; bad body files refused before anything is stored.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "config/body_fields.h"
#include "sim/virtual_tag.h"
#include "tdr/sample_deployment.h"
#include "tests/support/temp_dir.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;

// status stays -1 when the program could not be started at all.
struct CliRun {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Searching again from at + 1 also counts overlapping matches; a text without the part gives 0.
int Occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

void WriteFile(const std::string& path, const std::string& text) {
  // Binary mode writes the text byte for byte, so line ends are exactly the ones the test built.
  std::ofstream(path, std::ios::binary) << text;
}

// Replaces the value of `key` in a key=value text.
std::string WithValue(const std::string& text, const std::string& key, const std::string& value) {
  // Brackets in the key are escaped, so "ptt_hex[0]" matches literally; (^|\n) ties the match to
  // the start of a line, and "$1" puts the newline back. Every matching line is replaced, and a
  // key that is absent leaves the text unchanged, as happens with the short files among the
  // bad-body cases.
  return std::regex_replace(
      text,
      std::regex("(^|\n)" + std::regex_replace(key, std::regex(R"([\[\]])"), R"(\$&)") + "=[^\n]*"),
      "$1" + key + "=" + value);
}

class CliAgainstTag : public ::testing::Test {
 protected:
  // Each test gets its own tag, link and tag log inside the temporary folder, and baud and
  // vanish_after go straight into the simulator options. The PTT list written afterwards holds the
  // tag's first PTT, which the store checks look up.
  void StartTag(std::uint16_t firmware, int baud = 0, long long vanish_after = -1) {
    sim::VirtualTagOptions o;
    o.tag.firmware_version = firmware;
    o.baud = baud;
    o.faults.vanish_after = vanish_after;
    o.link_path = dir / "tag";
    o.log_file = dir / "tag.log";
    tag = std::make_unique<sim::VirtualTag>(o);
    std::string error;
    ASSERT_TRUE(tag->Start(&error)) << error;
    WriteFile(dir / "ptt_list.ini", "47317409 2D2C9AD SEALS\n47317426 2D2C9BE WHALES\n");
  }

  // Runs the program in the test's folder against the tag.
  CliRun Cli(const std::string& arguments, bool with_tag = true) {
    // The shell first changes into the test folder, so relative paths such as -o body.txt and the
    // default download names end up there.
    std::string command = "cd '" + dir.path().string() + "' && " + MORVANE_CLI + " " + arguments;
    if (with_tag)
      command += " --port '" + (dir / "tag") + "' --log-dir '" + (dir / "MVlogs") +
                 "' --ptt-list '" + (dir / "ptt_list.ini") + "'";
    // Standard error goes to a file, so the pipe carries only standard output and the two can be
    // checked separately.
    command += " 2>'" + (dir / "stderr") + "'";
    CliRun run;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    const int status = pclose(pipe);
    // A program ended by a signal reports 128 plus the signal number, as the shell does, so SIGINT
    // gives 130.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.err = ReadFile(dir / "stderr");
    return run;
  }

  // Starts the program in the test's folder without waiting for it.
  pid_t Spawn(const std::vector<std::string>& arguments) {
    // The argument strings are built before fork and argv points into them, so `all` must live
    // until execv; the child then only makes system calls.
    std::vector<std::string> all = {MORVANE_CLI};
    all.insert(all.end(), arguments.begin(), arguments.end());
    for (const std::string& option :
         {std::string("--port"), dir / "tag", std::string("--log-dir"), dir / "MVlogs"})
      all.push_back(option);
    std::vector<char*> argv;
    for (std::string& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const std::string folder = dir.path().string(), err = dir / "stderr";
    // Running the program directly, without a shell, makes pid the program itself, so a signal
    // sent to pid reaches the program.
    const pid_t pid = fork();
    if (pid == 0) {
      const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      // Exit code 127 marks a child that could not open its standard error file, enter the folder
      // or start the program.
      if (fd < 0 || ::chdir(folder.c_str()) != 0 || ::dup2(fd, 2) < 0) _exit(127);
      ::execv(argv[0], argv.data());
      _exit(127);
    }
    return pid;
  }
  // Uses the same status convention as Cli and returns -1 when waitpid does not report this child.
  static int ExitStatus(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  // Waits, generously, until the file holds at least `bytes`.
  bool WaitForFile(const std::string& path, std::uintmax_t bytes) {
    // 12000 polls of 10 ms allow up to two minutes.
    for (int i = 0; i < 12000; ++i) {
      std::error_code error;
      // On error file_size returns the largest uintmax_t, which would pass the size test, hence
      // the separate error check.
      if (fs::file_size(path, error) >= bytes && !error) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  std::vector<std::uint8_t> TagBody() {
    std::vector<std::uint8_t> body;
    tag->WithModel([&](sim::TagModel& m) { body.assign(m.body().begin(), m.body().end()); });
    return body;
  }
  std::uint16_t TagU16(const BodyField& field) {
    const auto body = TagBody();
    // The body stores numbers big-endian: the bytes 0x03 0x09 read as 777.
    return static_cast<std::uint16_t>(body[field.offset] << 8 | body[field.offset + 1]);
  }
  // The region runs from the first TDR page for as many bytes as the model reports used, so it is
  // empty after an erase.
  std::string TdrRegion() {
    std::string region;
    tag->WithModel([&](sim::TagModel& m) {
      const auto start =
          m.flash().begin() + sim::TagModel::kTdrFirstPage * sim::TagModel::kPageSize;
      region.assign(start, start + m.tdr_used());
    });
    return region;
  }

  TempDir dir;
  std::unique_ptr<sim::VirtualTag> tag;
};

class EachGeneration : public CliAgainstTag, public ::testing::WithParamInterface<int> {
 protected:
  // Each test in this suite runs against a tag with the firmware given by the instantiation below.
  void SetUp() override { StartTag(static_cast<std::uint16_t>(GetParam())); }
};

TEST_P(EachGeneration, RetrieveEditStoreAndRetrieveAgain) {
  CliRun retrieved = Cli("retrieve -o body.txt");
  ASSERT_EQ(retrieved.status, 0) << retrieved.err;
  const std::string body = ReadFile(dir / "body.txt");
  // rfind from position 0 can only match at the start, so this checks how the file opens.
  ASSERT_EQ(body.rfind("BODY=4321\nRetrieved at ", 0), 0u) << body;
  EXPECT_NE(body.find("\ntest_interval_secs=60\n"), std::string::npos) << body;
  // One read, one record, as when the window's tick reads a newly connected tag.
  EXPECT_EQ(Occurrences(ReadFile(dir / "MVlogs/4321.log"), "BODY=4321\nRetrieved at "), 1);

  // Only the interval changes, so the preview must list exactly one change.
  WriteFile(dir / "edited.txt", WithValue(body, "test_interval_secs", "777"));
  // Without --yes the change is shown and not stored.
  CliRun preview = Cli("store edited.txt");
  EXPECT_EQ(preview.status, 1);
  EXPECT_EQ(preview.out, "test_interval_secs: 60 -> 777\n");
  EXPECT_NE(preview.err.find("add --yes"), std::string::npos) << preview.err;
  // The preview exits with 1 and leaves the tag's value as it was.
  EXPECT_EQ(TagU16(body::test_interval_secs), 60);

  CliRun stored = Cli("store edited.txt --yes");
  EXPECT_EQ(stored.status, 0) << stored.out << stored.err;
  EXPECT_NE(stored.out.find("1 change(s) stored and read back"), std::string::npos) << stored.out;
  EXPECT_EQ(TagU16(body::test_interval_secs), 777);
  // The store's record, and the read that checked it.
  const std::string log = ReadFile(dir / "MVlogs/4321.log");
  EXPECT_EQ(Occurrences(log, "BODY=4321\nStored at "), 1);
  // The log keeps the records of every run in this test, so the count includes the first retrieve
  // as well as the reads made by the two store runs.
  EXPECT_EQ(Occurrences(log, "BODY=4321\nRetrieved at "), 4);

  CliRun again = Cli("retrieve");
  EXPECT_EQ(again.status, 0);
  EXPECT_NE(again.out.find("\ntest_interval_secs=777\n"), std::string::npos) << again.out;
  // Storing the same file again changes nothing and sends no body.
  CliRun unchanged = Cli("store edited.txt --yes");
  EXPECT_EQ(unchanged.status, 0);
  EXPECT_NE(unchanged.out.find("No change"), std::string::npos) << unchanged.out;
}

TEST_P(EachGeneration, TdrDownloadIsTheTagsBytesAndResumesToTheSameFile) {
  CliRun whole = Cli("download tdr -o whole.dat");
  ASSERT_EQ(whole.status, 0) << whole.err;
  const std::string region = TdrRegion();
  // The region is larger than 10000 bytes, so the kept prefixes of 256 and 5000 bytes are true
  // partial copies.
  ASSERT_GT(region.size(), 10000u);
  EXPECT_EQ(ReadFile(dir / "whole.dat"), region);
  // The converted text is named after the output file: whole.dat gives whole_tdr.txt.
  EXPECT_TRUE(fs::exists(dir / "whole_tdr.txt"));
  const std::string text = ReadFile(dir / "whole_tdr.txt");
  EXPECT_FALSE(text.empty());

  // What an interrupted download leaves: a prefix, cut inside or at the end
  // of a block, or nothing at all.
  for (std::size_t kept : {std::size_t{0}, std::size_t{256}, std::size_t{5000}, region.size()}) {
    SCOPED_TRACE(kept);
    WriteFile(dir / "part.dat", region.substr(0, kept));
    CliRun resumed = Cli("download tdr -o part.dat --resume");
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    // Whatever was kept, the resumed file ends as the whole region, and its conversion is the same
    // text as that of the uninterrupted copy.
    EXPECT_EQ(ReadFile(dir / "part.dat"), region);
    EXPECT_EQ(ReadFile(dir / "part_tdr.txt"), text);
  }
}

// Every EachGeneration test runs once against firmware 120 and once against firmware 213.
INSTANTIATE_TEST_SUITE_P(Firmware, EachGeneration, ::testing::Values(120, 213));

TEST_F(CliAgainstTag, BadBodyFilesAreRefusedWithTheirLineAndNothingIsStored) {
  StartTag(213);
  ASSERT_EQ(Cli("retrieve -o body.txt").status, 0);
  const std::string body = ReadFile(dir / "body.txt");
  const std::vector<std::uint8_t> before = TagBody();

  struct Case {
    const char* name;
    std::string file;
    std::string expected;  // in standard error
  };
  const Case cases[] = {
      {"unknown key", body + "colour=blue\n", "bad.txt:100: unknown key 'colour'"},
      {"malformed line", "BODY=4321\nthis is not a setting\n", "bad.txt:2: not a key=value line"},
      {"key twice", "n_ptts=1\nn_ptts=1\n", "bad.txt:2: 'n_ptts' is given twice"},
      {"invalid PTT hex", WithValue(body, "ptt_hex[0]", "XYZ"),
       "bad.txt:6: 'XYZ' is not a valid hex PTT identity"},
      {"PTT hex not the register's", WithValue(body, "ptt_hex[0]", "2D2C9BE"),
       "bad.txt:6: PTT 1 is 47317409, which ptt_list.ini gives as '2D2C9AD'"},
      {"unregistered PTT number", WithValue(body, "ptt_decimal[0]", "47317999"),
       "bad.txt:6: PTT 1 (47317999) is not in the PTT list"},
      {"out of range", WithValue(body, "keller_max_depth", "70000"),
       "bad.txt:12: 'keller_max_depth' needs a whole number from 0 to 65535, not '70000'"},
      {"negative", WithValue(body, "wet_dry_threshold", "-1"),
       "'wet_dry_threshold' needs a whole number"},
      {"not a number", WithValue(body, "mV_per_bar", "half"), "'mV_per_bar' needs a number"},
      {"text too long", WithValue(body, "FTP_server", std::string(40, 'x')),
       "'FTP_server' is longer than its 23 characters"},
      {"another tag's body", WithValue(body, "BODY", "4322"),
       "bad.txt:1: the file is for body 4322 but the tag is body 4321"},
      {"derived value the form does not set", WithValue(body, "n_ptts", "2"),
       "'n_ptts' cannot be set"},
      {"flag not yes or no", WithValue(body, "potting", "7"), "'potting' is a yes/no setting"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each file also carries a valid change, which must not reach the tag either.
    WriteFile(dir / "bad.txt", WithValue(c.file, "test_interval_secs", "999"));
    CliRun run = Cli("store bad.txt --yes");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.expected), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("nothing was stored"), std::string::npos) << run.err;
  }
  // After all the cases the tag's body is byte for byte what it was, and the tag's log records no
  // body store command.
  EXPECT_EQ(TagBody(), before);
  EXPECT_EQ(ReadFile(dir / "tag.log").find("store body"), std::string::npos);
}

TEST_F(CliAgainstTag, SecretsStayMaskedAndAMaskedSecretIsKept) {
  StartTag(213);
  // memcpy copies each string together with its terminating zero, 8 and 14 bytes.
  tag->WithModel([](sim::TagModel& m) {
    std::memcpy(m.body().data() + body::gprs_pass.offset, "hunter2", 8);
    std::memcpy(m.body().data() + body::FTP_user.offset, "seal:pa55word", 14);
  });
  CliRun masked = Cli("retrieve -o body.txt");
  ASSERT_EQ(masked.status, 0) << masked.err;
  const std::string body = ReadFile(dir / "body.txt");
  EXPECT_NE(body.find("\ngprs_pass=********\n"), std::string::npos) << body;
  EXPECT_NE(body.find("\nFTP_user=seal:********\n"), std::string::npos) << body;
  EXPECT_EQ(body.find("hunter2"), std::string::npos);
  // The program's general log must not hold the secret either.
  EXPECT_EQ(ReadFile(dir / "MVlogs/Morvane.log").find("hunter2"), std::string::npos);

  CliRun shown = Cli("retrieve --show-secrets");
  EXPECT_NE(shown.out.find("\ngprs_pass=hunter2\n"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("\nFTP_user=seal:pa55word\n"), std::string::npos) << shown.out;

  // A masked value keeps the tag's secret; a new FTP user keeps its password.
  std::string edited = WithValue(body, "FTP_user", "walrus:********");
  // The interval change gives the store something to write besides the FTP user.
  edited = WithValue(edited, "test_interval_secs", "120");
  WriteFile(dir / "edited.txt", edited);
  CliRun stored = Cli("store edited.txt --yes");
  EXPECT_EQ(stored.status, 0) << stored.err;
  // The printed list of changes keeps the password masked.
  EXPECT_EQ(stored.out.find("pa55word"), std::string::npos) << stored.out;
  CliRun after = Cli("retrieve --show-secrets");
  EXPECT_NE(after.out.find("\ngprs_pass=hunter2\n"), std::string::npos) << after.out;
  EXPECT_NE(after.out.find("\nFTP_user=walrus:pa55word\n"), std::string::npos) << after.out;
}

TEST_F(CliAgainstTag, InfoDownloadsAndErase) {
  StartTag(213);
  CliRun info = Cli("info");
  ASSERT_EQ(info.status, 0) << info.err;
  for (const char* line :
       {"Firmware:     213\n", "Version:      Pelarn v213\n", "Body:         4321\n",
        "Reset count:  3\n", "TDR      start 0x00001000"})
    EXPECT_NE(info.out.find(line), std::string::npos) << line << "\n" << info.out;

  CliRun ports = Cli("ports");
  EXPECT_EQ(ports.status, 0);
  // The port list must name the virtual tag's link.
  EXPECT_NE(ports.out.find(dir / "tag"), std::string::npos) << ports.out;

  // A folder that does not exist makes the download fail with 1.
  CliRun unwritable = Cli("download buffers -o no-such-folder/b.dat");
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_NE(unwritable.err.find("no download: Can't write to"), std::string::npos)
      << unwritable.err;

  // The window's file name when no -o is given.
  CliRun buffers = Cli("download buffers");
  EXPECT_EQ(buffers.status, 0) << buffers.err;
  // Without -o the file is named from the body number, here 4321_buffers.dat, and the buffers
  // region is 4096 bytes.
  EXPECT_EQ(fs::file_size(dir / "4321_buffers.dat"), 4096u);
  // The window's question after a debug download is printed with the answer
  // given for the user: nothing is opened.
  CliRun debug = Cli("download debug -o debug.txt");
  EXPECT_EQ(debug.status, 0) << debug.err;
  EXPECT_NE(debug.err.find("Flash download completed: "), std::string::npos) << debug.err;
  EXPECT_NE(debug.err.find("Open this file? [No]\n"), std::string::npos) << debug.err;
  EXPECT_GT(fs::file_size(dir / "debug.txt"), 0u);

  // A file longer than the tag's region is not something to resume.
  WriteFile(dir / "4321_buffers.dat", ReadFile(dir / "4321_buffers.dat") + "extra");
  CliRun too_long = Cli("download buffers --resume");
  EXPECT_EQ(too_long.status, 1);
  EXPECT_NE(too_long.err.find("not an unfinished copy"), std::string::npos) << too_long.err;
  EXPECT_EQ(fs::file_size(dir / "4321_buffers.dat"), 4096u + 5);

  CliRun refused = Cli("erase");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("add --yes"), std::string::npos);
  // Without --yes the TDR data are still there.
  EXPECT_FALSE(TdrRegion().empty());
  CliRun erased = Cli("erase --yes");
  EXPECT_EQ(erased.status, 0) << erased.err;
  EXPECT_TRUE(TdrRegion().empty());
  CliRun empty = Cli("download tdr -o empty.dat");
  EXPECT_EQ(empty.status, 0) << empty.err;
  EXPECT_NE(empty.err.find("TDR memory is empty"), std::string::npos) << empty.err;
  // An empty region gives a message and no output file.
  EXPECT_FALSE(fs::exists(dir / "empty.dat"));
}

TEST_F(CliAgainstTag, ADownloadStoppedByCtrlCResumesToTheWholeFile) {
  StartTag(213, 57600);  // paced, so that the download is still running when stopped
  const std::string path = dir / "part.dat";
  const pid_t pid = Spawn({"download", "tdr", "-o", "part.dat", "--quiet"});
  ASSERT_GT(pid, 0);
  // Waits until at least 2048 bytes are on disk, so the interrupt falls inside the copy.
  ASSERT_TRUE(WaitForFile(path, 2048));
  ::kill(pid, SIGINT);
  // 130 is 128 plus SIGINT's number 2; ExitStatus gives 130 both when the program exits with that
  // code and when the signal ends it.
  EXPECT_EQ(ExitStatus(pid), 130);
  const std::string err = ReadFile(dir / "stderr");
  EXPECT_NE(err.find("interrupted: "), std::string::npos) << err;
  EXPECT_NE(err.find("--resume"), std::string::npos) << err;
  const std::string region = TdrRegion();
  const std::string partial = ReadFile(path);
  ASSERT_LT(partial.size(), region.size());
  // What was written before the interrupt is a correct prefix of the region, and no converted text
  // is made from it.
  EXPECT_EQ(partial, region.substr(0, partial.size()));
  EXPECT_FALSE(fs::exists(dir / "part_tdr.txt"));

  CliRun resumed = Cli("download tdr -o part.dat --resume");
  EXPECT_EQ(resumed.status, 0) << resumed.err;
  // The resume starts at the file's size, which is the first byte not yet copied.
  EXPECT_NE(resumed.err.find("Resuming part.dat at byte " + std::to_string(partial.size())),
            std::string::npos)
      << resumed.err;
  EXPECT_EQ(ReadFile(path), region);
  EXPECT_TRUE(fs::exists(dir / "part_tdr.txt"));
}

TEST_F(CliAgainstTag, ATagThatGoesSilentEndsTheDownloadAfterTheTimeout) {
  // vanish_after is 20000, so the tag goes silent before the copy reaches 20000 bytes, and the
  // download has to end by the timeout.
  StartTag(213, 0, 20000);
  CliRun run = Cli("download tdr -o part.dat --timeout 2");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("no reply from the tag: "), std::string::npos) << run.err;
  const std::string partial = ReadFile(dir / "part.dat");
  EXPECT_LT(partial.size(), 20000u);
  // A download cut off by silence still leaves only bytes that match the tag.
  EXPECT_EQ(partial, TdrRegion().substr(0, partial.size()));
}

TEST_F(CliAgainstTag, AWholeFlashCopyResumesBehindItsHeader) {
  StartTag(213);
  std::string flash;
  tag->WithModel([&](sim::TagModel& m) { flash.assign(m.flash().begin(), m.flash().end()); });
  // Resumed a little before the end: the header is kept, not asked for again.
  const std::string header = "0123456789abcdef";
  // The 16-byte header is followed by all but the last 1000 flash bytes. The resume must count its
  // offset from behind the header, so the file ends as the header plus the whole flash.
  WriteFile(dir / "all.dat", header + flash.substr(0, flash.size() - 1000));
  CliRun run = Cli("download all -o all.dat --resume");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(dir / "all.dat"), header + flash);
}

TEST_F(CliAgainstTag, SetTimeAndMonitor) {
  StartTag(213);
  CliRun set = Cli("set-time");
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_NE(set.out.find("clock set, the tag reads "), std::string::npos) << set.out;
  CliRun monitor = Cli("monitor --count 2");
  EXPECT_EQ(monitor.status, 0) << monitor.err;
  // --count 2 gives exactly two reading lines.
  EXPECT_EQ(std::count(monitor.out.begin(), monitor.out.end(), '\n'), 2) << monitor.out;
  EXPECT_NE(monitor.out.find("depth_ad="), std::string::npos) << monitor.out;
}

TEST_F(CliAgainstTag, UsageErrorsAndAMissingTag) {
  // with_tag is false, so no port, log folder or PTT list is added.
  CliRun help = Cli("--help", false);
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: morvane-cli COMMAND", 0), 0u);
  for (const char* arguments :
       {"", "fly", "info --count 3", "retrieve --baud 9600", "download", "download photos", "store",
        "monitor --count many", "retrieve -o"}) {
    SCOPED_TRACE(arguments);
    CliRun run = Cli(arguments, false);
    // Exit code 2 marks a usage error: an empty or unknown command, an unknown download subject,
    // an option the command does not take, a count that is not a number, or -o with no name.
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("morvane-cli"), std::string::npos) << run.err;
  }
  CliRun nobody = Cli(
      "info --port '" + (dir / "no-such-tag") + "' --log-dir '" + (dir / "MVlogs") + "'", false);
  // Exit code 1 marks a failure at run time, here no tag at the given path.
  EXPECT_EQ(nobody.status, 1);
  EXPECT_NE(nobody.err.find("no tag answered on"), std::string::npos) << nobody.err;
}

TEST_F(CliAgainstTag, ConvertSharesTheConverter) {
  const std::string path = dir / "9_compressed.dat";
  // The arguments are the size and the seed of the sample stream.
  const auto bytes = tdr::MakeSampleDeployment(100000, 3);
  WriteFile(path, std::string(bytes.begin(), bytes.end()));
  CliRun run = Cli("convert 9_compressed.dat", false);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("9_compressed.dat: "), std::string::npos) << run.out;
  // "_compressed" is dropped from the name, so 9_compressed.dat gives 9_tdr.txt.
  EXPECT_TRUE(fs::exists(dir / "9_tdr.txt"));
  // A missing input fails with 1.
  EXPECT_EQ(Cli("convert missing.dat", false).status, 1);
}

}  // namespace
}  // namespace morvane
