/*
 * HeadlessForm keeps one State per control id, built from a dialog template. User actions (Click,
 * Type, LeaveField, ChooseComboEntry) update that state and then send a notification code to the
 * command handler. Programmatic setters change state silently. HeadlessUi owns the main form and
 * any created dialogs, and records message boxes, save requests and opened files. It answers them
 * from queues the test fills. Timers, posted callbacks and the idle task run only when the test
 * calls FireTimers, RunPosted or RunIdle.
 */
#include "platform/headless_ui.h"

#include <stdexcept>

namespace morvane {

HeadlessForm::HeadlessForm(const DialogTemplate& dialog)
    : template_id_(dialog.id), title_(dialog.caption) {
  int group_number = 0;
  for (const auto& placed : AllControls(dialog)) {
    const ControlSpec& item = *placed.item;
    // Controls without an id get no State, so At throws for them.
    if (item.id == kNoId) continue;
    State s;
    s.kind = item.kind;
    s.text = item.caption;
    s.visible = !item.hidden;
    if (placed.group) {
      // The group number is the group's index in dialog.groups plus one, so controls in groups[2]
      // get 3. Group 0 means no group.
      group_number = static_cast<int>(placed.group - dialog.groups.data()) + 1;
      s.radio_group = group_number;
    }
    controls_[item.id] = std::move(s);
  }
}

bool HeadlessForm::Has(int id) const { return controls_.count(id) != 0; }

// Any id missing from the template throws, naming both the control and the dialog.
HeadlessForm::State& HeadlessForm::At(int id) {
  auto it = controls_.find(id);
  if (it == controls_.end())
    throw std::out_of_range("no control " + std::to_string(id) + " in dialog " +
                            std::to_string(template_id_));
  return it->second;
}

const HeadlessForm::State& HeadlessForm::At(int id) const {
  return const_cast<HeadlessForm*>(this)->At(id);
}

std::string HeadlessForm::Text(int id) const {
  const State& s = At(id);
  // A combo's text is its selected item, or empty when nothing is selected.
  if (s.kind == ControlKind::Combo)
    return s.selection >= 0 ? s.items[static_cast<std::size_t>(s.selection)] : std::string();
  return s.text;
}

void HeadlessForm::SetText(int id, const std::string& text) {
  State& s = At(id);
  // An edit box holds no more than its limit, whoever writes it.
  bool limited = s.max_length > 0 && static_cast<int>(text.size()) > s.max_length &&
                 (s.kind == ControlKind::Edit || s.kind == ControlKind::ReadOnlyEdit);
  s.text = limited ? text.substr(0, static_cast<std::size_t>(s.max_length)) : text;
}

bool HeadlessForm::Checked(int id) const { return At(id).checked; }
void HeadlessForm::SetChecked(int id, bool checked) { At(id).checked = checked; }
bool HeadlessForm::Enabled(int id) const { return At(id).enabled; }
void HeadlessForm::SetEnabled(int id, bool enabled) { At(id).enabled = enabled; }
bool HeadlessForm::Visible(int id) const { return At(id).visible; }
void HeadlessForm::SetVisible(int id, bool visible) { At(id).visible = visible; }

void HeadlessForm::Click(int id) {
  State& s = At(id);
  if (!s.enabled) return;  // a disabled control takes no click
  if (s.kind == ControlKind::CheckBox) {
    s.checked = !s.checked;
  } else if (s.kind == ControlKind::Radio) {
    // Every radio with the same group number is unchecked, including group 0, so all ungrouped
    // radios act as one group.
    for (auto& [other_id, other] : controls_)
      if (other.kind == ControlKind::Radio && other.radio_group == s.radio_group)
        other.checked = false;
    s.checked = true;
  }
  // The click notification goes out for every enabled kind, even a radio that was already checked.
  Notify(id, kClicked);
}

void HeadlessForm::SetFocus(int id) {
  // At throws for an unknown id before the focus moves.
  At(id);
  focus_ = id;
}

void HeadlessForm::SetMaxLength(int id, int length) { At(id).max_length = length; }
int HeadlessForm::MaxLength(int id) const { return At(id).max_length; }

void HeadlessForm::ComboClear(int id) {
  State& s = At(id);
  s.items.clear();
  s.selection = -1;
}

void HeadlessForm::ComboAdd(int id, const std::string& text) { At(id).items.push_back(text); }

void HeadlessForm::ComboSelect(int id, int index) {
  State& s = At(id);
  // An out-of-range index clears the selection to -1.
  s.selection = (index >= 0 && index < static_cast<int>(s.items.size())) ? index : -1;
}

int HeadlessForm::ComboSelection(int id) const { return At(id).selection; }
std::vector<std::string> HeadlessForm::ComboItems(int id) const { return At(id).items; }

void HeadlessForm::SetProgress(int id, int position, int maximum) {
  State& s = At(id);
  s.progress = position;
  s.progress_max = maximum;
}

std::pair<int, int> HeadlessForm::Progress(int id) const {
  const State& s = At(id);
  return {s.progress, s.progress_max};
}

ControlKind HeadlessForm::Kind(int id) const { return At(id).kind; }

void HeadlessForm::Type(int id, const std::string& text) {
  State& s = At(id);
  // Typing into a disabled or read-only box changes nothing: no focus, no text, no notification.
  if (!s.enabled || s.kind == ControlKind::ReadOnlyEdit) return;
  focus_ = id;
  // The length limit applies here whatever the control kind.
  s.text = (s.max_length > 0 && static_cast<int>(text.size()) > s.max_length)
               ? text.substr(0, static_cast<std::size_t>(s.max_length))
               : text;
  Notify(id, kTextEdited);
}

void HeadlessForm::LeaveField(int id) {
  At(id);
  // kKillFocus is sent even when this box did not hold the focus.
  if (focus_ == id) focus_ = 0;
  Notify(id, kKillFocus);
}

void HeadlessForm::ChooseComboEntry(int id, int index) {
  // kSelChange follows even when an invalid index has cleared the selection.
  ComboSelect(id, index);
  Notify(id, kSelChange);
}

void HeadlessForm::Notify(int id, int code) {
  // With no handler set, notifications are dropped.
  if (handler_) handler_(id, code);
}

HeadlessUi::HeadlessUi() : main_(std::make_unique<HeadlessForm>(MainFormTemplate())) {}

int HeadlessUi::MessageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                           MessageButtons buttons) {
  // Each box is recorded before it is answered, so a test can check it even when an answer was
  // queued.
  messages.push_back({text, caption, icon, buttons});
  if (!message_answers.empty()) {
    int answer = message_answers.front();
    message_answers.pop_front();
    return answer;
  }
  // With nothing queued, yes/no boxes answer Yes and all others answer OK.
  return (buttons == MessageButtons::YesNo || buttons == MessageButtons::YesNoCancel) ? kAnswerYes
                                                                                      : kAnswerOk;
}

