/*
 * Runs the five flash buttons. A download is armed by Arm, which asks for a file, opens it
 * (appending when a resume was requested), shows a progress dialog and raises the host's suspend
 * count. DownloadStep then advances the job one phase per call: it sends a 0xF3 request for the
 * next block of up to 256 bytes, or polls the shared PolledReply for that block or for a 0x4F
 * snapshot reply. A short block is requested again, and a full one is appended and flushed. Finish
 * closes the job when the count is reached, on a write error or on Cancel; it reports by type,
 * resets job_ and lowers the suspend count.
 */
#include "flash/flash_downloads.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "flash/debug_split.h"
#include "flash/download_host.h"
#include "flash/download_progress.h"
#include "flash/entire_flash_header.h"
#include "flash/flash_erase.h"
#include "link/connection.h"
#include "link/tag_link.h"
#include "platform/clock.h"
#include "platform/ui_port.h"
#include "resources/progress_dialogs.h"
#include "tdr/convert.h"

namespace morvane {

// What differs between the four downloads.
struct DownloadKind {
  DownloadType type;
  // Resource id of the progress dialog that Arm creates.
  int dialog;
  const char* default_name;  // %u: the body number
  const char* title;
  const char* filter;
  const char* cancelled_line;
  const char* cant_write_line;
  const char* downloading_line;  // null: no line
  const char* empty_line;        // null: an empty region is still downloaded
  // Member pointer to the map region to copy. It is null for the entire flash, whose span
  // StartEntireFlash works out itself.
  FlashRegion FlashMap::*region;
};

namespace {

// The payload is a 4-byte big-endian flash address followed by a 2-byte big-endian length.
constexpr std::uint8_t kFlashBlockCommand = 0xF3;
// Sent between blocks; its 32-byte reply is read and then dropped.
constexpr std::uint8_t kSnapshotCommand = 0x4F;
constexpr std::size_t kSnapshotLength = 32;
// The largest block requested at once; it matches the 256-byte block_ buffer that keeps a received
// block.
constexpr std::uint32_t kBlockLength = 256;
// Main-form texts the erase resets.
constexpr int kDebugUsedText = 213;
constexpr int kTdrUsedText = 231;

constexpr const char* kDataFilter = "Data files (*.dat);;All files (*.*)";
constexpr const char* kTextFilter = "Text files (*.txt);;All files (*.*)";

const DownloadKind kTdrKind{DownloadType::kTdr,    kTdrProgressDialogId,
                            "%u_compressed.dat",   "Save TDR data to file",
                            kDataFilter,           "TDR download cancelled",
                            "Can't write to file", "Downloading TDR data to",
                            "TDR memory is empty", &FlashMap::tdr};
const DownloadKind kDebugKind{DownloadType::kDebug, kDownloadProgressDialogId,
                              "%u_debug.txt",       "Save flash contents to file",
                              kTextFilter,          "Flash download cancelled",
                              "Can't write to",     "Downloading debug data to",
                              "Flash is empty",     &FlashMap::debug};
// Buffers have no empty line, so they are armed even when the region holds 0 bytes. Such a job has
// no byte count, never steps, and lasts until Cancel.
const DownloadKind kBuffersKind{DownloadType::kBuffers,
                                kDownloadProgressDialogId,
                                "%u_buffers.dat",
                                "Save contents of tag's internal buffers to file",
                                kDataFilter,
                                "Flash save operation cancelled",
                                "Can't write to",
                                nullptr,
                                nullptr,
                                &FlashMap::buffers};
// This kind has no region and no empty line; only StartEntireFlash uses it.
const DownloadKind kEntireKind{DownloadType::kEntireFlash,
                               kDownloadProgressDialogId,
                               "%u_entire.dat",
                               "Save entire flash memory to file",
                               kDataFilter,
                               "Flash download cancelled",
                               "Can't write to file",
                               "Downloading flash memory",
                               nullptr,
                               nullptr};

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// First measures the text with vsnprintf on a copy of the arguments, then prints into a string of
// that size. The copy is needed because the measuring pass uses up its va_list.
std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  // A format error (negative n) or an empty result gives an empty string.
  std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  // Passing size()+1 lets vsnprintf place its terminating NUL in the string's own terminator slot.
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  return text;
}

void PutBigEndian(std::uint8_t* at, std::uint32_t value, int width) {
  // Most significant byte first: 0x00012345 at width 4 gives 00 01 23 45, and a length of 256 at
  // width 2 gives 01 00.
  for (int i = 0; i < width; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * (width - 1 - i)));
}

}  // namespace

