// `download tdr|debug|buffers|all`: the window's save buttons pressed, the
// download advanced by the idle task as the window's event loop advances it,
// with a bar on a terminal, a stall limit, Ctrl-C, and resuming a file a
// stopped download left behind.

#include <chrono>
#include <cstdio>
#include <map>

#include "cli/cli_commands.h"
#include "cli/interrupt.h"
#include "cli/progress_bar.h"
#include "flash/flash_downloads.h"

namespace morvane {
namespace {

// Each download kind presses the main-form button the window has for it.
const std::map<std::string, int> kDownloadButtons = {{"tdr", kSaveTdrButton},
                                                     {"debug", kSaveDebugButton},
                                                     {"buffers", kSaveBuffersButton},
                                                     {"all", kDumpAllButton}};

// Idle passes run between two looks at the progress, the stall clock and Ctrl-C.
constexpr int kIdlePassesPerLook = 16;

}  // namespace

int RunDownload(const CliOptions& options) {
  // A wrong or missing kind is a usage error, found before any connection is made.
  if (options.operands.size() != 1 || !kDownloadButtons.count(options.operands[0])) {
    std::fprintf(stderr, "morvane-cli: download needs one of tdr, debug, buffers, all\n");
    return 2;
  }
  const int button = kDownloadButtons.at(options.operands[0]);
  SessionOptions session_options = options.session;
  // The save dialog opened by the button answers with -o, or with its own suggested name when -o
  // is empty.
  session_options.save_path = options.output;
  CliSession session(session_options);
  if (!session.Connect()) return 1;
  Controller& c = session.controller();
  FlashDownloads& downloads = c.downloads();
  ConsoleUi& ui = session.ui();
  CatchInterrupt();

  // Called before the click, which starts the download it applies to.
  if (options.resume) downloads.ResumeNextDownload();
  // Marks where this command's message boxes begin, so the checks below ignore earlier ones.
  const std::size_t first_message = ui.messages.size();
  const std::string status_before = session.StatusText();
  session.Click(button);
  // Nothing started. The lines the click added to the status pane are printed, and status 0 is
  // given only for an empty memory that raised no message box.
  if (!downloads.Active()) {
    const std::string status = session.StatusSince(status_before);
    // An empty memory is nothing to copy, not a failure.
    const bool empty = status.find("is empty") != std::string::npos;
    std::fprintf(stderr, "%s%s\n", empty ? "" : "morvane-cli: no download: ", status.c_str());
    return empty && ui.messages.size() == first_message ? 0 : 1;
  }
  // A region of nothing holds no byte count; its job ends only when cancelled.
  if (!downloads.Pending()) downloads.Cancel();

  const std::string path = downloads.job().path;
  const std::uint32_t total = downloads.job().byte_count;
  const std::uint32_t resumed_at = downloads.job().bytes_done;
  // Bytes already done at the start mean an earlier partial file was picked up.
  if (resumed_at > 0)
    std::fprintf(stderr, "Resuming %s at byte %u of %u\n", path.c_str(), resumed_at, total);
  ProgressBar bar(stderr, path, options.quiet ? 0 : total);
  // The bar is ended before any message box prints. This is reset after the loop, since the bar
  // goes out of scope.
  ui.before_message = [&bar] { bar.Finish(); };

  std::uint32_t done = resumed_at;
  auto last_progress = std::chrono::steady_clock::now();
  bool stalled = false;
  bool interrupted = false;
  while (downloads.Active()) {
    // Advances the download as the window's event loop would.
    ui.WakeIdle();
    ui.RunIdle(kIdlePassesPerLook);
    ui.RunPosted();
    // Leaves once the job ends, before its fields are read again.
    if (!downloads.Active()) break;
    const std::uint32_t now_done = downloads.job().bytes_done;
    bar.Update(now_done);
    const auto now = std::chrono::steady_clock::now();
    if (now_done != done) {
      done = now_done;
      last_progress = now;
    } else if (now - last_progress > std::chrono::seconds(options.stall_seconds)) {
      stalled = true;
    }
    if (Interrupted()) interrupted = true;
    if (stalled || interrupted) {
      done = downloads.job().bytes_done;
      bar.Finish();
      // After Cancel and the posted work, Active() turns false and the loop ends. `done` was taken
      // just before, for the message.
      downloads.Cancel();
      ui.RunPosted();
    }
  }
  bar.Finish();
  ui.before_message = nullptr;

  if (stalled || interrupted) {
    std::fprintf(stderr,
                 "morvane-cli: %s: %u of %u bytes in %s; run again with --resume to continue\n",
                 stalled ? "no reply from the tag" : "interrupted", done, total, path.c_str());
    // 130 is the usual shell status for a process stopped by SIGINT (128 + 2).
    return interrupted ? 130 : 1;
  }
  // Success needs the completion box since the click, and no box whose caption starts with
  // "Problem converting".
  const bool completed = ui.Showed("Flash download completed", first_message);
  bool converted = true;
  for (std::size_t i = first_message; i < ui.messages.size(); ++i)
    if (ui.messages[i].caption.rfind("Problem converting", 0) == 0) converted = false;
  return completed && converted ? 0 : 1;
}

}  // namespace morvane
