// A TDR download through the main window from the virtual tag: the file is the
// tag's TDR region, converted at once, while the monitor keeps off the line.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/shell.h"
#include "platform/headless_ui.h"
#include "sim/virtual_tag.h"
#include "tests/support/temp_dir.h"

namespace morvane {
namespace {

using testing::ReadFile;
using testing::TempDir;

TEST(DownloadsWiring, ATdrDownloadSavesTheRegionAndConvertsIt) {
  TempDir dir;
  sim::VirtualTagOptions o;
  o.tag.firmware_version = 213;
  o.baud = 0;
  o.link_path = dir / "tag";
  sim::VirtualTag tag(o);
  std::string error;
  ASSERT_TRUE(tag.Start(&error)) << error;

  HeadlessUi ui;
  MemorySettings settings;
  settings.values["ComportIn"] = tag.port_path();
  ControllerOptions options;
  options.log_directory = dir / "MVlogs";
  options.discovery.virtual_tag_links.clear();
  AppShell shell(ui, [&] { return std::make_unique<Controller>(ui, settings, SystemClock(), options); });
  ASSERT_TRUE(shell.Init());
  ui.RunPosted();
  HeadlessForm& form = ui.MainForm();
  form.Click(235);
  ui.FireTimers();  // learns the tag and retrieves its body and flash layout
  ASSERT_TRUE(form.Enabled(433));

  const std::string path = dir / "4321_compressed.dat";
  ui.save_answers.push_back(path);
  form.Click(433);
  Controller& c = *shell.controller();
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
