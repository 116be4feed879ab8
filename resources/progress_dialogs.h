#pragma once
// The two download progress dialogs: template 8 for TDR data, template 452 for
// every other download. Both show what has arrived, the time left and a bar.

#include "resources/dialog_template.h"

namespace morvane {

inline constexpr int kTdrProgressDialogId = 8;
inline constexpr int kDownloadProgressDialogId = 452;

// Controls shared by both templates.
inline constexpr int kProgressCancel = 2;
inline constexpr int kProgressTransferred = 301;  // kB so far
inline constexpr int kProgressTimeRemaining = 103;
inline constexpr int kProgressBar = 310;  // range 0-100
// Template 8 only: a line that keeps its template text.
inline constexpr int kProgressBytesProcessedLabel = 508;
inline constexpr int kProgressBytesProcessed = 107;

const DialogTemplate& TdrProgressDialogTemplate();       // 8
const DialogTemplate& DownloadProgressDialogTemplate();  // 452

}  // namespace morvane
