#pragma once
// The user interface of the command-line tool: the window's controls are kept
// headless, message boxes are printed as "caption: text" on standard error and
// answered from the command's flags, and the save dialog answers with the file
// the command was given. The tool's own loop pumps timers, posted callbacks
// and the idle task.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/headless_ui.h"

namespace morvane {

class ConsoleUi : public HeadlessUi {
 public:
  int MessageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                 MessageButtons buttons) override;
  std::optional<std::string> SaveFileDialog(const SaveFileRequest& request) override;
  // The console opens nothing on a desktop.
  bool OpenWithDesktop(const std::string&) override { return false; }

  // True when some message box since `from` had this caption.
  bool Showed(const std::string& caption, std::size_t from = 0) const;

  // A question is answered Yes/OK only when the user said so on the command line.
  bool assume_yes = false;
  // The file a save dialog answers with; the dialog's suggestion when empty.
  std::string save_path;
  // Runs before a message is printed, e.g. to clear a progress bar's line.
  std::function<void()> before_message;
};

}  // namespace morvane
