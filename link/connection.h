#pragma once
// The user's choice of port and baud rate turned into an open or closed serial
// port, remembered in the settings ("ComportIn" holds the device path,
// "Baudrate" the rate). Opening exchanges no bytes with the tag.

#include <functional>
#include <memory>
#include <string>

#include "link/link_ui.h"
#include "link/tag_link.h"
#include "platform/serial_port.h"
#include "platform/settings.h"

namespace morvane {

class Connection {
 public:
  static constexpr int kReadTimeoutMs = 300;
  using Opener = std::function<std::unique_ptr<SerialPort>(const std::string& path, int baud,
                                                           int read_timeout_ms)>;

  // Starts disconnected by the user, with no port chosen. `opener` defaults to
  // OpenPort.
  Connection(Settings& settings, LinkUi& ui, TagLink& link, int read_timeout_ms = kReadTimeoutMs,
             Opener opener = {});
  ~Connection();

  // The values read from the settings at start-up; nothing is written.
  void SetStored(const std::string& port, int baud);

  // Records the choice (writing each setting only when it changes), closes any
  // open port and, unless the user disconnected, opens the port. True when a
  // port is open afterwards.
  bool ConnectPort(const std::string& port, int baud);

  // True when a port is open or could be reopened. Otherwise false, with
  // "-- not connected --" or "** check <port> **" in `reason` when given.
  bool EnsureConnected(std::string* reason = nullptr);

  // The Disconnect button: closes the port and sets the user-disconnected flag.
  void UserDisconnect();
  // The Connect button: clears the flag and opens the stored port.
  bool UserConnect();

  bool user_disconnected() const { return user_disconnected_; }
  const std::string& port() const { return port_; }
  int baud() const { return baud_; }
  bool is_open() const { return open_port_ != nullptr; }

 private:
  void Close();

  Settings& settings_;
  LinkUi& ui_;
  TagLink& link_;
  int read_timeout_ms_;
  Opener opener_;
  std::string port_;
  int baud_ = 0;
  bool user_disconnected_ = true;
  std::unique_ptr<SerialPort> open_port_;
};

}  // namespace morvane