FlashDownloads::FlashDownloads(UiPort& ui, TagLink& link, Connection& connection, Clock& clock,
                               DownloadHost& host)
    : ui_(ui),
      link_(link),
      connection_(connection),
      clock_(clock),
      host_(host),
      reply_(clock, host) {}

// A job still open at teardown is only closed: there is no report, no conversion and no release of
// the suspend count.
FlashDownloads::~FlashDownloads() {
  if (job_.file) std::fclose(job_.file);
  if (job_.dialog) ui_.DestroyDialog(job_.dialog);
}

bool FlashDownloads::RunCommand(int id) {
  bool known = true;
  switch (id) {
    case kSaveTdrButton:
      StartRegionDownload(kTdrKind);
      break;
    case kSaveDebugButton:
      StartRegionDownload(kDebugKind);
      break;
    case kSaveBuffersButton:
      StartRegionDownload(kBuffersKind);
      break;
    case kDumpAllButton:
      StartEntireFlash();
      break;
    case kEraseFlashButton:
      EraseFlash();
      break;
    default:
      known = false;
  }
  // A resume asked for a command that armed nothing is not kept for a later one.
  if (known) resume_next_ = false;
  return known;
}

void FlashDownloads::StartRegionDownload(const DownloadKind& kind) {
  // A job whose region was empty holds no byte count but still owns its file
  // and dialog until Cancel; a second one must not take them over.
  if (Active() || !connection_.EnsureConnected()) return;
  // A fresh query, so the start and used count are current rather than taken from the last stored
  // map.
  const FlashMap map = host_.QueryFlashInfo();
  const FlashRegion& region = map.*kind.region;
  if (region.used == 0 && kind.empty_line) {
    host_.ShowStatus(kind.empty_line);
    return;
  }
  // The download starts at the region's start and takes only its used bytes.
  Arm(kind, region.start, region.used);
}

void FlashDownloads::StartEntireFlash() {
  if (Active() || !connection_.EnsureConnected()) return;
  // Uses the stored map without a new query. The count runs from address 0 through debug.end
  // inclusive: an end of 0x3FFFF gives 0x40000 bytes, and an end of 0 gives a job with no byte
  // count.
  const FlashMap map = host_.LastFlashMap();
  const std::uint32_t count = map.debug.end == 0 ? 0 : map.debug.end + 1;
  Arm(kEntireKind, 0, count);
}

