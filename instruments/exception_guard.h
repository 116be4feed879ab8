#pragma once
// The instrument dialogs' procedures run behind a catch-all: whatever escapes
// is shown in a message box captioned "Exception" and the dialog lives on.

#include <functional>

namespace morvane {

class UiPort;

void RunGuarded(UiPort& ui, const std::function<void()>& work);

}  // namespace morvane
