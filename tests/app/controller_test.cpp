/*
 * Tests startup and the simple commands of the main window through AppShell and Controller. It
 * uses a headless UI, in-memory settings and a fake clock. The shell builds its Controller through
 * the factory only in Init, so clicks and device changes before that are dropped. The tests cover
 * defaults written back to settings, the START, ACTION and EXIT log records, stored and given
 * ports, and failed construction. They also cover suspend-count balance, pause and restart, and
 * the C.C. pressure layout.
 */
#include "app/controller.h"

#include <gtest/gtest.h>

#include "app/shell.h"
#include "platform/headless_ui.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"

namespace morvane {
namespace {

using testing::FakeClock;
using testing::ReadFile;
using testing::TempDir;

struct ShellFixture : ::testing::Test {
  TempDir dir;
  HeadlessUi ui;
  MemorySettings settings;
  FakeClock clock;
  ControllerOptions options;
  std::unique_ptr<AppShell> shell;

  ShellFixture() { options.log_directory = dir / "MVlogs"; }

  // Init runs the factory. RunPosted then runs posted work, so the form shows the controller's
  // state before any check.
  AppShell& Start() {
    shell = std::make_unique<AppShell>(
        ui, [this] { return std::make_unique<Controller>(ui, settings, clock, options); });
    shell->Init();
    ui.RunPosted();
    return *shell;
  }
  std::string GlobalLog() { return ReadFile(options.log_directory + "/Morvane.log"); }
  HeadlessForm& form() { return ui.MainForm(); }
};

TEST_F(ShellFixture, StartsDisconnectedWithDefaultSettingsWrittenBack) {
  Start();
  EXPECT_EQ(settings.values["Baudrate"], "19200");
  EXPECT_EQ(settings.values["ComportIn"], kDefaultPort);
  EXPECT_EQ(form().Title(), "Morvane v213");
  EXPECT_EQ(form().Text(263), "-- not connected --");
  EXPECT_EQ(form().Text(235), "Connect");
  EXPECT_EQ(form().Text(178), "0");
  EXPECT_TRUE(form().Checked(326));
  EXPECT_FALSE(form().Checked(270));
  EXPECT_TRUE(form().Checked(415));
  EXPECT_FALSE(form().Checked(320));
  EXPECT_FALSE(form().Visible(406));
  EXPECT_EQ(form().Focus(), 108);
  // These commands stay disabled while no tag is connected.
  for (int id : {414, 197, 404, 433}) EXPECT_FALSE(form().Enabled(id)) << id;
  // Exactly one timer runs after start, and Close removes it.
  EXPECT_EQ(ui.TimerCount(), 1u);

  const std::string log = GlobalLog();
  const auto start = log.find("START=0 @ 04-Dec-2026 20:33:40 on ");
  const auto baud = log.find("ACTION=0 @ 04-Dec-2026 20:33:40 on ");
  ASSERT_NE(start, std::string::npos);
  ASSERT_NE(baud, std::string::npos);
  // The START record must come before the ACTION record that reports the baud rate.
  EXPECT_LT(start, baud);
  EXPECT_NE(log.find("\nMorvane v213 starting\n===\n"), std::string::npos);
  EXPECT_NE(log.find("\n19200 baud\n===\n"), std::string::npos);

  shell->Close();
  EXPECT_EQ(shell->controller(), nullptr);
  EXPECT_EQ(ui.TimerCount(), 0u);
  EXPECT_NE(GlobalLog().find("EXIT=0 @ 04-Dec-2026 20:33:40 on "), std::string::npos);
  EXPECT_NE(GlobalLog().find("\nMorvane v213 closing\n===\n"), std::string::npos);
}

TEST_F(ShellFixture, StoredChoicesAreUsedAndBadValuesCountAsMissing) {
  struct Case {
    const char* stored_baud;
    const char* expected_baud;
    bool gain_layout;
  };
  // A bad stored rate, either non-numeric or wider than 32 bits, counts as missing and is replaced
  // by 19200. A 57600 rate selects the gain layout and checks boxes 320 and 416.
  const Case cases[] = {
      {"57600", "57600", true},
      {"19200", "19200", false},
      {"4294967296", "19200", false},  // wider than 32 bits
      {"fast", "19200", false},
  };
  for (const auto& c : cases) {
    HeadlessUi fresh_ui;
    MemorySettings stored;
    stored.values = {{"Baudrate", c.stored_baud}, {"ComportIn", "/dev/ttyACM3"}};
    // The controller is built directly, without the shell, on a fresh UI for each case.
    Controller controller(fresh_ui, stored, clock, options);
    fresh_ui.RunPosted();
    EXPECT_EQ(stored.values["Baudrate"], c.expected_baud) << c.stored_baud;
    EXPECT_EQ(controller.port(), "/dev/ttyACM3");
    EXPECT_EQ(fresh_ui.MainForm().Checked(320), c.gain_layout) << c.stored_baud;
    EXPECT_EQ(fresh_ui.MainForm().Checked(416), c.gain_layout) << c.stored_baud;
  }
}

TEST_F(ShellFixture, APortGivenAtStartReplacesTheStoredOne) {
  settings.values["ComportIn"] = "/dev/ttyUSB1";
  // The port given in the options overrides the stored one and is written back to settings.
  options.port = "/tmp/morvane-tag";
  Start();
  EXPECT_EQ(settings.values["ComportIn"], "/tmp/morvane-tag");
  EXPECT_EQ(shell->controller()->port(), "/tmp/morvane-tag");
}

TEST_F(ShellFixture, UnwritableSettingsStillStart) {
  // Settings writes fail, yet the controller still starts with the default 19200.
  settings.fail_writes = true;
  Start();
  EXPECT_EQ(shell->controller()->baud(), 19200);
  EXPECT_EQ(form().Text(263), "-- not connected --");
}

// Without Init the click, the device change, IdleStep and Close all find no controller. The button
// keeps "Pause" and no log directory is made.
TEST_F(ShellFixture, CommandsBeforeTheControllerExistsAreIgnored) {
  shell = std::make_unique<AppShell>(
      ui, [this] { return std::make_unique<Controller>(ui, settings, clock, options); });
  form().Click(181);
  shell->DeviceChange();
  EXPECT_FALSE(shell->IdleStep());
  shell->Close();
  EXPECT_EQ(form().Text(181), "Pause");
  EXPECT_FALSE(std::filesystem::exists(options.log_directory));
}

TEST_F(ShellFixture, AFailedConstructionShowsExceptionAndLeavesTheWindowInert) {
  struct Case {
    std::function<std::unique_ptr<Controller>()> factory;
    const char* text;
  };
  // A WinException shows its own text, and any other thrown value shows "Unknown". In both cases
  // Init returns false and later clicks do nothing.
  const Case cases[] = {
      {[]() -> std::unique_ptr<Controller> { throw WinException{5, "Access is denied."}; },
       "Access is denied."},
      {[]() -> std::unique_ptr<Controller> { throw 42; }, "Unknown"},
  };
  for (const auto& c : cases) {
    HeadlessUi fresh_ui;
    AppShell failing(fresh_ui, c.factory);
    EXPECT_FALSE(failing.Init());
    ASSERT_EQ(fresh_ui.messages.size(), 1u);
    EXPECT_EQ(fresh_ui.messages[0].text, c.text);
    EXPECT_EQ(fresh_ui.messages[0].caption, "Exception");
    fresh_ui.MainForm().Click(181);
    EXPECT_EQ(fresh_ui.MainForm().Text(181), "Pause");
  }
}

// Each dispatch path suspends and resumes in pairs, including early returns, unknown ids,
// unmatched codes and firmware gating. The count must therefore end at zero.
TEST_F(ShellFixture, SuspendCountReturnsToItsValueAfterEarlyAndUnmatchedDispatches) {
  Start();
  Controller& c = *shell->controller();
  c.Dispatch(181, kClicked);
  c.Dispatch(320, kClicked);  // stage one returns early
  c.Dispatch(9999, kClicked);  // unknown id
  c.Dispatch(1051, kTextEdited);  // code does not match
  c.Dispatch(374, kClicked);  // firmware too old for it
  EXPECT_EQ(c.suspend_count(), 0);
}

TEST_F(ShellFixture, PauseAndRestartToggleTheButtonAndReport) {
  Start();
  form().Click(181);
  EXPECT_TRUE(shell->controller()->monitor_paused());
  EXPECT_EQ(form().Text(181), "Restart");
  form().Click(181);
  EXPECT_FALSE(shell->controller()->monitor_paused());
  EXPECT_EQ(form().Text(181), "Pause");
  // The status pane keeps both reports in order, one per line.
  EXPECT_EQ(form().Text(1000), "Monitoring paused\nMonitoring restarted\n");
}

// Box 320 switches between the gain layout (406 shown, 114 hidden, " Gain", "x") and the impedance
// layout (" Z", "ohms").
TEST_F(ShellFixture, CcBoxSwitchesThePressureLayout) {
  Start();
  form().Click(320);
  EXPECT_TRUE(form().Visible(406));
  EXPECT_FALSE(form().Visible(114));
  EXPECT_EQ(form().Text(1105), " Gain");
  EXPECT_EQ(form().Text(102), "x");
  form().Click(320);
  EXPECT_EQ(form().Text(1105), " Z");
  EXPECT_EQ(form().Text(102), "ohms");
}

}  // namespace
}  // namespace morvane
