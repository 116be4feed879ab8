/*
 * Owns the Controller's lifetime. The constructor sets the window title and routes commands and
 * idle work here. Init builds the Controller through the factory and shows any exception in a
 * message box. Later calls reach the Controller only while it exists, and Close logs the exit
 * before destroying it.
 */
#include "app/shell.h"

#include <exception>

namespace morvane {

AppShell::AppShell(UiPort& ui, Factory factory) : ui_(ui), factory_(std::move(factory)) {
  ui_.Main().SetTitle(kProgramTitle);
  ui_.Main().SetCommandHandler([this](int id, int code) { Command(id, code); });
  ui_.SetIdleTask([this] { return IdleStep(); });
}

bool AppShell::Init() {
  try {
    controller_ = factory_();
  } catch (const WinException& e) {
    ui_.MessageBox(e.message, "Exception", MessageIcon::Exclamation);
  } catch (...) {
    // The window stays open without function until the user closes it.
    ui_.MessageBox("Unknown", "Exception", MessageIcon::Exclamation);
  }
  return controller_ != nullptr;
}

void AppShell::Command(int id, int code) {
  if (controller_) controller_->Dispatch(id, code);
}

void AppShell::DeviceChange() {
  if (controller_) controller_->DevicesChanged();
}

bool AppShell::IdleStep() { return controller_ && controller_->DownloadStep(); }

void AppShell::Close() {
  if (!controller_) return;
  // The record is written while the Controller, and so its log, still exists.
  controller_->action_log().Write("EXIT", 0, std::string(kProgramTitle) + " closing");
  controller_.reset();
}

}  // namespace morvane
