// "Retrieve from tag" and "Save to tag": the body between tag and form, with
// the version texts, flash layout and reset count that a retrieve refreshes.

#include <cstring>

#include "app/controller.h"
#include "config/body_log.h"
#include "config/body_transfer.h"
#include "config/version_reply.h"
#include "flash/flash_query.h"
#include "platform/format_text.h"
#include "resources/main_form_ids.h"

namespace morvane {
namespace {

// Command bytes sent to the tag to read the body, store it, ask for the version texts and ask for
// the reset count.
constexpr std::uint8_t kReadBody = 0x44;
constexpr std::uint8_t kStoreBody = 0x55;
constexpr std::uint8_t kVersion = 0x56;
constexpr std::uint8_t kResetCount = 0xB0;
using main_form::kClearFormButton;
using main_form::kSaveButton;
constexpr int kResetCountBox = 138;

// Reply bytes as the text they may hold: up to the first NUL.
std::string ReplyText(const std::uint8_t* bytes, std::size_t n) {
  // memchr looks only within the n bytes received. Without a NUL, all n bytes become the text, so
  // nothing past the reply is read.
  const void* nul = std::memchr(bytes, 0, n);
  return std::string(reinterpret_cast<const char*>(bytes),
                     nul ? static_cast<const std::uint8_t*>(nul) - bytes : n);
}

}  // namespace

// The form is cleared locally before the connection is checked, so a failed connect still leaves
// it empty. The Dispatch that follows sends the same click through the whole command path, where
// the form and the command tables also see it.
void Controller::OnRetrieve(int, int) {
  OnClearForm(kClearFormButton, kClicked);
  if (!connection_.EnsureConnected()) return;

  Dispatch(kClearFormButton, kClicked);
  // The flag turns true only after a reply passes both the length check and the magic check. The
  // body log at the end depends on it.
  state_.body_retrieved = false;

  const std::uint16_t firmware = link_.FirmwareVersion();
  link_.SendCommand(kReadBody);
  const std::size_t expected = BodyRetrieveLength(firmware);
  std::uint8_t reply[TagLink::kMaxReply + 2] = {};
  // The expected size depends on the firmware the link reports.
  const std::size_t n = link_.ReceiveReply(reply, expected, true, 1);

  if (!IsAcceptedBodyLength(n, expected)) {
    ShowStatus("Retrieve failed");
    std::string message;
    // A count of zero means no reply came. Otherwise the message shows the count next to the
    // reply's text, cut at its first NUL.
    if (n == 0) {
      message = FormatText("Comms error: no reply from tag (body size=%u)", unsigned(expected));
    } else {
      message = "Tag sent count=" + std::to_string(n) + " '" + ReplyText(reply, n) +
                "' (expecting " + std::to_string(expected) + " bytes)";
    }
    result_text_ = FormatText("CONNECT (failure: received %u bytes from tag)", unsigned(n));
    // Tag 0 keeps this failure in the global log only.
    log_.Write("ACTION", 0, result_text_);
    ShowMessage(message, "Connection Error", MessageIcon::Information);
    return;
  }

  // The reply is copied before the magic is checked, so a corrupt body stays in body_ and is shown
  // by the form below.
  body_.CopyFromReply(reply, n);
  if (!body_.HasValidMagic()) {
    ShowStatus("Retrieve failed");
    ShowMessage("The values received from the tag are corrupt ", "Communication problem",
                MessageIcon::Information);
    result_text_ = "CONNECT (failure: incorrect values received from tag)";
    log_.Write("ACTION", 0, result_text_);
  } else {
    ApplyRetrievedDefaults(body_, site_);
    ShowStatus("Body details retrieved OK");
    state_.body_retrieved = true;
    result_text_ = "CONNECT (success)";
    log_.Write("ACTION", BodyNumber(), result_text_);
  }

  // This runs after either outcome of the magic check. When the form reports a PTT mismatch, the
  // callback shows it and logs it under the body number.
  body_form_.ShowRetrievedBody(firmware, [this](const PttMismatch& mismatch) {
    ShowMessage(mismatch.message, mismatch.caption, MessageIcon::Warning);
    result_text_ = mismatch.log_text;
    log_.Write("ACTION", BodyNumber(), result_text_);
  });

  // These run even after a corrupt reply: the version texts with v66_ and cpr_, the flash layout
  // and the reset count. Save is enabled in both cases.
  QueryVersion();
  RefreshFlashInfo();
  ReadResetCount();
  form_.SetEnabled(kSaveButton, true);
  if (state_.body_retrieved) WriteBodyLog("Retrieved");
}

// Each version field is logged under its own key and the body number, then put into its text box.
// v66_ later picks the store length in OnStore, and cpr_ is what Cpr() reports to the download
// host.
void Controller::QueryVersion() {
  link_.SendCommand(kVersion);
  std::uint8_t reply[kVersionReplyLength + 1] = {};
  const std::size_t n = link_.ReceiveReply(reply, kVersionReplyLength, true, 1);
  const VersionReply version = ParseVersionReply(reply, n);

  const std::uint16_t tag = BodyNumber();
  log_.Write("VERSION", tag, version.version);
  v66_ = IsV66Firmware(version);
  cpr_ = IsCprFirmware(version);
  log_.Write("PARMS", tag, version.parms);
  log_.Write("DESC", tag, version.desc);
  log_.Write("OPTIONS", tag, version.options);
  log_.Write("BUILT", tag, version.built);

  form_.SetText(182, version.version);
  form_.SetText(249, version.parms);
  form_.SetText(248, version.desc);
  form_.SetText(176, version.options);
  form_.SetText(174, version.built);
}

// Refreshes first, so the map returned is the tag's current one and also the one LastFlashMap
// gives afterwards.
FlashMap Controller::QueryFlashInfo() {
  RefreshFlashInfo();
  return flash_.map;
}

// The report's callbacks send the query's no-reply warning, status lines and log records back
// through this controller; the result replaces flash_.
void Controller::RefreshFlashInfo() {
  FlashQueryReport report;
  report.no_reply = [this](const std::string& text, const std::string& caption,
                           const std::string& status_line) {
    ShowMessage(text, caption, MessageIcon::Warning);
    ShowStatus(status_line);
  };
  report.status = [this](const std::string& line) { ShowStatus(line); };
  report.log = [this](const std::string& key, const std::string& text) {
    log_.Write(key, BodyNumber(), text);
  };
  flash_ = morvane::QueryFlashInfo(link_, form_, link_.FirmwareVersion(), report);
}

void Controller::ReadResetCount() {
  link_.SendCommand(kResetCount);
  std::uint8_t reply[2] = {};
  // A count needs exactly one byte. Otherwise any input left waiting on an open port is drained
  // and the box shows n/a.
  if (link_.ReceiveReply(reply, 1, true, 1) == 1) {
    form_.SetText(kResetCountBox, std::to_string(reply[0]));
  } else {
    if (SerialPort* port = link_.Port()) DrainInput(*port);
    form_.SetText(kResetCountBox, "n/a");
  }
}

void Controller::WriteBodyLog(const char* event) {
  BodyLogContext context;
  context.event = event;
  const std::string pc_time = form_.Text(121);
  const std::string tag_time = form_.Text(122);
  context.pc_time = pc_time;
  context.tag_time = tag_time;
  context.firmware_version = link_.FirmwareVersion();
  const std::string record = FormatBodyLog(body_, context);
  // Each failure AppendBodyLogs returns gets its own warning box.
  for (const LogFailure& failure : AppendBodyLogs(log_.Directory(), BodyNumber(), record))
    ShowMessage(failure.text, failure.caption, MessageIcon::Warning);
}

void Controller::OnStore(int, int) {
  // The form is read into the body and the save is logged before the PTT check and the connection,
  // so even a refused save leaves an ACTION record.
  body_form_.ReadFormIntoBody();
  const std::uint16_t tag = BodyNumber();
  log_.Write("ACTION", tag, "Save to tag");

  // The index is zero-based and shown one-based: index 2 is reported as PTT 3.
  if (auto invalid = FirstInvalidPttHex(body_)) {
    const std::string number = std::to_string(*invalid + 1);
    ShowMessage("This is not a valid hex PTT value. Check the file ptt_list.ini", "PTT " + number,
                MessageIcon::Warning);
    ShowStatus("PTT " + number + " unknown");
    log_.Write("ACTION", tag, "PTT" + number + " fails lookup");
    return;
  }
  if (!connection_.EnsureConnected()) return;

  const std::uint16_t firmware = link_.FirmwareVersion();
  // The store length comes from the firmware and from v66_, as set by the last version query.
  const std::size_t length = BodyStoreLength(firmware, v66_);
  link_.SendCommand(kStoreBody, body_.data(), length);

  bool stored;
  // Firmware 200 and above acknowledges with AwaitAck. From 108 to 199 a 16-byte reply is read;
  // older firmware sends 10 bytes. In both of these cases the reply's text up to its first NUL
  // must equal "Stored OK". Firmware 150, for example, expects 16 bytes.
  if (firmware >= 200) {
    stored = link_.AwaitAck("Store body");
  } else {
    const bool checked = firmware >= 108;
    const std::size_t expected = checked ? 16 : 10;
    std::uint8_t reply[20] = {};
    const std::size_t n = link_.ReceiveReply(reply, expected, checked, 3);
    stored = ReplyText(reply, n) == "Stored OK";
  }

  if (stored) {
    ShowStatus("Save to tag: OK");
    WriteBodyLog("Stored");
  } else {
    ShowStatus("Save to tag: FAILED");
    result_text_ = "Save to tag failed";
    log_.Write("ACTION", tag, result_text_);
    ShowMessage("Failed to save the new settings to the tag", "Save to tag", MessageIcon::Warning);
  }
}

}  // namespace morvane
