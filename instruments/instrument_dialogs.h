#pragma once
// The GPS test and CTD configuration dialogs of the main window: at most one of
// each, opened by the main form's "Test" (137) and "CTD test" (278) buttons.
// The main window creates one of these, forwards the two buttons and the
// monitor tick's CTD hook, and otherwise leaves the dialogs to themselves.

#include <memory>
#include <vector>

#include "instruments/ctd_dialog.h"
#include "instruments/gps_dialog.h"
#include "instruments/instrument_host.h"

namespace morvane {

class InstrumentDialogs {
 public:
  explicit InstrumentDialogs(InstrumentContext context, InstrumentOptions options = {});
  // Releases open dialogs without a word to the tag: the main window is going.
  ~InstrumentDialogs();
  InstrumentDialogs(const InstrumentDialogs&) = delete;
  InstrumentDialogs& operator=(const InstrumentDialogs&) = delete;

  // Button 137: "Testing GPS", and the GPS dialog unless one is open.
  void OpenGps();
  // Button 278: "Testing CTD", and the CTD dialog unless one is open. Its
  // initial read runs from the event loop once the dialog is up.
  void OpenCtd();

  // As the dialogs' close boxes do (also the command kCloseDialogCommand):
  // the GPS is switched off or a continuously reading CTD put to sleep, and
  // the dialog goes. The window itself is destroyed from the event loop.
  void CloseGps();
  void CloseCtd();
  // Both, with their teardown traffic; for the main window's own close.
  void CloseAll();

  // The monitor tick's hook: a CTD dialog is open and reading continuously.
  bool CtdReadingContinuously() const { return ctd_ && ctd_->running(); }
  // Presses that dialog's "Single" once; nothing otherwise.
  void ClickContinuousCtd();

  GpsDialog* gps() const { return gps_.get(); }
  CtdDialog* ctd() const { return ctd_.get(); }

 private:
  void OnGpsCommand(Form* form, int id, int code);
  void OnCtdCommand(Form* form, int id, int code);
  void OnCtdShown(Form* form);
  // Runs a dialog's work behind the exception guard, keeping closed dialogs
  // alive until no dialog work is on the stack.
  template <typename Work>
  void RunDialogWork(Work work);
  void Retire(Form* form);
  void ReleaseRetired();
  void ScheduleRelease();

  InstrumentContext c_;
  InstrumentOptions options_;
  std::unique_ptr<GpsDialog> gps_;
  std::unique_ptr<CtdDialog> ctd_;
  // Closed dialogs whose windows are destroyed from the event loop, and the
  // objects that may still be running (a question box inside a command).
  std::vector<Form*> retired_forms_;
  std::vector<std::unique_ptr<GpsDialog>> retired_gps_;
  std::vector<std::unique_ptr<CtdDialog>> retired_ctd_;
  int work_depth_ = 0;
  bool release_scheduled_ = false;
  // Posted callbacks check it, so that none runs after this object is gone.
  std::shared_ptr<InstrumentDialogs*> alive_;
};

}  // namespace morvane
