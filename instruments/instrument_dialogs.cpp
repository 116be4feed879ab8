/*
 * Owns at most one GPS and one CTD dialog, each a window and an object created and retired
 * together. Window commands pass through RunDialogWork, which counts nested work and catches
 * exceptions. Closing moves the object to a retired list and its window to retired_forms_; a
 * posted event-loop callback frees them only when no dialog work is on the stack, so a command
 * still inside a question box keeps its object. Posted callbacks hold a weak pointer from alive_
 * and do nothing once this object is destroyed.
 */
#include "instruments/instrument_dialogs.h"

#include <cerrno>
#include <string>

#include "instruments/exception_guard.h"
#include "platform/format_text.h"
#include "platform/ui_port.h"
#include "resources/ctd_dialog.h"
#include "resources/gps_dialog.h"

namespace morvane {
namespace {

// A CTD command holds the monitor tick back as a main-window command does, so
// the tick neither reads the tag nor presses "Single" while a question box of
// the command is open.
class SuspendWhile {
 public:
  explicit SuspendWhile(InstrumentHost& host) : host_(host) { host_.RaiseSuspend(); }
  // The destructor also runs when Command throws, because the guard catches outside this scope, so
  // a throw does not leave the count raised.
  ~SuspendWhile() { host_.LowerSuspend(); }
  SuspendWhile(const SuspendWhile&) = delete;
  SuspendWhile& operator=(const SuspendWhile&) = delete;