// Returns true only when both the file and the dialog are set up. On every earlier return job_
// gains no type, so no job becomes active.
bool FlashDownloads::Arm(const DownloadKind& kind, std::uint32_t start, std::uint32_t count) {
  job_.byte_count = 0;
  SaveFileRequest request;
  request.title = kind.title;
  // For example, body 1234 with the debug pattern suggests "1234_debug.txt".
  request.suggested_name = Format(kind.default_name, unsigned{host_.BodyNumber()});
  request.filter = kind.filter;
  const std::optional<std::string> path = ui_.SaveFileDialog(request);
  if (!path) {
    host_.ShowStatus(kind.cancelled_line);
    return false;
  }
  const bool resume = resume_next_;
  // The resume request is used up here, whether or not the file then opens.
  resume_next_ = false;
  std::uint32_t done = 0;
  std::FILE* file = OpenTarget(kind, *path, count, resume, done);
  if (!file) return false;

  Form* dialog = ui_.CreateDialog(kind.dialog);
  if (!dialog) {
    // Nothing would ever end a job without its dialog: give it up now.
    const int error = errno;
    std::fclose(file);
    ui_.MessageBox(Format("Error x%x", static_cast<unsigned>(error)), "Create Download Dialog",
                   MessageIcon::Warning);
    return false;
  }
  // The dialog starts at zero even when a resumed file already holds bytes; the first stored block
  // updates it.
  dialog->SetText(kProgressTransferred, "0");
  dialog->SetText(kProgressTimeRemaining, kNoTimeRemaining);
  dialog->SetProgress(kProgressBar, 0, 100);
  // Cancel goes through Finish(true), which puts off destroying the dialog until this handler has
  // returned.
  dialog->SetCommandHandler([this](int id, int code) {
    if (id == kProgressCancel && code == kClicked) Cancel();
  });

  job_.type = kind.type;
  job_.flash_start = start;
  job_.byte_count = count;
  job_.bytes_done = done;
  job_.file = file;
  job_.path = *path;
  job_.dialog = dialog;
  // start_ms and last_progress_ms_ both begin now, so the stall warning counts from arming until
  // the first block is stored.
  job_.start_ms = clock_.SteadyMs();
  // Restarting the count means the first snapshot comes after kBlocksBetweenSnapshots requests of
  // this job.
  block_requests_ = 0;
  phase_ = Phase::kRequest;
  // A retry time of 0 lets the first step send at once.
  retry_at_ms_ = 0;
  last_progress_ms_ = job_.start_ms;
  stalled_shown_ = false;
  write_failed_ = false;
  // Raised only after every setup step has succeeded. Finish lowers it once, so each armed job
  // holds exactly one count.
  host_.RaiseSuspendCount();
  if (kind.downloading_line) {
    host_.ShowStatus(kind.downloading_line);
    host_.ShowStatus(job_.path);
  }
  // Wakes the idle pass so DownloadStep starts without waiting for an event.
  ui_.WakeIdle();
  return true;
}

std::FILE* FlashDownloads::OpenTarget(const DownloadKind& kind, const std::string& path,
                                      std::uint32_t count, bool resume, std::uint32_t& done) {
  const bool entire = kind.type == DownloadType::kEntireFlash;
  // The 16-byte header of an entire-flash file is not flash data, so it is left out of the held
  // count.
  const std::uint32_t header_size = entire ? kEntireFlashHeaderSize : 0;
  done = 0;
  struct stat info {};
  // A resumed file too short to hold its header is begun again.
  if (resume && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<std::uint64_t>(info.st_size) >= header_size) {
    // For example, a 4112-byte entire-flash file holds 4096 flash bytes.
    const std::uint64_t held = static_cast<std::uint64_t>(info.st_size) - header_size;
    if (held > count) {
      // Appending would leave a file that matches no part of this tag's flash.
      ui_.MessageBox(Format("%s holds %llu bytes, more than the %u the tag has: it is not an "
                            "unfinished copy of this download",
                            path.c_str(), static_cast<unsigned long long>(held), count),
                     "Flash download", MessageIcon::Warning);
      return nullptr;
    }
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (!file) {
      host_.ShowStatus(kind.cant_write_line);
      host_.ShowStatus(path);
      return nullptr;
    }
    // held does not exceed count here, so it fits in 32 bits. The first request then starts at
    // flash_start + held.
    done = static_cast<std::uint32_t>(held);
    return file;
  }

  // A new download starts a fresh file, truncating any file of that name. So does a resume whose
  // file is missing, is not a regular file, or is shorter than its header.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    host_.ShowStatus(kind.cant_write_line);
    host_.ShowStatus(path);
    return nullptr;
  }
  if (entire) {
    // Uses the stored map, the same one StartEntireFlash took its byte count from.
    const auto header = EntireFlashHeader(link_.FirmwareVersion(), host_.LastFlashMap());
    // Flushed so that a header that cannot be written fails here, before any dialog is shown.
    if (std::fwrite(header.data(), 1, header.size(), file) != header.size() ||
        std::fflush(file) != 0) {
      const int error = errno;
      std::fclose(file);
      host_.ShowStatus(kind.cant_write_line);
      host_.ShowStatus(path);
      ui_.MessageBox(Format("Can't write to %s\n%s", path.c_str(), std::strerror(error)),
                     "Flash download", MessageIcon::Warning);
      return nullptr;
    }
  }
  return file;
}

