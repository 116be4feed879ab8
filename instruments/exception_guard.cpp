/*
 * Runs the work and shows any escaping exception in an exclamation box: its what() text, or
 * "Unknown" for anything not derived from std::exception.
 */
#include "instruments/exception_guard.h"

#include <exception>

#include "platform/ui_port.h"

namespace morvane {

void RunGuarded(UiPort& ui, const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& e) {
    ui.MessageBox(e.what(), "Exception", MessageIcon::Exclamation);
  } catch (...) {
    ui.MessageBox("Unknown", "Exception", MessageIcon::Exclamation);
  }
}

}  // namespace morvane
