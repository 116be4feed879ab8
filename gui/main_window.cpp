/*
 * Builds the top-level widget: the main form inside a scroll area, a check box that reveals
 * password fields, the app shell with its controller factory, and a once-a-second port poll that
 * reports device changes to the shell. Closing the window closes the shell first.
 */
#include "gui/main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "config/form_bindings.h"
#include "gui/artwork.h"

namespace morvane {

MainWindow::MainWindow(Settings& settings, ControllerOptions options) {
  setWindowIcon(AppIcon());
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* host = new QWidget;
  ui_ = std::make_unique<QtUi>(host);
  scroll->setWidget(host);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);

  // Passwords stay hidden unless the technician asks to see them.
  auto* reveal = new QCheckBox("Show passwords", this);
  reveal->setObjectName("showPasswords");
  auto apply_echo = [this](bool shown) {
    for (int id : kSecretControls)
      if (auto* edit = qobject_cast<QLineEdit*>(ui_->MainForm().Widget(id)))
        edit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
  };
  apply_echo(false);
  connect(reveal, &QCheckBox::toggled, this, apply_echo);
  layout->addWidget(reveal, 0, Qt::AlignRight);

  // The factory holds a reference to settings, which must outlive this window and its shell.
  shell_ = std::make_unique<AppShell>(*ui_, [this, &settings, options] {
    return std::make_unique<Controller>(*ui_, settings, SystemClock(), options);
  });

  port_watcher_ = std::make_unique<PortWatcher>(options.discovery);
  port_watcher_->Ports();
  auto* device_poll = new QTimer(this);
  connect(device_poll, &QTimer::timeout, this, [this] {
    if (port_watcher_->Changed()) {
      port_watcher_->Ports();
      shell_->DeviceChange();
    }
  });
  // Ports() at start takes the first snapshot; after that, each tick rescans only when Changed()
  // reports a difference, then tells the shell.
  device_poll->start(1000);

  // Fit the form on the screen it opens on; the scroll area takes the rest.
  const QSize wanted = host->sizeHint() + QSize(24, 24);
  // For a 1000x900 hint the window asks for 1024x924 and is cut to 1024x740.
  resize(wanted.boundedTo(QSize(1366, 740)));
}

MainWindow::~MainWindow() = default;

void MainWindow::closeEvent(QCloseEvent* event) {
  shell_->Close();
  event->accept();
}

}  // namespace morvane
