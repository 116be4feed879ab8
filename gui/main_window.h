#pragma once
// The main window: the form in a scroll area (so that it stays usable on small
// screens), with the shell behind it.

#include <QWidget>
#include <memory>

#include "app/shell.h"
#include "gui/qt_ui.h"
#include "platform/serial/port_discovery.h"

namespace morvane {

class MainWindow : public QWidget {
  Q_OBJECT
 public:
  MainWindow(Settings& settings, ControllerOptions options);
  ~MainWindow() override;

  QtUi& ui() { return *ui_; }
  AppShell& shell() { return *shell_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::unique_ptr<QtUi> ui_;
  std::unique_ptr<AppShell> shell_;
  // Stands in for the system's device-change message.
  std::unique_ptr<PortWatcher> port_watcher_;
};

}  // namespace morvane
