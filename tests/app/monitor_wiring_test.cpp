// The once-a-second tick of the main window against the virtual tag: it learns
// the firmware, shows the tag's values and retrieves a newly plugged-in tag once.

#include <gtest/gtest.h>

#include "app/shell.h"
#include "platform/headless_ui.h"
#include "sim/virtual_tag.h"
#include "tests/support/temp_dir.h"

namespace morvane {
namespace {

using testing::ReadFile;
using testing::TempDir;

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(MonitorWiring, TheTickLearnsTheTagAndRetrievesANewOneOnce) {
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

  ui.FireTimers();  // not connected yet: the reason shows as the tag time
  EXPECT_EQ(form.Text(122), "-- not connected --");

  form.Click(235);
  ui.FireTimers();
  EXPECT_EQ(shell.controller()->firmware_version(), 213);
  EXPECT_EQ(form.Text(108), "4321");
  EXPECT_NE(form.Text(1000).find("Body details retrieved OK"), std::string::npos);
  EXPECT_FALSE(form.Text(122).empty());
  EXPECT_NE(form.Text(122), "*** No response ***");

  ui.FireTimers();
  ui.FireTimers();
  // The retrieve's "Clear form" blanked the version; the next tick shows it again.
  EXPECT_EQ(form.Text(178), "213");
  const std::string log = ReadFile(options.log_directory + "/Morvane.log");
  EXPECT_EQ(Count(log, "CONNECT (success)"), 1u);
  EXPECT_EQ(shell.controller()->suspend_count(), 0);

  form.Click(181);
  ui.FireTimers();
  EXPECT_EQ(form.Text(121), "-- paused --");
}

}  // namespace
}  // namespace morvane
