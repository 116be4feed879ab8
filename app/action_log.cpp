/*
 * Writes each action as a text record appended to a global log file and, for a nonzero tag, to
 * that tag's own file in the same directory. Write checks the directory on every call, builds a
 * "key=tag @ date" header and hands each record to Append, which opens, writes and closes the file
 * at once.
 */
#include "app/action_log.h"

#include <cstdio>
#include <system_error>

namespace morvane {

bool EnsureLogDir(const std::filesystem::path& path) {
  std::error_code ec;
  // Errors land in ec instead of throwing; a failed create shows up in the is_directory check that
  // follows.
  if (!std::filesystem::exists(path, ec)) std::filesystem::create_directory(path, ec);
  return std::filesystem::is_directory(path, ec);
}

ActionLog::ActionLog(UiPort& ui, Clock& clock, std::string directory)
    : ui_(ui), clock_(clock), directory_(std::move(directory)) {}

std::string ActionLog::GlobalPath() const { return directory_ + "/Morvane.log"; }

std::string ActionLog::TagPath(std::uint16_t tag) const {
  return directory_ + "/" + std::to_string(tag) + ".log";
}

namespace {

bool Append(const std::string& path, const std::string& record) {
  std::FILE* f = std::fopen(path.c_str(), "a");
  if (!f) return false;
  bool ok = std::fwrite(record.data(), 1, record.size(), f) == record.size();
  // fclose runs even after a short write, so the handle is always released; success needs both
  // steps.
  ok = (std::fclose(f) == 0) && ok;
  return ok;
}

}  // namespace

void ActionLog::Write(std::string_view key, std::uint16_t tag, std::string_view text) {
  const std::string date = FormatLogDate(clock_.NowUtc());
  if (!EnsureLogDir(directory_)) {
    ui_.MessageBox("Cannot open log directory " + directory_, "Log files", MessageIcon::Warning);
    return;
  }
  const std::string header = std::string(key) + "=" + std::to_string(tag) + " @ " + date;
  const std::string body = "\n" + std::string(text) + "\n===\n";

  if (!Append(GlobalPath(), header + " on " + host_ + body))
    ui_.MessageBox("Cannot open log file " + GlobalPath(), "Global log file", MessageIcon::Warning);

  // Tag 0 means the record goes to the global log only. For key ACTION and tag 17 the header is
  // "ACTION=17 @ date", written to 17.log without the host part.
  if (tag != 0 && !Append(TagPath(tag), header + body))
    ui_.MessageBox("Cannot open log file " + TagPath(tag), "Individual log file",
                   MessageIcon::Warning);
}

}  // namespace morvane