std::optional<std::string> HeadlessUi::SaveFileDialog(const SaveFileRequest& request) {
  save_requests.push_back(request);
  if (save_answers.empty()) return std::nullopt;
  auto answer = save_answers.front();
  save_answers.pop_front();
  return answer;
}

bool HeadlessUi::OpenWithDesktop(const std::string& path) {
  opened_files.push_back(path);
  return true;
}

Form* HeadlessUi::CreateDialog(int template_id) {
  const DialogTemplate* dialog = FindDialogTemplate(template_id);
  if (refuse_dialogs || !dialog) return nullptr;
  // The UI owns the form, and the returned pointer stays valid until DestroyDialog.
  dialogs_.push_back(std::make_unique<HeadlessForm>(*dialog));
  return dialogs_.back().get();
}

void HeadlessUi::DestroyDialog(Form* dialog) {
  for (auto it = dialogs_.begin(); it != dialogs_.end(); ++it) {
    if (it->get() == dialog) {
      // Erasing destroys the form. A pointer this UI does not hold is ignored.
      dialogs_.erase(it);
      return;
    }
  }
}

int HeadlessUi::RunModal(int template_id, const std::function<void(Form&)>& init,
                         const CommandHandler& handler) {
  const DialogTemplate* dialog = FindDialogTemplate(template_id);
  if (!dialog) return kAnswerCancel;
  // The form lives only for this call. The handler is set before init, so clicks made by init or
  // modal_script notify it. The result is always modal_answer.
  HeadlessForm form(*dialog);
  form.SetCommandHandler(handler);
  if (init) init(form);
  if (modal_script) modal_script(form);
  return modal_answer;
}

// The period is ignored. Ids count up from 1 and are never reused.
int HeadlessUi::StartTimer(int /*period_ms*/, std::function<void()> callback) {
  int id = next_timer_++;
  timers_[id] = std::move(callback);
  return id;
}

void HeadlessUi::KillTimer(int id) { timers_.erase(id); }

void HeadlessUi::Post(std::function<void()> callback) { posted_.push_back(std::move(callback)); }

int HeadlessUi::RunPosted() {
  int ran = 0;
  // The loop runs until the queue is empty, so callbacks posted by callbacks also run in this
  // call.
  while (!posted_.empty()) {
    auto callback = std::move(posted_.front());
    posted_.pop_front();
    callback();
    ++ran;
  }
  return ran;
}

int HeadlessUi::FireTimers() {
  // A callback may kill timers: copy the ids first.
  std::vector<int> ids;
  // Only timers running at entry are listed, so a timer started by a callback waits for the next
  // call.
  for (const auto& [id, callback] : timers_) ids.push_back(id);
  int fired = 0;
  for (int id : ids) {
    auto it = timers_.find(id);
    if (it == timers_.end()) continue;
    // The callback is copied because it may kill its own timer, which would destroy the stored
    // function while it runs.
    auto callback = it->second;
    callback();
    ++fired;
  }
  return fired;
}

int HeadlessUi::RunIdle(int max_passes) {
  int passes = 0;
  // Idle work runs only after WakeIdle. A task that returns false stops until the next WakeIdle,
  // and max_passes bounds a task that always returns true.
  while (idle_awake_ && idle_task_ && passes < max_passes) {
    ++passes;
    if (!idle_task_()) idle_awake_ = false;
  }
  return passes;
}

}  // namespace morvane