void FlashDownloads::EraseFlash() {
  // Refused while any job is active, just as the download starters are.
  if (Active() || !connection_.EnsureConnected()) return;
  if (ui_.MessageBox("Erase contents of tag's memory?", "Erase flash", MessageIcon::Question,
                     MessageButtons::YesNo) != kAnswerYes) {
    // Declining only writes two status lines; nothing is sent to the tag.
    host_.ShowStatus("TDR and Debug memory erase: ");
    host_.ShowStatus("Command cancelled");
    return;
  }
  // The main form's used counters are zeroed only when SendFlashErase reports success.
  if (SendFlashErase(link_, host_)) {
    ui_.Main().SetText(kDebugUsedText, "0");
    ui_.Main().SetText(kTdrUsedText, "0");
  }
}

// Returns false only when there is nothing to do, so the idle loop can wait. Every other branch
// returns true, even while it waits for bytes, so the step is called again promptly.
bool FlashDownloads::DownloadStep() {
  // finishing_ keeps a step that arrives during Finish from touching the job it is closing. A job
  // with no byte count or no file never steps.
  if (finishing_ || job_.byte_count == 0 || !job_.file) return false;
  if (job_.bytes_done >= job_.byte_count) {
    // A resumed file that already held every byte.
    Finish(false);
    return true;
  }
  switch (phase_) {
    case Phase::kRequest: {
      const std::uint64_t now = clock_.SteadyMs();
      // A back-off set after a failed read is slept off in pieces of at most kStepWaitMs, with the
      // loop running in between.
      if (now < retry_at_ms_) {
        clock_.SleepMs(
            static_cast<unsigned>(std::min<std::uint64_t>(retry_at_ms_ - now, kStepWaitMs)));
        return true;
      }
      SendBlockRequest();
      return true;
    }
    case Phase::kBlock:
      // A false Poll leaves the phase unchanged, so the next step polls again.
      if (!reply_.Poll(kStepWaitMs)) return true;
      // The block's result is copied out before a snapshot request reuses reply_.
      block_received_ = reply_.length();
      block_read_failed_ = reply_.read_failed();
      // Only a complete block is kept; AfterBlock sends a short one for retry.
      if (block_received_ == block_length_) std::memcpy(block_, reply_.data(), block_received_);
      if (block_requests_ >= kBlocksBetweenSnapshots) {
        // The tag expects to hear the monitor's question now and then; its
        // answer is of no use here.
        link_.SendCommand(kSnapshotCommand);
        reply_.Begin(link_, kSnapshotLength);
        phase_ = Phase::kSnapshot;
        return true;
      }
      return AfterBlock();
    case Phase::kSnapshot:
      if (!reply_.Poll(kStepWaitMs)) return true;
      // The counter restarts only once the snapshot reply is in; the block received before it is
      // then handled.
      block_requests_ = 0;
      return AfterBlock();
  }
  return true;
}

