// A TDR download through the main window from the virtual tag: the file is the
// tag's TDR region, converted at once, while the monitor keeps off the line.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/tag_session.h"

namespace morvane {
namespace {

using testing::ReadFile;

TEST(DownloadsWiring, ATdrDownloadSavesTheRegionAndConvertsIt) {
  testing::TagSession session;
  std::string error;
  ASSERT_TRUE(session.Start(&error)) << error;
  HeadlessUi& ui = session.ui;
  HeadlessForm& form = session.form();
  const testing::TempDir& dir = session.dir;
  sim::VirtualTag& tag = *session.tag;
  ui.FireTimers();  // learns the tag and retrieves its body and flash layout
  ASSERT_TRUE(form.Enabled(433));

  const std::string path = dir / "4321_compressed.dat";
  ui.save_answers.push_back(path);
  form.Click(433);
  Controller& c = session.controller();
  EXPECT_TRUE(c.downloads().Pending());
  EXPECT_GT(c.suspend_count(), 0);
  form.Click(1051);  // held back while the download runs
  ui.RunIdle();
  EXPECT_FALSE(c.downloads().Pending());
  EXPECT_EQ(c.suspend_count(), 0);

  std::string region;
  tag.WithModel([&](sim::TagModel& m) {
    const auto start = m.flash().begin() + sim::TagModel::kTdrFirstPage * sim::TagModel::kPageSize;
    region.assign(start, start + m.tdr_used());
  });
  EXPECT_EQ(ReadFile(path), region);
  EXPECT_TRUE(std::filesystem::exists(dir / "4321_tdr.txt"));
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_NE(ui.messages.back().text.find("compressed TDR data were stored in " + path),
            std::string::npos)
      << ui.messages.back().text;
}

}  // namespace
}  // namespace morvane
