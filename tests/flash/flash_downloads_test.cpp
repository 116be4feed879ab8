// Downloads and erase against a tag scripted in memory: what goes on the
// line, what lands in the file and what the user is shown.

#include "flash/flash_downloads.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "resources/progress_dialogs.h"
#include "tests/flash/download_fixture.h"

namespace morvane {
namespace {

using testing::BigEndian;
using testing::Bytes;
using testing::ReadFile;
using testing::ScriptedDownload;

// Byte i is i*7 + i/256 cut to 8 bits. Byte 0 is 0 and byte 256 is 1, so each 256-byte block
// differs from the others, and a block read from the wrong address shows up as a mismatch.
Bytes Pattern(std::size_t size) {
  Bytes b(size);
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  return b;
}

// Returns the bytes as a string so they compare directly with ReadFile's content.
std::string Slice(const Bytes& b, std::size_t start, std::size_t count) {
  return std::string(b.begin() + static_cast<long>(start),
                     b.begin() + static_cast<long>(start + count));
}

// The three regions sit back to back over the 16384-byte pattern, starting at 0, 4096 and 12288.
FlashMap SmallMap() {
  FlashMap map;
  map.buffers = {0, 4095, 4096, 4096};
  map.tdr = {4096, 12287, 8192, 0};
  map.debug = {12288, 16383, 4096, 0};
  return map;
}

// A 16 kB flash laid out as SmallMap, with `used` bytes in one region.
void UseSmallFlash(ScriptedDownload& d, FlashRegion FlashMap::*region, std::uint32_t used) {
  // The region's used count is set only through the query, so it reaches the download when the
  // download asks the host for the flash map.
  d.tag->flash = Pattern(16384);
  d.host.query = [region, used] {
    FlashMap map = SmallMap();
    (map.*region).used = used;
    return map;
  };
}

// One row per download button: the suggested file, the dialog texts, the status lines and the
// summary each kind must produce. In start_lines, "@" marks where the chosen path is expected.
struct KindCase {
  const char* name;
  int button;
  FlashRegion FlashMap::*region;  // null: the entire flash
  const char* default_name;
  const char* title;
  const char* filter;
  int dialog;
  std::vector<std::string> start_lines;
  const char* box;  // printf with the kB and the path
};

// The Buffers row has no start lines because its download shows no status line before stepping.
const KindCase kKinds[] = {
    {"Tdr",
     433,
     &FlashMap::tdr,
     "512_compressed.dat",
     "Save TDR data to file",
     "Data files (*.dat);;All files (*.*)",
     kTdrProgressDialogId,
     {"Downloading TDR data to", "@"},
     "%.1fkB compressed TDR data were stored in %s\n"},
    {"Debug",
     414,
     &FlashMap::debug,
     "512_debug.txt",
     "Save flash contents to file",
     "Text files (*.txt);;All files (*.*)",
     kDownloadProgressDialogId,
     {"Downloading debug data to", "@"},
     "%.1fkB debugging data were stored in %s\n\nOpen this file?"},
    {"Buffers",
     404,
     &FlashMap::buffers,
     "512_buffers.dat",
     "Save contents of tag's internal buffers to file",
     "Data files (*.dat);;All files (*.*)",
     kDownloadProgressDialogId,
     {},
     "%.1fkB buffer data were stored in %s\n"},
    {"EntireFlash",
     301,
     nullptr,
     "512_entire.dat",
     "Save entire flash memory to file",
     "Data files (*.dat);;All files (*.*)",
     kDownloadProgressDialogId,
     {"Downloading flash memory", "@"},
     "%.1fkB flash contents were stored in %s\n"},
};

// Named in test listings by the button, not by the bytes of the case.
void PrintTo(const KindCase& k, std::ostream* out) {
  *out << k.name;
}

class EveryDownload : public ::testing::TestWithParam<KindCase> {};

// Runs each kind end to end against the same 16 kB pattern.
TEST_P(EveryDownload, SavesTheRegionThroughItsDialogsAndReports) {
  const KindCase& k = GetParam();
  ScriptedDownload d;
  d.tag->flash = Pattern(16384);
  FlashMap map = SmallMap();
  if (k.region) (map.*k.region).used = 600;  // blocks of 256, 256 and 88
  d.host.query = [map] { return map; };
  d.host.map = k.region ? FlashMap{} : map;  // Dump All takes the last query's map
  const std::string path = d.dir / k.default_name;
  d.ui.save_answers.push_back(path);

  // RunCommand only arms the job. It asks for the file, opens the progress dialog and raises the
  // suspend count, and no block moves until RunSteps.
  ASSERT_TRUE(d.downloads.RunCommand(k.button));
  ASSERT_EQ(d.ui.save_requests.size(), 1u);
  EXPECT_EQ(d.ui.save_requests[0].suggested_name, k.default_name);
  EXPECT_EQ(d.ui.save_requests[0].title, k.title);
  EXPECT_EQ(d.ui.save_requests[0].filter, k.filter);
  // Only the region downloads query the flash map. The entire-flash download works from the map
  // the host already holds, which is why host.map was set only for it.
  EXPECT_EQ(d.host.queries, k.region ? 1 : 0);
  ASSERT_NE(d.downloads.job().dialog, nullptr);
  EXPECT_EQ(d.Dialog().TemplateId(), k.dialog);
  EXPECT_EQ(d.Dialog().Text(kProgressTransferred), "0");
  EXPECT_EQ(d.Dialog().Text(kProgressTimeRemaining), "---:--");
  EXPECT_TRUE(d.downloads.Pending());
  // The suspend count stays raised for the whole job and returns to 0 once the job ends.
  EXPECT_EQ(d.host.suspend_count, 1);
  std::vector<std::string> lines = k.start_lines;
  for (auto& line : lines)
    if (line == "@") line = path;
  EXPECT_EQ(d.host.status, lines);

  d.RunSteps();
  EXPECT_FALSE(d.downloads.Pending());
  EXPECT_FALSE(d.downloads.Active());
  EXPECT_EQ(d.host.suspend_count, 0);

  // The entire-flash download reads all 16384 bytes from address 0, while a region download reads
  // the 600 used bytes from the region's start.
  const std::uint32_t start = k.region ? (map.*k.region).start : 0;
  const std::uint32_t count = k.region ? 600 : 16384;
  const std::string file = ReadFile(path);
  if (k.region) {
    // Each block asks for its own address and length.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> asked;
    // The fixture answers 0xF3 with the flash bytes at a 4-byte big-endian address, for a 2-byte
    // big-endian length.
    for (const Bytes& w : d.tag->CommandsOf(0xF3)) {
      ASSERT_EQ(w.size(), 9u);  // command, address, length, echo, checksum
      asked.emplace_back(BigEndian(&w[1], 4), BigEndian(&w[5], 2));
    }
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = {
        {start, 256}, {start + 256, 256}, {start + 512, 88}};
    EXPECT_EQ(asked, expected);
    EXPECT_EQ(file, Slice(d.tag->flash, start, count));
  } else {
    // The entire-flash file carries a 16-byte header ahead of the raw flash.
    ASSERT_EQ(file.size(), 16u + count);
    EXPECT_EQ(file.substr(16), Slice(d.tag->flash, 0, count));
  }

  ASSERT_FALSE(d.ui.messages.empty());
  const ShownMessage& box = d.ui.messages.back();
  EXPECT_EQ(box.caption, "Flash download completed");
  char text[512];
  // Kilobytes are count / 1024 with one decimal, so 600 bytes print as 0.6kB and 16384 bytes as
  // 16.0kB.
  std::snprintf(text, sizeof text, k.box, count / 1024.0, path.c_str());
  EXPECT_EQ(box.text, text);
}

// Each instance is named after the row's name field rather than its index.
INSTANTIATE_TEST_SUITE_P(Kinds, EveryDownload, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// As the window runs it: the idle pass steps the download, the button only arms it.
TEST(FlashDownload, TheIdlePassRunsTheDownloadOnceTheButtonWokeIt) {
  ScriptedDownload d;
  UseSmallFlash(d, &FlashMap::tdr, 5000);
  // The idle task runs while DownloadStep reports work, so RunIdle's count is the number of
  // working steps.
  d.ui.SetIdleTask([&d] { return d.downloads.DownloadStep(); });
  d.ui.save_answers.push_back(d.dir / "512_compressed.dat");
  d.downloads.RunCommand(433);
  // 5000 bytes take 20 blocks (19 of 256 bytes and one of 136), so the idle pass runs more than 20
  // times.
  EXPECT_GT(d.ui.RunIdle(), 20);
  EXPECT_FALSE(d.downloads.Active());
  EXPECT_EQ(ReadFile(d.dir / "512_compressed.dat"), Slice(d.tag->flash, 4096, 5000));
  EXPECT_EQ(d.ui.RunIdle(), 0);  // asleep until the next command wakes it
}

// The buffer region is 1001 full blocks plus a final 10-byte block, which makes 1002 block
// requests.
TEST(FlashDownload, TheSnapshotQuestionFollowsEveryThousandthBlockRequest) {
  ScriptedDownload d;
  const std::uint32_t count = 1001 * 256 + 10;
  d.tag->flash = Pattern(count);
  d.host.query = [count] {
    FlashMap map;
    map.buffers = {0, count - 1, count, count};
    return map;
  };
  d.tag->unanswered = 0;
  d.ui.save_answers.push_back(d.dir / "b.dat");
  d.downloads.RunCommand(404);
  d.RunSteps();

  std::vector<std::uint8_t> order;
  for (const Bytes& w : d.tag->writes) order.push_back(w[0]);
  // The writes are the 1002 block requests plus one snapshot request.
  ASSERT_EQ(order.size(), 1002u + 1u);
  // The snapshot request comes right after the thousandth block request, at index 1000.
  EXPECT_EQ(order[999], 0xF3);
  EXPECT_EQ(order[1000], 0x4F);
  const Bytes snapshot = {0x4F, 0x4F + 0x42};  // framed for firmware 213
  // Its second byte is 0x4F + 0x42 = 0x91, and the checksum covers both of the first two bytes.
  EXPECT_EQ(d.tag->writes[1000], (Bytes{0x4F, 0x91, FrameChecksum(snapshot.data(), 2)}));
  // With 1002 block requests, the thousand-block mark is crossed only once.
  EXPECT_EQ(std::count(order.begin(), order.end(), 0x4F), 1);
  EXPECT_EQ(ReadFile(d.dir / "b.dat"), Slice(d.tag->flash, 0, count));
}

TEST(FlashDownload, ABlockWithoutAnswerIsAskedForAgain) {
  ScriptedDownload d;
  UseSmallFlash(d, &FlashMap::tdr, 1000);
  d.ui.save_answers.push_back(d.dir / "t_compressed.dat");
  d.downloads.RunCommand(433);
  d.RunUntil(256);
  d.tag->unanswered = 2;
  d.RunSteps();
  const auto asked = d.tag->CommandsOf(0xF3);
  // 1000 bytes take 4 blocks (256, 256, 256 and 232). The two lost requests add two repeats of the
  // second block's address, giving 6 requests, three of them for address 4352.
  ASSERT_EQ(asked.size(), 6u);
  EXPECT_EQ(BigEndian(&asked[1][1], 4), 4096u + 256);
  EXPECT_EQ(BigEndian(&asked[2][1], 4), 4096u + 256);
  EXPECT_EQ(BigEndian(&asked[3][1], 4), 4096u + 256);
  EXPECT_EQ(ReadFile(d.dir / "t_compressed.dat"), Slice(d.tag->flash, 4096, 1000));
}

TEST(FlashDownload, NoiseThatSlipsPastTheChecksumIsCaughtByTheBytesBehindIt) {
  ScriptedDownload d;
  UseSmallFlash(d, &FlashMap::tdr, 1000);
  d.ui.save_answers.push_back(d.dir / "t_compressed.dat");
  d.downloads.RunCommand(433);
  d.RunUntil(256);
  // One noise byte ahead of the second block, chosen so that it and the
  // block's 256 data bytes pass as a block with its checksum.
  Bytes shifted(d.tag->flash.begin() + 4096 + 256, d.tag->flash.begin() + 4096 + 512);
  shifted.insert(shifted.begin(), 0);
  for (int x = 0; x < 256; ++x) {
    shifted[0] = static_cast<std::uint8_t>(x);
    if (FrameChecksum(shifted.data(), shifted.size()) == 0) break;
  }
  // Fails the test if no byte value from 0 to 255 gives a checksum of 0.
  ASSERT_EQ(FrameChecksum(shifted.data(), shifted.size()), 0);
  d.tag->before_next_reply = {shifted[0]};
  d.RunSteps();
  // The file still holds exactly the right 1000 bytes, so the shifted block never reached it.
  EXPECT_EQ(ReadFile(d.dir / "t_compressed.dat"), Slice(d.tag->flash, 4096, 1000));
  EXPECT_TRUE(d.host.SawStatus("Receiving noise"));
  EXPECT_EQ(d.tag->CommandsOf(0xF3).size(), 5u);  // the second block twice
}

// A tag that stops answering: the dialog says so, Cancel ends the job, the
// partial file stays and is not converted.
TEST(FlashDownload, AStalledDownloadShowsItAndCancelKeepsThePartialFile) {
  ScriptedDownload d;
  UseSmallFlash(d, &FlashMap::tdr, 8000);
  const std::string path = d.dir / "512_compressed.dat";
  d.ui.save_answers.push_back(path);
  d.downloads.RunCommand(433);
  d.RunUntil(1024);
  // So many unanswered requests keep the tag silent for the rest of the test.
  d.tag->unanswered = 1 << 30;
  const std::uint64_t stalled_at = d.clock.steady_ms;
  // Each empty read advances the fake clock by the read time-out, so the ten-second cap bounds the
  // wait in fake time.
  while (d.Dialog().Text(kProgressTimeRemaining) != "stalled") {
    ASSERT_TRUE(d.downloads.DownloadStep());
    ASSERT_LT(d.clock.steady_ms - stalled_at, 10'000u);
  }
  // The stall is shown only after at least three seconds of silence.
  EXPECT_GE(d.clock.steady_ms - stalled_at, 3000u);
  EXPECT_TRUE(d.host.SawStatus("Download stalled: no reply from tag"));
  // Only the four blocks received before the silence count, which is 1024 bytes.
  EXPECT_EQ(d.downloads.job().bytes_done, 1024u);

  // Cancel from the dialog ends the job at once. No step remains, and the summary reads
  // "abandoned".
  d.Dialog().Click(kProgressCancel);
  EXPECT_FALSE(d.downloads.Pending());
  EXPECT_FALSE(d.downloads.DownloadStep());
  EXPECT_EQ(d.host.suspend_count, 0);
  ASSERT_EQ(d.ui.messages.size(), 1u);
  EXPECT_EQ(d.ui.messages[0].caption, "Flash download abandoned");
  // The 1024 bytes print as 1.0kB.
  EXPECT_EQ(d.ui.messages[0].text, "1.0kB compressed TDR data were stored in " + path + "\n");
  EXPECT_EQ(ReadFile(path), Slice(d.tag->flash, 4096, 1024));
  // An abandoned TDR download is not converted, so no converted text file appears.
  EXPECT_FALSE(std::filesystem::exists(d.dir / "512_tdr.txt"));
  EXPECT_EQ(d.ui.RunPosted(), 1);  // the dialog goes once its own command has returned
}

TEST(FlashDownload, ADeviceThatFailsIsRetriedWithoutSpinningUntilCancel) {
  ScriptedDownload d;
  UseSmallFlash(d, &FlashMap::debug, 3000);
  d.ui.save_answers.push_back(d.dir / "512_debug.txt");
  d.ui.message_answers.push_back(kAnswerNo);
  d.downloads.RunCommand(414);
  d.RunUntil(512);
  d.tag->gone = true;
  const std::uint64_t gone_at = d.clock.steady_ms;
  // While every read and write fails, each of the 600 steps still reports work, so the job stays
  // alive until Cancel.
  for (int i = 0; i < 600; ++i) ASSERT_TRUE(d.downloads.DownloadStep());
  // Each failed request waits a step's time before the next.
  EXPECT_GE(d.clock.steady_ms - gone_at, 100u * FlashDownloads::kStepWaitMs);
  EXPECT_EQ(d.Dialog().Text(kProgressTimeRemaining), "stalled");
  d.downloads.Cancel();
  // Cancel keeps the 512 bytes already written and opens nothing.
  EXPECT_EQ(ReadFile(d.dir / "512_debug.txt"), Slice(d.tag->flash, 12288, 512));
  EXPECT_TRUE(d.ui.opened_files.empty());
  EXPECT_EQ(d.ui.messages.back().caption, "Flash download abandoned");
}

TEST(FlashDownload, APortClosedUnderARunningDownloadIsLeftAlone) {
  ScriptedDownload d;
  UseSmallFlash(d, &FlashMap::debug, 3000);
  d.ui.save_answers.push_back(d.dir / "512_debug.txt");
  d.downloads.RunCommand(414);
  d.RunUntil(256);
  d.downloads.DownloadStep();     // the next request is out
  d.connection.UserDisconnect();  // and its port is gone
  // With its port closed, steps keep returning true but add no bytes, so bytes_done stays at the
  // 256 received before.
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(d.downloads.DownloadStep());
  EXPECT_EQ(d.downloads.job().bytes_done, 256u);
  d.downloads.Cancel();
  EXPECT_EQ(d.ui.messages.front().caption, "Flash download abandoned");
}

TEST(FlashDownload, ProgressShowsTheShareTheKilobytesAndTheTimeLeft) {
  ScriptedDownload d;
  UseSmallFlash(d, &FlashMap::debug, 4096);
  d.ui.save_answers.push_back(d.dir / "512_debug.txt");
  d.downloads.RunCommand(414);
  d.RunUntil(1024);
  auto& dialog = static_cast<HeadlessForm&>(d.Dialog());
  // 1024 of 4096 bytes shows as 25 on a bar whose range is 100.
  EXPECT_EQ(dialog.Progress(kProgressBar), (std::pair<int, int>{25, 100}));
  EXPECT_EQ(dialog.Text(kProgressTransferred), "1.0");
  EXPECT_NE(dialog.Text(kProgressTimeRemaining), "---:--");
  // Once bytes have arrived, the time left is a five-character mm:ss text.
  EXPECT_EQ(dialog.Text(kProgressTimeRemaining).size(), 5u);
}

TEST(FlashDownload, ADialogThatCannotBeMadeGivesTheJobUp) {
  ScriptedDownload d;
  UseSmallFlash(d, &FlashMap::tdr, 700);
  // Makes the headless UI fail to create the progress dialog.
  d.ui.refuse_dialogs = true;
  d.ui.save_answers.push_back(d.dir / "a.dat");
  d.downloads.RunCommand(433);
  ASSERT_EQ(d.ui.messages.size(), 1u);
  EXPECT_EQ(d.ui.messages[0].caption, "Create Download Dialog");
  EXPECT_EQ(d.ui.messages[0].text.rfind("Error x", 0), 0u);
  EXPECT_FALSE(d.downloads.Pending());
  EXPECT_FALSE(d.downloads.Active());
  EXPECT_FALSE(d.downloads.DownloadStep());
  EXPECT_EQ(d.host.suspend_count, 0);
  // The job is given up before any block is requested.
  EXPECT_TRUE(d.tag->CommandsOf(0xF3).empty());

  // Nothing of the abandoned job is left in the way of the next one.
  d.ui.refuse_dialogs = false;
  d.ui.save_answers.push_back(d.dir / "b.dat");
  d.downloads.RunCommand(433);
  d.RunSteps();
  // The second run reads all 700 bytes, so nothing of the failed job carried over.
  EXPECT_EQ(ReadFile(d.dir / "b.dat"), Slice(d.tag->flash, 4096, 700));
}

TEST(FlashDownload, AFileThatCannotBeWrittenIsReportedAndNeverCountsAsComplete) {
  // /dev/full opens but fails every write, which drives the write-error path. Systems without it
  // skip the test.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ScriptedDownload d;
  UseSmallFlash(d, &FlashMap::tdr, 700);
  d.ui.save_answers.push_back("/dev/full");
  d.downloads.RunCommand(433);
  d.RunSteps();
  EXPECT_FALSE(d.downloads.Active());
  // The write error comes first, followed by the "abandoned" summary, never the "completed" one.
  ASSERT_EQ(d.ui.messages.size(), 2u);
  EXPECT_EQ(d.ui.messages[0].caption, "Flash download");
  EXPECT_EQ(d.ui.messages[0].text.rfind("Can't write to /dev/full\n", 0), 0u);
  EXPECT_EQ(d.ui.messages[1].caption, "Flash download abandoned");
  EXPECT_EQ(d.tag->CommandsOf(0xF3).size(), 1u);  // no more asked once the disk refused
  EXPECT_EQ(d.host.suspend_count, 0);
}

TEST(FlashDownload, NothingStartsWithoutAFileOrWithoutData) {
  struct Case {
    int button;
    FlashMap map;
    std::optional<std::string> answer;  // "@": a file in a missing folder
    std::vector<std::string> lines;
    std::size_t save_dialogs;
  };
  FlashMap empty;
  // A TDR or debug region with nothing used is refused before any save dialog. An unanswered save
  // dialog cancels with a status line of its own per kind. A path in a missing folder fails to
  // open, and the status line names the path.
  const Case cases[] = {
      {433, empty, std::nullopt, {"TDR memory is empty"}, 0},
      {414, empty, std::nullopt, {"Flash is empty"}, 0},
      {433,
       [] {
         FlashMap m = SmallMap();
         m.tdr.used = 5;
         return m;
       }(),
       std::nullopt,
       {"TDR download cancelled"},
       1},
      {414,
       [] {
         FlashMap m = SmallMap();
         m.debug.used = 5;
         return m;
       }(),
       std::nullopt,
       {"Flash download cancelled"},
       1},
      {404, SmallMap(), std::nullopt, {"Flash save operation cancelled"}, 1},
      {301, SmallMap(), std::nullopt, {"Flash download cancelled"}, 1},
      {433,
       [] {
         FlashMap m = SmallMap();
         m.tdr.used = 5;
         return m;
       }(),
       "@",
       {"Can't write to file", "@"},
       1},
      {404, SmallMap(), "@", {"Can't write to", "@"}, 1},
      {301, SmallMap(), "@", {"Can't write to file", "@"}, 1},
  };
  for (const Case& c : cases) {
    ScriptedDownload d;
    d.host.map = c.map;
    // The query holds c by reference. This is sound because d, and with it the query, ends with
    // this iteration while c lives in the array.
    d.host.query = [&c] { return c.map; };
    const std::string missing = d.dir / "no/such/folder/x.dat";
    if (c.answer) d.ui.save_answers.push_back(*c.answer == "@" ? missing : *c.answer);
    d.downloads.RunCommand(c.button);
    std::vector<std::string> lines = c.lines;
    for (auto& line : lines)
      if (line == "@") line = missing;
    EXPECT_EQ(d.host.status, lines) << c.button;
    EXPECT_EQ(d.ui.save_requests.size(), c.save_dialogs) << c.button;
    EXPECT_FALSE(d.downloads.Active()) << c.button;
    // No case leaves the suspend count raised.
    EXPECT_EQ(d.host.suspend_count, 0);
  }
}

TEST(FlashDownload, AnEmptyBufferRegionWaitsForCancelAndCountsAsComplete) {
  ScriptedDownload d;
  d.host.query = [] { return FlashMap{}; };
  const std::string path = d.dir / "512_buffers.dat";
  d.ui.save_answers.push_back(path);
  d.downloads.RunCommand(404);
  // With no used bytes, the job is active but has nothing pending. DownloadStep returns false, and
  // the job waits for Cancel.
  EXPECT_TRUE(d.downloads.Active());
  EXPECT_FALSE(d.downloads.Pending());
  EXPECT_FALSE(d.downloads.DownloadStep());
  // A second download cannot take over the job's file and dialog.
  d.downloads.RunCommand(301);
  EXPECT_EQ(d.ui.save_requests.size(), 1u);

  // Cancelling an empty job reports "completed", because all 0 bytes were stored, and the empty
  // file remains.
  d.Dialog().Click(kProgressCancel);
  ASSERT_EQ(d.ui.messages.size(), 1u);
  EXPECT_EQ(d.ui.messages[0].caption, "Flash download completed");
  EXPECT_EQ(d.ui.messages[0].text, "0.0kB buffer data were stored in " + path + "\n");
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(d.host.suspend_count, 0);
}

TEST(FlashDownload, AConversionThatFailsIsReportedOnceBeforeTheSummary) {
  ScriptedDownload d;
  d.tag->flash.assign(16384, 0xF4);  // a byte no block begins with
  d.tag->flash[4096] = 0xFE;         // a dry block, which the unknown code ends
  d.host.query = [] {
    FlashMap map = SmallMap();
    map.tdr.used = 300;
    return map;
  };
  const std::string path = d.dir / "512_compressed.dat";
  d.ui.save_answers.push_back(path);
  d.downloads.RunCommand(433);
  d.RunSteps();
  // Exactly two messages: the conversion warning first, then the "completed" summary.
  ASSERT_EQ(d.ui.messages.size(), 2u);
  EXPECT_EQ(d.ui.messages[0].icon, MessageIcon::Warning);
  EXPECT_EQ(d.ui.messages[0].caption.rfind("Problem converting TDR data at byte ", 0), 0u)
      << d.ui.messages[0].caption;
  EXPECT_NE(d.ui.messages[0].text, "");
  EXPECT_EQ(d.ui.messages[1].caption, "Flash download completed");
}

TEST(FlashDownload, ACprTagsTdrDataIsNotConverted) {
  ScriptedDownload d;
  d.tag->flash = Pattern(16384);
  d.host.cpr = true;
  d.host.query = [] {
    FlashMap map = SmallMap();
    map.tdr.used = 300;
    return map;
  };
  const std::string path = d.dir / "512_compressed.dat";
  d.ui.save_answers.push_back(path);
  d.downloads.RunCommand(433);
  d.RunSteps();
  // A CPR tag gets a single message, and its TDR file is not converted.
  ASSERT_EQ(d.ui.messages.size(), 1u);
  // The 300 bytes print as 0.3kB.
  EXPECT_EQ(d.ui.messages[0].text, "0.3kB compressed CPR data were retrived.\nRun Teaselr " + path +
                                       " to decompress this file\n");
  EXPECT_EQ(d.ui.messages[0].caption, "Flash download completed");
  // The folder holds only the downloaded file, so no conversion output was written.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(d.dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(FlashDownload, ADebugFileIsOpenedOnlyWhenTheUserSaysYes) {
  for (int answer : {kAnswerYes, kAnswerNo}) {
    ScriptedDownload d;
    const std::string text = "Sample 1\nnothing\n";
    d.tag->flash = Pattern(16384);
    // The 17-byte debug text is placed at the debug region's start, 12288, and the used count
    // covers exactly that text.
    std::copy(text.begin(), text.end(), d.tag->flash.begin() + 12288);
    d.host.query = [&text] {
      FlashMap map = SmallMap();
      map.debug.used = static_cast<std::uint32_t>(text.size());
      return map;
    };
    const std::string path = d.dir / "512_debug.txt";
    d.ui.save_answers.push_back(path);
    d.ui.message_answers.push_back(answer);
    d.downloads.RunCommand(414);
    d.RunSteps();
    // Only a Yes answer opens the file.
    EXPECT_EQ(d.ui.opened_files,
              answer == kAnswerYes ? std::vector<std::string>{path} : std::vector<std::string>{});
    EXPECT_EQ(ReadFile(d.dir / "512_samples.txt"), "1\n");  // split before the question
  }
}

// For firmware 200 and above, the fixture answers erase with the one byte in ack. Below 200, it
// answers with old_text followed by a NUL. lines are the status lines expected afterwards.
struct EraseCase {
  std::uint16_t firmware;
  int answer;
  std::uint8_t ack;
  const char* old_text;
  bool erased;
  std::vector<std::string> lines;
};

// Names each case by its firmware and answer.
void PrintTo(const EraseCase& c, std::ostream* out) {
  *out << "firmware " << c.firmware << (c.answer == kAnswerYes ? ", yes" : ", no");
}

class Erase : public ::testing::TestWithParam<EraseCase> {};

TEST_P(Erase, AsksThenErasesAndResetsTheUsedTexts) {
  const EraseCase& c = GetParam();
  ScriptedDownload d(c.firmware);
  d.tag->erase_ack = c.ack;
  d.tag->old_erase_answer = c.old_text;
  d.ui.message_answers.push_back(c.answer);
  // Both texts are preset so the test can see whether an erase resets them to "0".
  d.ui.MainForm().SetText(213, "12kB");
  d.ui.MainForm().SetText(231, "40kB");
  d.downloads.RunCommand(197);
  ASSERT_EQ(d.ui.messages.size(), 1u);
  EXPECT_EQ(d.ui.messages[0].text, "Erase contents of tag's memory?");
  EXPECT_EQ(d.ui.messages[0].caption, "Erase flash");
  EXPECT_EQ(d.ui.messages[0].buttons, MessageButtons::YesNo);
  // The erase command 0xF2 is sent only after a Yes answer.
  EXPECT_EQ(d.tag->CommandsOf(0xF2).size(), c.answer == kAnswerYes ? 1u : 0u);
  EXPECT_EQ(d.host.status, c.lines);
  EXPECT_EQ(d.ui.MainForm().Text(213), c.erased ? "0" : "12kB");
  EXPECT_EQ(d.ui.MainForm().Text(231), c.erased ? "0" : "40kB");
}

// From firmware 200, ack 0x06 shows OK, 0x18 shows N/A and 0x15 shows FAILED, and only 0x15 leaves
// the texts unchanged. Below 200, the tag's own text is shown: "Flash erased OK" resets the texts,
// while "Busy" does not.
INSTANTIATE_TEST_SUITE_P(
    Firmware, Erase,
    ::testing::Values(
        EraseCase{
            213, kAnswerNo, 0x06, "", false, {"TDR and Debug memory erase: ", "Command cancelled"}},
        EraseCase{213, kAnswerYes, 0x06, "", true, {"Reset Flash; OK"}},
        EraseCase{200, kAnswerYes, 0x18, "", true, {"Reset Flash; N/A"}},
        EraseCase{200, kAnswerYes, 0x15, "", false, {"Reset Flash; FAILED"}},
        EraseCase{199, kAnswerYes, 0, "Flash erased OK", true, {"Reset Flash; Flash erased OK"}},
        EraseCase{150, kAnswerYes, 0, "Busy", false, {"Reset Flash; Busy"}}),
    [](const auto& info) {
      // The names join firmware and case index, because firmware 200 appears in two cases.
      return "Firmware" + std::to_string(info.param.firmware) + "Case" + std::to_string(info.index);
    });

}  // namespace
}  // namespace morvane
