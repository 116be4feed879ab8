#pragma once
// Copying the tag's flash to files: the TDR data (button 433), the debug text
// (414), the internal buffers (404) and the whole flash (301, "Dump All"), and
// erasing the TDR and debug areas (197, "Reset").
//
// A download is armed by its button (file chosen and opened, progress dialog
// shown) and then advanced by `DownloadStep` from the event loop's idle pass.
// Each step does a bounded piece of work: it sends a block request or takes
// the part of the reply that has arrived, so the window stays responsive
// even at 19200 baud, where one block takes longer than a glance. The job ends
// when every byte has arrived or when the user presses Cancel; the file is
// then closed, a TDR file converted to text, a debug file split, and the user
// told.

#include <cstdint>
#include <string>

#include "flash/download_job.h"
#include "flash/polled_reply.h"

namespace morvane {

class Clock;
class Connection;
class DownloadHost;
class TagLink;
class UiPort;
struct DownloadKind;

inline constexpr int kSaveTdrButton = 433;
inline constexpr int kSaveDebugButton = 414;
inline constexpr int kSaveBuffersButton = 404;
inline constexpr int kDumpAllButton = 301;
inline constexpr int kEraseFlashButton = 197;

class FlashDownloads {
 public:
  // Longest a step waits for reply bytes before it lets the event loop run.
  static constexpr int kStepWaitMs = 20;
  // Blocks that keep failing this long show the download as stalled.
  static constexpr int kStallShownAfterMs = 3000;
  // After this many block requests the tag gets a snapshot request (0x4F).
  static constexpr unsigned kBlocksBetweenSnapshots = 1000;

  FlashDownloads(UiPort& ui, TagLink& link, Connection& connection, Clock& clock,
                 DownloadHost& host);
  // Closes the file and the dialog of a job still running.
  ~FlashDownloads();
  FlashDownloads(const FlashDownloads&) = delete;
  FlashDownloads& operator=(const FlashDownloads&) = delete;

  // Runs the command of one of the five buttons above; false for any other id.
  bool RunCommand(int id);

  // One piece of the running download; true when it did work, so the loop
  // should call again without waiting for an event.
  bool DownloadStep();
  // A download holds the line (its byte count is not 0).
  bool Pending() const { return job_.byte_count != 0; }
  // A job is armed, running or closing, whatever its byte count.
  bool Active() const { return job_.type != DownloadType::kNone; }

  // What the progress dialog's Cancel does.
  void Cancel();

  // The next download armed continues the file it is given instead of
  // replacing it: the bytes already there are taken as the first of the
  // region, and only the rest is asked of the tag. Applies to one job.
  void ResumeNextDownload() { resume_next_ = true; }

  const DownloadJob& job() const { return job_; }
  unsigned block_requests() const { return block_requests_; }

 private:
  enum class Phase { kRequest, kBlock, kSnapshot };
  void StartRegionDownload(const DownloadKind& kind);
  void StartEntireFlash();
  bool Arm(const DownloadKind& kind, std::uint32_t start, std::uint32_t count);
  // Opens the chosen file, for appending when resuming; sets `done` to the
  // region's bytes it already holds. Null (and the user told) on failure.
  std::FILE* OpenTarget(const DownloadKind& kind, const std::string& path, std::uint32_t count,
                        bool resume, std::uint32_t& done);
  void EraseFlash();

  void SendBlockRequest();
  bool AfterBlock();
  void ShowProgress();
  void NoteFailedBlock();
  bool WriteBlock(const std::uint8_t* bytes, std::size_t length);
  // Closes the file, converts or splits it and tells the user; `from_dialog`
  // when the dialog's own button asked, so its window goes only afterwards.
  void Finish(bool from_dialog);
  void ReportOutcome(bool complete, bool* open_file);

  UiPort& ui_;
  TagLink& link_;
  Connection& connection_;
  Clock& clock_;
  DownloadHost& host_;

  DownloadJob job_;
  unsigned block_requests_ = 0;
  Phase phase_ = Phase::kRequest;
  PolledReply reply_;
  std::uint32_t block_length_ = 0;
  std::size_t block_received_ = 0;
  bool block_read_failed_ = false;
  std::uint8_t block_[256] = {};
  std::uint64_t retry_at_ms_ = 0;
  std::uint64_t last_progress_ms_ = 0;
  bool stalled_shown_ = false;
  bool write_failed_ = false;
  bool finishing_ = false;
  bool resume_next_ = false;
};

}  // namespace morvane
