// The once-a-second tick of the main window against the virtual tag: it learns
// the firmware, shows the tag's values and retrieves a newly plugged-in tag once.

#include <gtest/gtest.h>

#include "tests/support/tag_session.h"

namespace morvane {
namespace {

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(MonitorWiring, TheTickLearnsTheTagAndRetrievesANewOneOnce) {
  testing::TagSession session;
  session.tag_options.tag.firmware_version = 213;
  HeadlessUi& ui = session.ui;
  HeadlessForm& form = session.form();
  std::string error;
  ASSERT_TRUE(session.Start(&error)) << error;
  form.Click(235);  // the session connected: switch the link off again

  ui.FireTimers();  // switched off: the reason shows as the tag time
  EXPECT_EQ(form.Text(122), "-- not connected --");

  form.Click(235);
  ui.FireTimers();
  EXPECT_EQ(session.controller().firmware_version(), 213);
  EXPECT_EQ(form.Text(108), "4321");
  EXPECT_NE(form.Text(1000).find("Body details retrieved OK"), std::string::npos);
  EXPECT_FALSE(form.Text(122).empty());
  EXPECT_NE(form.Text(122), "*** No response ***");

  ui.FireTimers();
  ui.FireTimers();
  // The retrieve's "Clear form" blanked the version; the next tick shows it again.
  EXPECT_EQ(form.Text(178), "213");
  EXPECT_EQ(Count(session.GlobalLog(), "CONNECT (success)"), 1u);
  EXPECT_EQ(session.controller().suspend_count(), 0);

  form.Click(181);
  ui.FireTimers();
  EXPECT_EQ(form.Text(121), "-- paused --");
}

}  // namespace
}  // namespace morvane
