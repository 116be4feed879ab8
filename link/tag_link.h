#pragma once
// Commands to the tag and its replies: framing for the firmware generation,
// pacing, removal of stale input, reply reading with the checksum check and
// resynchronisation, and acknowledgements.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "link/link_ui.h"
#include "platform/clock.h"
#include "platform/serial_port.h"

namespace morvane {

class TagLink {
 public:
  // The largest reply, and the length read when the caller expects 0.
  static constexpr std::size_t kMaxReply = 2001;
  // Each read asks the port for at most this many bytes.
  static constexpr std::size_t kReadChunk = 1000;

  TagLink(LinkUi& ui, Clock& clock) : ui_(ui), clock_(clock) {}

  // The open port, or null; the connection owns it.
  void SetPort(SerialPort* port) { port_ = port; }
  SerialPort* Port() const { return port_; }

  // Learnt by the monitor tick; 0 until then. Selects the framing.
  void SetFirmwareVersion(std::uint16_t version) { firmware_version_ = version; }
  std::uint16_t FirmwareVersion() const { return firmware_version_; }

  // Frames the command for the firmware version, writes it and waits the
  // pacing pause. Without a port nothing is sent.
  void SendCommand(std::uint8_t command, const std::uint8_t* payload = nullptr,
                   std::size_t payload_length = 0);

  // Throws away waiting input ("Receiving noise" per drain round that found
  // any), then writes the bytes as they are and shows them as sent.
  void WriteRaw(const std::uint8_t* bytes, std::size_t length);

  // Reads a reply of `expected` data bytes (0 = kMaxReply, larger is cut to
  // kMaxReply), plus a trailing checksum when `checked`. Stops early after
  // `idle_limit` empty reads in all. Returns the data bytes delivered into
  // `dest`, which must hold `expected` bytes; 0 on silence, a read failure or
  // a checksum failure.
  std::size_t ReceiveReply(std::uint8_t* dest, std::size_t expected, bool checked, int idle_limit);

  // Reads the tag's answer to a command that changes it and puts
  // "<description>; OK|N/A|<text>|FAILED" on the status pane.
  bool AwaitAck(std::string_view description);

 private:
  void Resynchronise();

  LinkUi& ui_;
  Clock& clock_;
  SerialPort* port_ = nullptr;
  std::uint16_t firmware_version_ = 0;
  // Every reply lands here before it is checked: data, checksum and one spare.
  std::array<std::uint8_t, kMaxReply + 2> staging_{};
};

}  // namespace morvane
