#pragma once
// What the core asks of a user interface. Controls are addressed by the control
// ids of their dialog template, as the window and the headless form both carry them.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace morvane {

// Notification codes that arrive with a command.
inline constexpr int kClicked = 0;       // button click, or the program clicking a control
inline constexpr int kSelChange = 1;     // combo box selection
inline constexpr int kKillFocus = 0x200; // an edit box lost the focus
inline constexpr int kTextEdited = 0x300;
inline constexpr int kValueSet = 0x501;  // the program wrote a value and wants its consequences

enum class MessageIcon { None, Information, Warning, Exclamation, Error, Question };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum MessageAnswer { kAnswerOk = 1, kAnswerCancel = 2, kAnswerYes = 6, kAnswerNo = 7 };

using CommandHandler = std::function<void(int id, int code)>;

// One dialog's controls.
class Form {
 public:
  virtual ~Form() = default;
  virtual int TemplateId() const = 0;
  virtual bool Has(int id) const = 0;

  virtual std::string Text(int id) const = 0;
  // Sets the text and repaints at once, so that it shows during a blocking command.
  virtual void SetText(int id, const std::string& text) = 0;
  virtual bool Checked(int id) const = 0;
  virtual void SetChecked(int id, bool checked) = 0;
  virtual bool Enabled(int id) const = 0;
  virtual void SetEnabled(int id, bool enabled) = 0;
  virtual bool Visible(int id) const = 0;
  virtual void SetVisible(int id, bool visible) = 0;
  // Presses the control as a user would: a check box or radio button changes
  // state first, then its command arrives through the command handler.
  virtual void Click(int id) = 0;
  virtual void SetFocus(int id) = 0;
  // Longest text the user may type into an edit box (0 = no limit).
  virtual void SetMaxLength(int id, int length) = 0;
  virtual void SetTitle(const std::string& title) = 0;

  virtual void ComboClear(int id) = 0;
  virtual void ComboAdd(int id, const std::string& text) = 0;
  virtual void ComboSelect(int id, int index) = 0;
  virtual int ComboSelection(int id) const = 0;  // -1 when none
  virtual std::vector<std::string> ComboItems(int id) const = 0;

  virtual void SetProgress(int id, int position, int maximum) = 0;

  // Where the form's commands go (id, notification code).
  virtual void SetCommandHandler(CommandHandler handler) = 0;
};

struct SaveFileRequest {
  std::string title;
  std::string suggested_name;  // file name, possibly with a folder
  std::string filter;          // e.g. "Data files (*.dat)"
};

class UiPort {
 public:
  virtual ~UiPort() = default;
  virtual Form& Main() = 0;

  // Modal; returns a MessageAnswer.
  virtual int MessageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                         MessageButtons buttons = MessageButtons::Ok) = 0;
  virtual std::optional<std::string> SaveFileDialog(const SaveFileRequest& request) = 0;
  // Opens a file with the desktop's default program; never through a shell.
  virtual bool OpenWithDesktop(const std::string& path) = 0;

  // Modeless dialogs built from their templates; null when one cannot be made.
  virtual Form* CreateDialog(int template_id) = 0;
  virtual void DestroyDialog(Form* dialog) = 0;
  // A modal dialog: init fills it, the handler sees its commands; returns the
  // id of the button that closed it (kAnswerOk or kAnswerCancel).
  virtual int RunModal(int template_id, const std::function<void(Form&)>& init,
                       const CommandHandler& handler) = 0;

  // Repeating timer; returns an id that is never 0.
  virtual int StartTimer(int period_ms, std::function<void()> callback) = 0;
  virtual void KillTimer(int id) = 0;
  // Runs the callback from the event loop once the current work is done.
  virtual void Post(std::function<void()> callback) = 0;
  // The idle task runs once per pass of the event loop for as long as it returns
  // true; WakeIdle starts the passes again after it returned false.
  virtual void SetIdleTask(std::function<bool()> task) = 0;
  virtual void WakeIdle() = 0;
  // Lets the window repaint and take input during a long command.
  virtual void ProcessEvents() = 0;
};

}  // namespace morvane