void FlashDownloads::SendBlockRequest() {
  // The last block is cut to what remains: with 1000 bytes and 768 done, it asks for 232.
  block_length_ = std::min(kBlockLength, job_.byte_count - job_.bytes_done);
  std::uint8_t payload[6];
  // The address is the job's start plus the bytes done, so a resumed job asks only for the missing
  // tail.
  PutBigEndian(payload, job_.flash_start + job_.bytes_done, 4);
  PutBigEndian(payload + 4, block_length_, 2);
  link_.SendCommand(kFlashBlockCommand, payload, sizeof payload);
  // Every request, retries included, counts toward the next snapshot.
  ++block_requests_;
  reply_.Begin(link_, block_length_);
  phase_ = Phase::kBlock;
}

bool FlashDownloads::AfterBlock() {
  // Set back in every case, so the next step either resends the same block or asks for the next
  // one.
  phase_ = Phase::kRequest;
  if (block_received_ < block_length_) {
    // The same block is asked for again at the next step.
    NoteFailedBlock();
    return true;
  }
  // A write failure ends the job; write_failed_ keeps Finish from calling it complete.
  if (!WriteBlock(block_, block_length_)) {
    Finish(false);
    return true;
  }
  job_.bytes_done += block_length_;
  // Any stored block resets the stall timer and lets the stall warning show again.
  last_progress_ms_ = clock_.SteadyMs();
  stalled_shown_ = false;
  // The last block goes straight to Finish, without a final ShowProgress.
  if (job_.bytes_done < job_.byte_count) {
    ShowProgress();
  } else {
    Finish(false);
  }
  return true;
}

void FlashDownloads::ShowProgress() {
  Form& dialog = *job_.dialog;
  dialog.SetProgress(kProgressBar, ProgressPercent(job_.bytes_done, job_.byte_count), 100);
  dialog.SetText(kProgressTransferred, TransferredText(job_.bytes_done));
  dialog.SetText(kProgressTimeRemaining, TimeRemainingText(job_.bytes_done, job_.byte_count,
                                                           clock_.SteadyMs() - job_.start_ms));
}

void FlashDownloads::NoteFailedBlock() {
  const std::uint64_t now = clock_.SteadyMs();
  // A port that fails at once would otherwise be asked again and again
  // without pause.
  if (block_read_failed_) retry_at_ms_ = now + kStepWaitMs;
  // Shown once per stall: after kStallShownAfterMs with no block stored since arming or since the
  // last stored block.
  if (!stalled_shown_ && now - last_progress_ms_ >= kStallShownAfterMs) {
    stalled_shown_ = true;
    job_.dialog->SetText(kProgressTimeRemaining, kStalledText);
    host_.ShowStatus("Download stalled: no reply from tag");
  }
}

bool FlashDownloads::WriteBlock(const std::uint8_t* bytes, std::size_t length) {
  // Flushed block by block: a failing disk shows at once, and what has
  // arrived is on disk if the program or the tag goes away.
  if (std::fwrite(bytes, 1, length, job_.file) == length && std::fflush(job_.file) == 0)
    return true;
  // errno is saved before the status and message calls can change it.
  const int error = errno;
  // Makes Finish report the job as abandoned and skip its own close-failure message.
  write_failed_ = true;
  host_.ShowStatus("Can't write to file");
  host_.ShowStatus(job_.path);
  ui_.MessageBox(Format("Can't write to %s\n%s", job_.path.c_str(), std::strerror(error)),
                 "Flash download", MessageIcon::Warning);
  return false;
}

void FlashDownloads::Cancel() {
  Finish(true);
}

