#pragma once
// The user interface without a window: each dialog is a table of control states
// built from its template. Tests script the answers of message boxes and file
// dialogs and read back what was shown.

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui_port.h"
#include "resources/dialog_template.h"

namespace morvane {

class HeadlessForm : public Form {
 public:
  explicit HeadlessForm(const DialogTemplate& dialog);

  int TemplateId() const override { return template_id_; }
  bool Has(int id) const override;
  std::string Text(int id) const override;
  void SetText(int id, const std::string& text) override;
  bool Checked(int id) const override;
  void SetChecked(int id, bool checked) override;
  bool Enabled(int id) const override;
  void SetEnabled(int id, bool enabled) override;
  bool Visible(int id) const override;
  void SetVisible(int id, bool visible) override;
  void Click(int id) override;
  void SetFocus(int id) override;
  void SetMaxLength(int id, int length) override;
  void SetTitle(const std::string& title) override { title_ = title; }
  void ComboClear(int id) override;
  void ComboAdd(int id, const std::string& text) override;
  void ComboSelect(int id, int index) override;
  int ComboSelection(int id) const override;
  std::vector<std::string> ComboItems(int id) const override;
  void SetProgress(int id, int position, int maximum) override;
  void SetCommandHandler(CommandHandler handler) override { handler_ = std::move(handler); }

  // What a user does: type text (the edit notification follows), leave a box,
  // choose a combo entry.
  void Type(int id, const std::string& text);
  void LeaveField(int id);
  void ChooseComboEntry(int id, int index);

  const std::string& Title() const { return title_; }
  int Focus() const { return focus_; }
  int MaxLength(int id) const;
  std::pair<int, int> Progress(int id) const;
  ControlKind Kind(int id) const;

 private:
  struct State {
    ControlKind kind = ControlKind::Static;
    std::string text;
    bool checked = false;
    bool enabled = true;
    bool visible = true;
    int max_length = 0;
    std::vector<std::string> items;
    int selection = -1;
    int progress = 0;
    int progress_max = 100;
    int radio_group = 0;
  };
  State& At(int id);
  const State& At(int id) const;
  void Notify(int id, int code);

  int template_id_;
  std::string title_;
  int focus_ = 0;
  std::map<int, State> controls_;
  CommandHandler handler_;
};

struct ShownMessage {
  std::string text;
  std::string caption;
  MessageIcon icon;
  MessageButtons buttons;
};

class HeadlessUi : public UiPort {
 public:
  HeadlessUi();

  Form& Main() override { return *main_; }
  HeadlessForm& MainForm() { return *main_; }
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
  void WakeIdle() override { idle_awake_ = true; }
  void ProcessEvents() override {}

  // Test side.
  // Runs posted callbacks until none is left; returns how many ran.
  int RunPosted();
  // Fires every running timer once; returns how many fired.
  int FireTimers();
  // Runs idle passes while the idle task has work, at most max_passes.
  int RunIdle(int max_passes = 1 << 30);
  bool TimerRunning(int id) const { return timers_.count(id) != 0; }
  std::size_t TimerCount() const { return timers_.size(); }

  std::deque<int> message_answers;  // answers for the next message boxes (default: OK/Yes)
  std::vector<ShownMessage> messages;
  std::deque<std::optional<std::string>> save_answers;  // default: cancelled
  std::vector<SaveFileRequest> save_requests;
  std::vector<std::string> opened_files;
  std::function<void(Form&)> modal_script;  // acts in a modal dialog before it closes
  int modal_answer = kAnswerOk;
  bool refuse_dialogs = false;  // CreateDialog fails, as when a window cannot be made

 private:
  std::unique_ptr<HeadlessForm> main_;
  std::vector<std::unique_ptr<HeadlessForm>> dialogs_;
  std::map<int, std::function<void()>> timers_;
  int next_timer_ = 1;
  std::deque<std::function<void()>> posted_;
  std::function<bool()> idle_task_;
  bool idle_awake_ = false;
};

}  // namespace morvane
