/*
 * Tests the action log. FormatLogDate is checked on months inside and outside 1–12 and on a year
 * below 1000. ActionLog appends each record to a global file and, for a nonzero tag, to a per-tag
 * file. Directory and file open failures become UI message boxes. EnsureLogDir creates exactly one
 * directory level. The fixture's fake clock supplies the time printed in every record, so the
 * expected texts are fixed.
 */
#include "app/action_log.h"

#include <gtest/gtest.h>

#include "platform/headless_ui.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"

namespace morvane {
namespace {

using testing::FakeClock;
using testing::ReadFile;
using testing::TempDir;

// A month outside 1–12 is printed as a plain number instead of a month name. A year below 1000 is
// padded with spaces to four places, as the last three cases show.
TEST(FormatLogDate, WritesDayMonthNameYearAndTime) {
  struct Case {
    UtcTime time;
    const char* text;
  };
  const Case cases[] = {
      {{2026, 12, 4, 20, 33, 40}, "04-Dec-2026 20:33:40"},
      {{2027, 1, 31, 0, 0, 5}, "31-Jan-2027 00:00:05"},
      {{2025, 13, 1, 1, 2, 3}, "01-13-2025 01:02:03"},
      {{2025, 0, 9, 23, 59, 59}, "09-0-2025 23:59:59"},
      {{999, 6, 1, 0, 0, 0}, "01-Jun- 999 00:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatLogDate(c.time), c.text);
}

// The log directory sits inside a fresh temporary directory and does not exist yet, so the first
// Write has to create it.
struct LogFixture : ::testing::Test {
  TempDir dir;
  HeadlessUi ui;
  FakeClock clock;
  std::string log_dir = dir / "MVlogs";
  ActionLog log{ui, clock, log_dir};
  // The host name appears only in the global log's header line, after " on ". The per-tag header
  // stops at the time.
  LogFixture() { log.SetHostName("bench-pc"); }
};

TEST_F(LogFixture, AppendsToTheGlobalAndThePerTagLog) {
  // Each record is a header line "NAME=tag @ time", then the text, then a "===" line.
  log.Write("ACTION", 517, "Save to tag");
  EXPECT_EQ(ReadFile(log_dir + "/Morvane.log"),
            "ACTION=517 @ 04-Dec-2026 20:33:40 on bench-pc\nSave to tag\n===\n");
  EXPECT_EQ(ReadFile(log_dir + "/517.log"), "ACTION=517 @ 04-Dec-2026 20:33:40\nSave to tag\n===\n");

  // Line feeds inside the text are written unchanged. The per-tag file keeps earlier records and
  // the new one is appended after them.
  log.Write("VERSION", 517, "line one\nline two");
  EXPECT_EQ(ReadFile(log_dir + "/517.log"),
            "ACTION=517 @ 04-Dec-2026 20:33:40\nSave to tag\n===\n"
            "VERSION=517 @ 04-Dec-2026 20:33:40\nline one\nline two\n===\n");
  EXPECT_TRUE(ui.messages.empty());
}

// Tag 0 writes only the global log; no "0.log" file is made.
TEST_F(LogFixture, TagZeroWritesOnlyTheGlobalLog) {
  log.Write("START", 0, "Morvane v213 starting");
  EXPECT_FALSE(std::filesystem::exists(log_dir + "/0.log"));
  EXPECT_EQ(ReadFile(log_dir + "/Morvane.log"),
            "START=0 @ 04-Dec-2026 20:33:40 on bench-pc\nMorvane v213 starting\n===\n");
}

// The missing parent is not created. Each Write tries again and fails again, so two records give
// two warning boxes, not one.
TEST_F(LogFixture, MissingParentDirectoryShowsOneBoxPerRecordAndGoesOn) {
  ActionLog orphan(ui, clock, dir / "absent/MVlogs");
  orphan.Write("ACTION", 5, "one");
  orphan.Write("ACTION", 5, "two");
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[0].text, "Cannot open log directory " + (dir / "absent/MVlogs"));
  EXPECT_EQ(ui.messages[0].caption, "Log files");
  EXPECT_EQ(ui.messages[0].icon, MessageIcon::Warning);
}

TEST_F(LogFixture, AFailingGlobalLogDoesNotStopThePerTagLog) {
  // A directory at the file's path makes the open fail without touching permissions.
  std::filesystem::create_directories(log_dir + "/Morvane.log");  // cannot be opened as a file
  log.Write("ACTION", 9, "text");
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Cannot open log file " + log_dir + "/Morvane.log");
  EXPECT_EQ(ui.messages[0].caption, "Global log file");
  // The per-tag write still happens after the global one has failed.
  EXPECT_EQ(ReadFile(log_dir + "/9.log"), "ACTION=9 @ 04-Dec-2026 20:33:40\ntext\n===\n");
}

TEST_F(LogFixture, AFailingPerTagLogIsReportedWithItsPath) {
  std::filesystem::create_directories(log_dir + "/12.log");
  log.Write("ACTION", 12, "text");
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Cannot open log file " + log_dir + "/12.log");
  EXPECT_EQ(ui.messages[0].caption, "Individual log file");
  // The global log was written even though the per-tag file could not be opened.
  EXPECT_NE(ReadFile(log_dir + "/Morvane.log"), "");
}

// A second call on an existing directory succeeds. A two-level path fails because only the last
// level is created. An existing plain file at the path also fails.
TEST(EnsureLogDir, CreatesOneLevelAndRefusesFiles) {
  TempDir dir;
  EXPECT_TRUE(EnsureLogDir(dir / "logs"));
  EXPECT_TRUE(EnsureLogDir(dir / "logs"));
  EXPECT_FALSE(EnsureLogDir(dir / "a/b"));
  std::FILE* f = std::fopen((dir / "file").c_str(), "w");
  std::fclose(f);
  EXPECT_FALSE(EnsureLogDir(dir / "file"));
}

}  // namespace
}  // namespace morvane
