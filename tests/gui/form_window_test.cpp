// The real window, on Qt's offscreen platform: it must hold exactly the
// controls of the form description, and the shell must run behind it.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>

#include "gui/main_window.h"
#include "resources/dialog_template.h"
#include "tests/support/temp_dir.h"

namespace morvane {
namespace {

// The application object lives in main(), so that it is gone before Qt's own
// statics are.
void App() { ASSERT_NE(QApplication::instance(), nullptr); }

// Maps each control kind to the Qt widget it must be built as. Frame excludes QLabel because
// QLabel derives from QFrame and would otherwise pass as a frame. Edit and ReadOnlyEdit are the
// same QLineEdit class, told apart by isReadOnly. A kind outside the switch falls through to
// false.
bool KindMatches(ControlKind kind, QWidget* w) {
  switch (kind) {
    case ControlKind::Static:
    case ControlKind::Picture: return qobject_cast<QLabel*>(w) != nullptr;
    case ControlKind::Frame: return qobject_cast<QFrame*>(w) && !qobject_cast<QLabel*>(w);
    case ControlKind::Edit: {
      auto* e = qobject_cast<QLineEdit*>(w);
      return e && !e->isReadOnly();
    }
    case ControlKind::ReadOnlyEdit: {
      auto* e = qobject_cast<QLineEdit*>(w);
      return e && e->isReadOnly();
    }
    case ControlKind::Button: return qobject_cast<QPushButton*>(w) != nullptr;
    case ControlKind::CheckBox: return qobject_cast<QCheckBox*>(w) != nullptr;
    case ControlKind::Radio: return qobject_cast<QRadioButton*>(w) != nullptr;
    case ControlKind::Combo: return qobject_cast<QComboBox*>(w) != nullptr;
    case ControlKind::GroupBox: return qobject_cast<QGroupBox*>(w) != nullptr;
    case ControlKind::Progress: return qobject_cast<QProgressBar*>(w) != nullptr;
  }
  return false;
}

// Returns the visible caption of labels, line edits, every button kind and group-box titles. Any
// other widget gives an empty string, which is why combos, frames and pictures are not compared.
QString ShownText(QWidget* w) {
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  return {};
}

TEST(MainWindow, HoldsEveryControlOfTheFormOnceWithItsKindAndCaption) {
  App();
  MemorySettings settings;
  MainWindow window(settings, {});
  // The count of 358 includes entries with kNoId, which the loop skips because they have no id to
  // look up.
  const auto controls = AllControls(MainFormTemplate());
  EXPECT_EQ(controls.size(), 358u);

  std::set<int> seen;
  for (const auto& placed : controls) {
    const ControlSpec& item = *placed.item;
    if (item.id == kNoId) continue;
    EXPECT_TRUE(seen.insert(item.id).second) << "duplicate id " << item.id;
    // Each widget's object name is ctl_<id>, and exactly one must exist. templateCaption keeps the
    // caption even for kinds that never display it.
    const auto found = window.findChildren<QWidget*>(QString("ctl_%1").arg(item.id));
    ASSERT_EQ(found.size(), 1) << item.id;
    QWidget* w = found.front();
    EXPECT_TRUE(KindMatches(item.kind, w)) << item.id << " " << ControlKindName(item.kind);
    const QString caption = QString::fromStdString(item.caption);
    EXPECT_EQ(w->property("templateCaption").toString(), caption) << item.id;
    const bool shows_caption = item.kind != ControlKind::Combo && item.kind != ControlKind::Frame &&
                               item.kind != ControlKind::Picture;
    if (shows_caption) {
      EXPECT_EQ(ShownText(w), caption) << item.id;
    }
    EXPECT_EQ(w->isHidden(), item.hidden) << item.id;
  }
}

TEST(MainWindow, TheVisibleGroupsFitALaptopScreenAndTheRestFolds) {
  App();
  MemorySettings settings;
  MainWindow window(settings, {});
  auto* scroll = window.findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  // Room is left for a vertical scroll bar and the window frame.
  EXPECT_LE(scroll->widget()->minimumSizeHint().width(), 1366 - 24);

  auto* more = window.findChild<QToolButton*>("moreSettings");
  ASSERT_NE(more, nullptr);
  QWidget* beyond = window.findChild<QWidget*>("ctl_103");  // photometer group
  ASSERT_NE(beyond, nullptr);
  // isVisible only holds once the window itself is shown, so show() must come before the folded
  // photometer group is checked.
  window.show();
  EXPECT_FALSE(beyond->isVisible());
  more->click();
  EXPECT_TRUE(beyond->isVisible());
}

TEST(MainWindow, RunsTheShellAndWritesStartAndExit) {
  App();
  testing::TempDir dir;
  auto settings = MakeQtSettings(dir / "settings.ini");
  ControllerOptions options;
  options.log_directory = dir / "MVlogs";
  {
    MainWindow window(*settings, options);
    window.show();
    ASSERT_TRUE(window.shell().Init());
    QApplication::processEvents();
    EXPECT_EQ(window.windowTitle(), "Morvane v213");
    auto* pause = window.findChild<QPushButton*>("ctl_181");
    // Clicking the pause button relabels it Restart.
    pause->click();
    EXPECT_EQ(pause->text(), "Restart");
    window.close();
  }
  const std::string log = testing::ReadFile(options.log_directory + "/Morvane.log");
  EXPECT_NE(log.find("Morvane v213 starting"), std::string::npos);
  EXPECT_NE(log.find("19200 baud"), std::string::npos);
  EXPECT_NE(log.find("Morvane v213 closing"), std::string::npos);
  // The settings file holds the same 19200 baud that the log reports.
  EXPECT_EQ(settings->ReadNumber("Baudrate"), 19200u);
}

TEST(MainWindow, PasswordsAreHiddenUntilTheTechnicianRevealsThem) {
  App();
  MemorySettings settings;
  MainWindow window(settings, {});
  auto* reveal = window.findChild<QCheckBox*>("showPasswords");
  ASSERT_NE(reveal, nullptr);
  // One checkbox reveals all three password edits. It is unchecked again after each one, so every
  // edit starts masked.
  for (int id : {283, 241, 219}) {
    auto* edit = window.findChild<QLineEdit*>(QString("ctl_%1").arg(id));
    ASSERT_NE(edit, nullptr) << id;
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password) << id;
    reveal->setChecked(true);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Normal) << id;
    reveal->setChecked(false);
  }
  // ctl_284 is not masked at all.
  EXPECT_EQ(window.findChild<QLineEdit*>("ctl_284")->echoMode(), QLineEdit::Normal);
}