void FlashDownloads::Finish(bool from_dialog) {
  // Blocks re-entry, such as a Cancel that reaches Finish while it is already running. A job with
  // no type has nothing to close.
  if (finishing_ || !Active()) return;
  finishing_ = true;
  if (job_.file) {
    // fclose can report a late write error. It is shown only if no write error has been shown
    // already.
    if (std::fclose(job_.file) != 0 && !write_failed_) {
      write_failed_ = true;
      ui_.MessageBox(Format("Can't write to %s\n%s", job_.path.c_str(), std::strerror(errno)),
                     "Flash download", MessageIcon::Warning);
    }
    job_.file = nullptr;
  }
  // A job counts as complete only with no write error and every byte stored, so a cancelled job
  // reports as abandoned.
  const bool complete = !write_failed_ && job_.bytes_done == job_.byte_count;
  bool open_file = false;
  ReportOutcome(complete, &open_file);

  // Pending turns false here, before the desktop open and the dialog teardown.
  job_.byte_count = 0;
  if (open_file) ui_.OpenWithDesktop(job_.path);
  if (Form* dialog = job_.dialog) {
    if (from_dialog) {
      // The dialog's own command is still running; it goes once that returns.
      UiPort& ui = ui_;
      ui_.Post([&ui, dialog] { ui.DestroyDialog(dialog); });
    } else {
      ui_.DestroyDialog(dialog);
    }
  }
  // With job_ back to no type, Active becomes false and another download may start.
  job_ = DownloadJob{};
  // Releases the count that Arm raised.
  host_.LowerSuspendCount();
  finishing_ = false;
}

// Tells the user the outcome by type; only the debug branch sets open_file.
void FlashDownloads::ReportOutcome(bool complete, bool* open_file) {
  const char* caption = complete ? "Flash download completed" : "Flash download abandoned";
  const double kb = job_.bytes_done / 1024.0;
  const char* path = job_.path.c_str();
  switch (job_.type) {
    case DownloadType::kDebug:
      // The debug file is split whether or not it is complete.
      SplitDebugText(job_.path);
      *open_file =
          ui_.MessageBox(
              Format("%.1fkB debugging data were stored in %s\n\nOpen this file?", kb, path),
              caption, MessageIcon::Question, MessageButtons::YesNo) == kAnswerYes;
      break;
    case DownloadType::kBuffers:
      ui_.MessageBox(Format("%.1fkB buffer data were stored in %s\n", kb, path), caption,
                     MessageIcon::Information);
      break;
    case DownloadType::kTdr: {
      // CPR data is left as downloaded and is not converted here.
      if (host_.Cpr()) {
        ui_.MessageBox(Format("%.1fkB compressed CPR data were retrived.\nRun Teaselr %s to "
                              "decompress this file\n",
                              kb, path),
                       caption, MessageIcon::Information);
        break;
      }
      // Conversion runs only for a complete non-CPR file; an abandoned one is just reported.
      if (complete) {
        Form* dialog = job_.dialog;
        tdr::ConversionOptions options;
        options.progress = [dialog](std::uint64_t, const tdr::LineCounts&) {
          dialog->SetProgress(kProgressBar, 50, 100);
        };
        // The bar is set to half while conversion runs, and the progress callback keeps it there.
        dialog->SetProgress(kProgressBar, 50, 100);
        const tdr::ConversionResult result = tdr::ConvertTdrFile(job_.path, options);
        if (!result.ok) {
          // A failed conversion shows its error together with the hex byte offset where it
          // stopped. The stored-data message follows either way.
          ui_.MessageBox(result.error_text,
                         Format("Problem converting TDR data at byte %llx",
                                static_cast<unsigned long long>(result.final_position)),
                         MessageIcon::Warning);
        }
      }
      ui_.MessageBox(Format("%.1fkB compressed TDR data were stored in %s\n", kb, path), caption,
                     MessageIcon::Information);
      break;
    }
    case DownloadType::kEntireFlash:
      ui_.MessageBox(Format("%.1fkB flash contents were stored in %s\n", kb, path), caption,
                     MessageIcon::Information);
      break;
    case DownloadType::kNone:
      // Finish checks Active before calling this, so a job with no type does not get here from
      // Finish.
      ui_.MessageBox("Unknown download type", "Download error", MessageIcon::Warning);
      break;
  }
}

}  // namespace morvane
