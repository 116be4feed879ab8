#pragma once
// The main window's procedure: it makes the Controller when the window is
// created and hands it every command, tick, device change and the start-up
// step. Until the Controller exists (or when it could not be made) all of
// these are ignored.

#include <functional>
#include <memory>

#include "app/controller.h"

namespace morvane {

// A failure while the Controller is made: an error code and a text.
struct WinException {
  unsigned long code = 0;
  std::string message;
};

class AppShell {
 public:
  using Factory = std::function<std::unique_ptr<Controller>()>;
  AppShell(UiPort& ui, Factory factory);

  // The window was created. Returns true when a Controller now exists.
  bool Init();
  void Command(int id, int code);
  void DeviceChange();
  bool IdleStep();
  // The user closes the window.
  void Close();

  Controller* controller() { return controller_.get(); }

 private:
  UiPort& ui_;
  Factory factory_;
  std::unique_ptr<Controller> controller_;
};

}  // namespace morvane
