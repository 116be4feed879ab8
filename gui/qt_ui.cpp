/*
 * Implements the UI port on Qt Widgets. Message boxes, save dialogs and dialogs built from
 * templates are parented to the main window. Modeless dialogs stay in dialogs_, keyed by the form
 * the core holds, until DestroyDialog or the destructor deletes them; a modal one lives on the
 * stack for the length of RunModal. Timers are handed out by integer id, and a zero-interval timer
 * repeats the idle task for as long as it returns true.
 */
#include "gui/qt_ui.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

#include "resources/dialog_template.h"

namespace morvane {
namespace {

// A modeless dialog whose close box and Escape key send Cancel (id 2) to its
// commands, as dialogs always have; the owner then decides when it goes.
class ModelessDialog : public QDialog {
 public:
  using QDialog::QDialog;
  // Set by CreateDialog right after the form is built; while it is null, closing sends nothing.
  QtForm* form = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override {
    // The window stays open; the Cancel handler decides what happens, and DestroyDialog removes
    // the window.
    event->ignore();
    if (form) form->Send(kAnswerCancel, kClicked);
  }
  // Escape also sends Cancel instead of hiding the dialog.
  void reject() override {
    if (form) form->Send(kAnswerCancel, kClicked);
  }
};

}  // namespace

QtUi::QtUi(QWidget* main_host)
    : main_host_(main_host), main_(new QtForm(MainFormTemplate(), main_host)) {
  idle_timer_.setInterval(0);
  connect(&idle_timer_, &QTimer::timeout, this, [this] {
    // With no task, or once the task returns false, the timer stops until WakeIdle starts it
    // again.
    if (!idle_task_ || !idle_task_()) idle_timer_.stop();
  });
}

QtUi::~QtUi() {
  // QPointer is null for a window that was already deleted, and deleting null does nothing.
  for (auto& [form, widget] : dialogs_) delete widget.data();
}

int QtUi::MessageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                     MessageButtons buttons) {
  QMessageBox box(main_host_->window());
  box.setWindowTitle(QString::fromStdString(caption));
  box.setText(QString::fromStdString(text));
  switch (icon) {
    case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MessageIcon::Warning:
    case MessageIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case MessageIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MessageIcon::None: break;
  }
  switch (buttons) {
    case MessageButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case MessageButtons::OkCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      break;
    case MessageButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MessageButtons::YesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
  }
  // Any result other than Yes, No or Cancel, Ok included, becomes kAnswerOk.
  switch (box.exec()) {
    case QMessageBox::Yes: return kAnswerYes;
    case QMessageBox::No: return kAnswerNo;
    case QMessageBox::Cancel: return kAnswerCancel;
    default: return kAnswerOk;
  }
}

std::optional<std::string> QtUi::SaveFileDialog(const SaveFileRequest& request) {
  QString path = QFileDialog::getSaveFileName(main_host_->window(),
                                              QString::fromStdString(request.title),
                                              QString::fromStdString(request.suggested_name),
                                              QString::fromStdString(request.filter));
  // An empty path means the user cancelled.
  if (path.isEmpty()) return std::nullopt;
  return path.toStdString();
}

bool QtUi::OpenWithDesktop(const std::string& path) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

Form* QtUi::CreateDialog(int template_id) {
  const DialogTemplate* dialog = FindDialogTemplate(template_id);
  if (!dialog) return nullptr;
  auto* window = new ModelessDialog(main_host_->window());
  window->setWindowTitle(QString::fromStdString(dialog->caption));
  window->setModal(false);
  auto* form = new QtForm(*dialog, window);
  window->form = form;
  dialogs_[form] = window;
  window->show();
  return form;
}

void QtUi::DestroyDialog(Form* dialog) {
  auto it = dialogs_.find(dialog);
  if (it == dialogs_.end()) return;
  delete it->second.data();
  dialogs_.erase(it);
}

int QtUi::RunModal(int template_id, const std::function<void(Form&)>& init,
                   const CommandHandler& handler) {
  const DialogTemplate* dialog = FindDialogTemplate(template_id);
  if (!dialog) return kAnswerCancel;
  QDialog window(main_host_->window());
  window.setWindowTitle(QString::fromStdString(dialog->caption));
  QtForm form(*dialog, &window);
  form.SetCommandHandler([&](int id, int code) {
    if (handler) handler(id, code);
    // The handler sees the Ok or Cancel click first; then exec returns that id.
    if (code == kClicked && (id == kAnswerOk || id == kAnswerCancel)) window.done(id);
  });
  // init fills in the form before the dialog is shown.
  if (init) init(form);
  int result = window.exec();
  // Any other result, such as closing the window with its close box, counts as Cancel.
  return result == kAnswerOk ? kAnswerOk : kAnswerCancel;
}

int QtUi::StartTimer(int period_ms, std::function<void()> callback) {
  auto* timer = new QTimer(this);
  timer->setInterval(period_ms);
  connect(timer, &QTimer::timeout, this, std::move(callback));
  timer->start();
  // Ids start at 1 and count up, so this object never hands out the same id twice.
  int id = next_timer_++;
  timers_[id] = timer;
  return id;
}

void QtUi::KillTimer(int id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  it->second->stop();
  // deleteLater lets a callback kill its own timer without the timer being deleted while it is
  // still emitting.
  it->second->deleteLater();
  timers_.erase(it);
}

void QtUi::Post(std::function<void()> callback) {
  // The callback runs on a later pass of the event loop, after the current handler has returned.
  QMetaObject::invokeMethod(this, std::move(callback), Qt::QueuedConnection);
}

void QtUi::WakeIdle() {
  if (!idle_timer_.isActive()) idle_timer_.start();
}

void QtUi::ProcessEvents() { QCoreApplication::processEvents(); }

}  // namespace morvane
