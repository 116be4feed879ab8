// The download progress dialogs (templates 8 and 452): label and value rows,
// the bar across the dialog and Cancel underneath.

#include "resources/progress_dialogs.h"
#include "resources/template_parts.h"

namespace morvane {
namespace {

using namespace template_parts;

// Rows come from a running counter, so the optional bytes-processed row shifts everything below
// it. For template 8 the rows are Transferred 0, Bytes processed 1, Time remaining 2, bar 3,
// Cancel 4. For 452 they are Transferred 0, Time remaining 1, bar 2, Cancel 3. The bar spans all
// three columns, and Cancel sits in column 2.
DialogTemplate Build(int id, std::string caption, bool bytes_processed) {
  DialogTemplate d;
  d.id = id;
  d.caption = std::move(caption);
  int row = 0;
  d.header = {
      C(kNoId, K::Static, "Transferred:", row, 0),
      Value(kProgressTransferred, row, 1),
      C(kNoId, K::Static, "kB", row, 2),
  };
  ++row;
  if (bytes_processed) {
    // Built with C rather than Value, so shows_value is not set on it and its caption starts as
    // "0".
    d.header.push_back(C(kProgressBytesProcessedLabel, K::Static, "Bytes processed:", row, 0));
    d.header.push_back(C(kProgressBytesProcessed, K::Static, "0", row, 1));
    ++row;
  }
  d.header.push_back(C(kNoId, K::Static, "Time remaining:", row, 0));
  d.header.push_back(Value(kProgressTimeRemaining, row, 1));
  ++row;
  d.header.push_back(C(kProgressBar, K::Progress, "", row, 0, 3));
  ++row;
  d.header.push_back(C(kProgressCancel, K::Button, "Cancel", row, 2));
  return d;
}

}  // namespace

const DialogTemplate& TdrProgressDialogTemplate() {
  static const DialogTemplate dialog =
      Build(kTdrProgressDialogId, "TDR download in progress", true);
  return dialog;
}

const DialogTemplate& DownloadProgressDialogTemplate() {
  static const DialogTemplate dialog =
      Build(kDownloadProgressDialogId, "Download in progress", false);
  return dialog;
}

}  // namespace morvane