 private:
  InstrumentHost& host_;
};

}  // namespace

InstrumentDialogs::InstrumentDialogs(InstrumentContext context, InstrumentOptions options)
    : c_(context),
      options_(std::move(options)),
      alive_(std::make_shared<InstrumentDialogs*>(this)) {}

InstrumentDialogs::~InstrumentDialogs() {
  // Resetting alive_ first makes already posted callbacks find nothing; forms are gathered before
  // the objects go, since form() is reached through them, and windows are destroyed last.
  alive_.reset();
  std::vector<Form*> forms = retired_forms_;
  if (gps_) forms.push_back(&gps_->form());
  if (ctd_) forms.push_back(&ctd_->form());
  gps_.reset();
  ctd_.reset();
  retired_gps_.clear();
  retired_ctd_.clear();
  for (Form* form : forms) c_.ui.DestroyDialog(form);
}

void InstrumentDialogs::OpenGps() {
  c_.host.ShowStatus("Testing GPS");
  if (gps_) return;
  // Cleared so the box reports the code set by a failing CreateDialog, not a stale one.
  errno = 0;
  Form* form = c_.ui.CreateDialog(kGpsDialogId);
  if (!form) {
    c_.ui.MessageBox(FormatText("Error x%x", static_cast<unsigned>(errno)),
                     "Create GPS Dialog", MessageIcon::Warning);
    return;
  }
  RunGuarded(c_.ui,
             [&] { gps_ = std::make_unique<GpsDialog>(c_, *form, options_.gps_results_file); });
  // A throwing constructor leaves gps_ empty; the window is destroyed and no handler is attached.
  if (!gps_) {
    c_.ui.DestroyDialog(form);
    return;
  }
  form->SetCommandHandler([this, form](int id, int code) { OnGpsCommand(form, id, code); });
}

void InstrumentDialogs::OpenCtd() {
  c_.host.ShowStatus("Testing CTD");
  if (ctd_) return;
  errno = 0;
  Form* form = c_.ui.CreateDialog(kCtdDialogId);
  if (!form) {
    c_.ui.MessageBox(FormatText("Error x%x", static_cast<unsigned>(errno)),
                     "Create CTD Dialog", MessageIcon::Warning);
    return;
  }
  RunGuarded(c_.ui, [&] { ctd_ = std::make_unique<CtdDialog>(c_, *form); });
  if (!ctd_) {
    c_.ui.DestroyDialog(form);
    return;
  }
  form->SetCommandHandler([this, form](int id, int code) { OnCtdCommand(form, id, code); });
  // The window shows first; its boxes fill from the sensor afterwards.
  std::weak_ptr<InstrumentDialogs*> alive = alive_;
  c_.ui.Post([alive, form] {
    if (auto self = alive.lock()) (*self)->OnCtdShown(form);
  });
}

void InstrumentDialogs::OnGpsCommand(Form* form, int id, int code) {
  RunDialogWork([&] {
    // A closed dialog's window may still pass on a click until it is destroyed.
    if (!gps_ || &gps_->form() != form) return;
    // Closing is accepted during a download; other commands are dropped.
    if (id == kCloseDialogCommand && code == kClicked) return CloseGps();
    if (c_.host.DownloadRunning()) return;
    gps_->Command(id, code);
  });
}

void InstrumentDialogs::OnCtdCommand(Form* form, int id, int code) {
  RunDialogWork([&] {
    if (!ctd_ || &ctd_->form() != form) return;
    if (id == kCloseDialogCommand && code == kClicked) return CloseCtd();
    if (c_.host.DownloadRunning()) return;
    // Only CTD commands raise the count here; a GPS dialog holds it raised for its whole life.
    SuspendWhile suspended(c_.host);
    ctd_->Command(id, code);
  });
}

void InstrumentDialogs::OnCtdShown(Form* form) {
  RunDialogWork([&] {
    if (ctd_ && &ctd_->form() == form) ctd_->Shown();
  });
}

void InstrumentDialogs::ClickContinuousCtd() {
  if (ctd_ && ctd_->running()) ctd_->form().Click(ctd_box::kSingle);
}

void InstrumentDialogs::CloseGps() {
  if (!gps_) return;
  // gps_ is emptied before Close runs, so a command reaching OnGpsCommand during Close finds no
  // dialog; the host hears of the close even if Close threw.
  std::unique_ptr<GpsDialog> dialog = std::move(gps_);
  retired_gps_.push_back(std::move(dialog));
  Retire(&retired_gps_.back()->form());
  RunGuarded(c_.ui, [&] { retired_gps_.back()->Close(); });
  c_.host.InstrumentDialogClosed(InstrumentDialog::Gps);
}

void InstrumentDialogs::CloseCtd() {
  if (!ctd_) return;
  std::unique_ptr<CtdDialog> dialog = std::move(ctd_);
  retired_ctd_.push_back(std::move(dialog));
  Retire(&retired_ctd_.back()->form());
  RunGuarded(c_.ui, [&] { retired_ctd_.back()->Close(); });
  c_.host.InstrumentDialogClosed(InstrumentDialog::Ctd);
}

void InstrumentDialogs::CloseAll() {
  CloseGps();
  CloseCtd();
}

template <typename Work>
void InstrumentDialogs::RunDialogWork(Work work) {
  ++work_depth_;
  RunGuarded(c_.ui, work);
  --work_depth_;
  // The outermost work's end schedules release, covering windows retired while a nested question
  // box was open.
  if (work_depth_ == 0 && !retired_forms_.empty()) ScheduleRelease();
}

void InstrumentDialogs::Retire(Form* form) {
  retired_forms_.push_back(form);
  if (work_depth_ == 0) ScheduleRelease();
}

void InstrumentDialogs::ScheduleRelease() {
  // At most one release callback is pending; the flag is cleared inside it so a later end of work
  // can post again.
  if (release_scheduled_) return;
  release_scheduled_ = true;
  std::weak_ptr<InstrumentDialogs*> alive = alive_;
  c_.ui.Post([alive] {
    if (auto self = alive.lock()) {
      InstrumentDialogs& dialogs = **self;
      dialogs.release_scheduled_ = false;
      // Still inside a dialog's work (a question box): the work's end asks again.
      if (dialogs.work_depth_ == 0) dialogs.ReleaseRetired();
    }
  });
}

void InstrumentDialogs::ReleaseRetired() {
  retired_gps_.clear();
  retired_ctd_.clear();
  std::vector<Form*> forms;
  forms.swap(retired_forms_);
  for (Form* form : forms) c_.ui.DestroyDialog(form);
}

}  // namespace morvane
