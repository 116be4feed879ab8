#pragma once
// The user-interface port on Qt Widgets: the main window, message boxes, file
// dialogs, the desktop's file opener, dialogs built from templates, timers and
// the idle passes that drive downloads.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <map>
#include <memory>

#include "gui/qt_form.h"
#include "platform/ui_port.h"

class QWidget;

namespace morvane {

class QtUi : public QObject, public UiPort {
  Q_OBJECT
 public:
  // The main window's contents go into `main_host`.
  explicit QtUi(QWidget* main_host);
  ~QtUi() override;

  Form& Main() override { return *main_; }
  QtForm& MainForm() { return *main_; }
  int MessageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                 MessageButtons buttons) override;
  std::optional<std::string> SaveFileDialog(const SaveFileRequest& request) override;
  bool OpenWithDesktop(const std::string& path) override;
  Form* CreateDialog(int template_id) override;
  void DestroyDialog(Form* dialog) override;
  int RunModal(int template_id, const std::function<void(Form&)>& init,
               const CommandHandler& handler) override;
  int StartTimer(int period_ms, std::function<void()> callback) override;
  void KillTimer(int id) override;
  void Post(std::function<void()> callback) override;
  void SetIdleTask(std::function<bool()> task) override { idle_task_ = std::move(task); }
  void WakeIdle() override;
  void ProcessEvents() override;

 private:
  QWidget* main_host_;
  QtForm* main_;
  std::map<Form*, QPointer<QWidget>> dialogs_;
  std::map<int, QTimer*> timers_;
  int next_timer_ = 1;
  QTimer idle_timer_;
  std::function<bool()> idle_task_;
};

}  // namespace morvane