TEST(MainWindow, AnInstrumentDialogClosesFromItsCloseBox) {
  App();
  testing::TempDir dir;
  MemorySettings settings;
  ControllerOptions options;
  options.log_directory = dir / "MVlogs";
  options.gps_results_file = dir / "Morvane_GPS.txt";
  MainWindow window(settings, options);
  window.show();
  ASSERT_TRUE(window.shell().Init());
  QApplication::processEvents();
  window.findChild<QPushButton*>("ctl_278")->click();  // CTD test
  QApplication::processEvents();
  // Clicking the CTD test button opens exactly one dialog and gives the controller a CTD
  // instrument; closing the dialog must clear both.
  ASSERT_NE(window.shell().controller()->instruments().ctd(), nullptr);
  auto dialogs = window.findChildren<QDialog*>();
  ASSERT_EQ(dialogs.size(), 1);
  dialogs.front()->close();
  // Several event passes let the close be handled before the instrument is expected to be gone.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  EXPECT_EQ(window.shell().controller()->instruments().ctd(), nullptr);
  EXPECT_TRUE(window.findChildren<QDialog*>().isEmpty());
}

TEST(QtSettings, ACorruptOrWronglyTypedStoreFallsBackToDefaults) {
  App();
  testing::TempDir dir;
  const std::string path = dir / "settings.ini";
  if (std::FILE* f = std::fopen(path.c_str(), "w")) {
    // The file has an unclosed section header, a Baudrate stored as a byte array instead of a
    // number, and a line starting with control bytes.
    std::fputs("[General\nBaudrate=@ByteArray(\\0\\0\\0\\0\\0\\0\\0\\0)\n\x01\x02garbage=\n", f);
    std::fclose(f);
  }
  auto settings = MakeQtSettings(path);
  // The wrongly typed value reads as absent rather than as a number. Writing and then reopening
  // the store still gives back 19200.
  EXPECT_FALSE(settings->ReadNumber("Baudrate").has_value());
  EXPECT_TRUE(settings->WriteNumber("Baudrate", 19200));
  auto reread = MakeQtSettings(path);
  EXPECT_EQ(reread->ReadNumber("Baudrate"), 19200u);
}

}  // namespace
}  // namespace morvane

// The offscreen platform is set only when the environment names none, so a run can still choose
// another.
int main(int argc, char** argv) {
  // The tests never need a display, also when CTest lists them.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // QApplication is built before InitGoogleTest. It removes the Qt arguments it recognizes from
  // argc and argv, so gtest parses what remains. It lives until main returns, past every test.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
