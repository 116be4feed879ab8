// Connect, Disconnect, the baud buttons and the port list, against real
// pseudo-terminals standing in for serial devices.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/shell.h"
#include "platform/headless_ui.h"
#include "tests/support/fake_clock.h"
#include "tests/support/pty_device.h"
#include "tests/support/temp_dir.h"

namespace morvane {
namespace {

using testing::FakeClock;
using testing::PtyDevice;
using testing::ReadFile;
using testing::TempDir;

struct LinkCommands : ::testing::Test {
  TempDir dir;
  HeadlessUi ui;
  MemorySettings settings;
  FakeClock clock;
  PtyDevice device;
  ControllerOptions options;
  std::unique_ptr<AppShell> shell;

  // Discovery looks only in directories that don't exist, and the virtual links are cleared. Only
  // ports the test sets up are found.
  LinkCommands() {
    options.log_directory = dir / "MVlogs";
    options.discovery.sysfs_tty = dir / "no-sysfs";
    options.discovery.dev = dir / "no-dev";
    options.discovery.virtual_tag_links.clear();
  }
  // Returns the controller after Init and the posted work have run.
  Controller& Start() {
    shell = std::make_unique<AppShell>(
        ui, [this] { return std::make_unique<Controller>(ui, settings, clock, options); });
    shell->Init();
    ui.RunPosted();
    return *shell->controller();
  }
  HeadlessForm& form() { return ui.MainForm(); }
  std::string Status() { return form().Text(1000); }
};

TEST_F(LinkCommands, ConnectOpensTheStoredPortAndDisconnectClearsTheForm) {
  ASSERT_TRUE(device.ok());
  settings.values["ComportIn"] = device.path();
  Controller& c = Start();

  // 235 toggles the link between connected and disconnected.
  form().Click(235);
  EXPECT_TRUE(c.connection().is_open());
  EXPECT_EQ(form().Text(235), "Disconnect");
  EXPECT_EQ(form().Text(263), device.path() + ": 19200 baud");
  // Status lines are cut to 35 characters, so only that prefix of the message is looked for.
  EXPECT_NE(Status().find(("Trying " + device.path()).substr(0, 35)), std::string::npos);

  // Text put in the form shows that Disconnect clears it.
  form().SetText(108, "517");
  form().Click(235);
  EXPECT_FALSE(c.connection().is_open());
  EXPECT_TRUE(c.user_disconnected());
  EXPECT_EQ(form().Text(235), "Connect");
  EXPECT_EQ(form().Text(263), "-- not connected --");
  EXPECT_EQ(form().Text(108), "");  // the nested "Clear form"
  EXPECT_NE(Status().find("Disconnecting\n"), std::string::npos);
  EXPECT_EQ(c.suspend_count(), 0);

  // Connect again reopens the same port.
  form().Click(235);
  EXPECT_TRUE(c.connection().is_open());
  EXPECT_EQ(c.port(), device.path());
}

// With a missing device the link stays switched on, and the button shows Disconnect, though no
// port is open. EnsureConnected fails with a reason naming the path.
TEST_F(LinkCommands, AMissingDeviceLeavesTheLinkOnWithNoResponse) {
  const std::string missing = dir / "ttyGONE";
  settings.values["ComportIn"] = missing;
  Controller& c = Start();
  form().Click(235);
  EXPECT_FALSE(c.connection().is_open());
  EXPECT_EQ(form().Text(235), "Disconnect");
  EXPECT_EQ(form().Text(263), missing + ": no response");
  std::string reason;
  EXPECT_FALSE(c.connection().EnsureConnected(&reason));
  EXPECT_EQ(reason, "** check " + missing + " **");
}

TEST_F(LinkCommands, BaudButtonsReopenAndWriteTheSettingOnlyOnChange) {
  ASSERT_TRUE(device.ok());
  settings.values["ComportIn"] = device.path();
  Controller& c = Start();
  form().Click(235);

  // Settings writes are counted to show that only a changed rate is rewritten.
  const int writes_before = settings.writes;
  form().Click(416);
  EXPECT_EQ(settings.values["Baudrate"], "57600");
  EXPECT_EQ(settings.writes, writes_before + 1);
  EXPECT_EQ(form().Text(263), device.path() + ": 57600 baud");
  EXPECT_TRUE(form().Checked(320));  // gain layout
  EXPECT_TRUE(c.connection().is_open());

  form().SetText(132, "stale");
  // The same rate reopens the port, which clears the traffic pane 132, but writes no setting.
  form().Click(416);  // the same rate: reopened, not rewritten
  EXPECT_EQ(settings.writes, writes_before + 1);
  EXPECT_EQ(form().Text(132), "");  // traffic pane cleared by the reopen

  form().Click(415);
  EXPECT_EQ(settings.values["Baudrate"], "19200");
  EXPECT_FALSE(form().Checked(320));
  const std::string log = ReadFile(options.log_directory + "/Morvane.log");
  EXPECT_NE(log.find("\n57600 baud\n"), std::string::npos);
  // The last baud record in the global log is the 19200 one, ending the file.
  EXPECT_EQ(log.rfind("\n19200 baud\n"), log.size() - std::string("\n19200 baud\n===\n").size());
}

TEST_F(LinkCommands, TheFirstTickListsPortsAndChoosingOneConnectsToIt) {
  ASSERT_TRUE(device.ok());
  PtyDevice other;
  ASSERT_TRUE(other.ok());
  const std::string link_a = dir / "tag-a";
  const std::string link_b = dir / "tag-b";
  std::filesystem::create_symlink(device.path(), link_a);
  std::filesystem::create_symlink(other.path(), link_b);
  // The two links form the port list. The stored port is link_b, so the combo selects index 1.
  options.discovery.virtual_tag_links = {link_a, link_b};
  settings.values["ComportIn"] = link_b;
  Controller& c = Start();

  // ports_changed is set at start, and the first tick lists the ports and clears it.
  EXPECT_TRUE(c.ports_changed());
  ui.FireTimers();
  EXPECT_FALSE(c.ports_changed());
  ASSERT_EQ(form().ComboItems(342).size(), 2u);
  EXPECT_EQ(form().ComboSelection(342), 1);
  EXPECT_NE(Status().find("Detecting serial ports...\nFound 2 serial ports\n"), std::string::npos);

  form().Click(235);
  // Choosing entry 0 while connected switches to link_a, stores it in settings and opens it.
  form().ChooseComboEntry(342, 0);
  EXPECT_EQ(c.port(), link_a);
  EXPECT_EQ(settings.values["ComportIn"], link_a);
  EXPECT_TRUE(c.connection().is_open());

  // A device change is noticed by the next tick, not at once.
  shell->DeviceChange();
  // DeviceChange only flags a rescan, so the list keeps two entries until the next tick.
  std::filesystem::remove(link_b);
  EXPECT_EQ(form().ComboItems(342).size(), 2u);
  ui.FireTimers();
  EXPECT_EQ(form().ComboItems(342).size(), 1u);
}

}  // namespace
}  // namespace morvane
