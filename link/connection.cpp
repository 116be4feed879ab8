/*
 * Keeps the chosen port and baud rate, writing each to the settings only when it changes, and owns
 * the open serial port while the tag link holds only a plain pointer to it. ConnectPort is the
 * only place a port is opened; EnsureConnected and UserConnect both go through it. The
 * user-disconnected flag set by UserDisconnect blocks every reopen until UserConnect clears it.
 */
#include "link/connection.h"

namespace morvane {

Connection::Connection(Settings& settings, LinkUi& ui, TagLink& link, int read_timeout_ms,
                       Opener opener)
    : settings_(settings),
      ui_(ui),
      link_(link),
      read_timeout_ms_(read_timeout_ms),
      opener_(opener ? std::move(opener) : Opener(OpenPort)) {}

Connection::~Connection() {
  Close();
}

void Connection::SetStored(const std::string& port, int baud) {
  port_ = port;
  baud_ = baud;
}

void Connection::Close() {
  // The link is detached before the port is freed, so it never points at a destroyed port.
  link_.SetPort(nullptr);
  open_port_.reset();
}

bool Connection::ConnectPort(const std::string& port, int baud) {
  if (port != port_) {
    port_ = port;
    settings_.WriteText("ComportIn", port_);
  }
  if (baud != baud_) {
    baud_ = baud;
    settings_.WriteNumber("Baudrate", static_cast<std::uint32_t>(baud_));
  }
  Close();
  // The stored choice is still updated while the user is disconnected, so the next UserConnect
  // opens it.
  if (user_disconnected_) return false;

  ui_.ShowStatus("Trying " + port_);
  open_port_ = opener_(port_, baud_, read_timeout_ms_);
  link_.SetPort(open_port_.get());
  ui_.ShowTraffic(nullptr, 0, false);
  // A null result from the opener still reaches SetPort above, which leaves the link without a
  // port.
  if (open_port_) {
    ui_.SetPortStatus(port_ + ": " + std::to_string(static_cast<unsigned>(baud_)) + " baud");
    ui_.ShowStatus(port_ + " is connected");
    return true;
  }
  ui_.SetPortStatus(port_ + ": no response");
  ui_.ShowStatus("No reply from " + port_);
  return false;
}

bool Connection::EnsureConnected(std::string* reason) {
  if (user_disconnected_) {
    if (reason) *reason = "-- not connected --";
    return false;
  }
  if (open_port_) return true;
  if (ConnectPort(port_, baud_)) return true;
  if (reason) *reason = "** check " + port_ + " **";
  return false;
}

void Connection::UserDisconnect() {
  ui_.ShowStatus("Disconnecting");
  Close();
  user_disconnected_ = true;
  ui_.SetPortStatus("-- not connected --");
}

bool Connection::UserConnect() {
  user_disconnected_ = false;
  return ConnectPort(port_, baud_);
}

}  // namespace morvane
