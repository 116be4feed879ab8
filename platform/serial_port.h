#pragma once
// A serial line to the tag: raw 8N1 at a chosen baud rate, no XON/XOFF.
// Reads return what is waiting, or wait up to the read time-out for a first byte.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace morvane {

class SerialPort {
 public:
  virtual ~SerialPort() = default;

  // Returns the number of bytes read (0 when nothing came within the read
  // time-out), or -1 when the read failed (device gone, I/O error).
  virtual long Read(std::uint8_t* buffer, std::size_t capacity) = 0;

  // Writes all bytes; the result is advisory (the tag protocol does not check it).
  virtual bool Write(const std::uint8_t* data, std::size_t length) = 0;

  virtual int ReadTimeoutMs() const = 0;
  virtual void SetReadTimeoutMs(int ms) = 0;

  // The device path this port was opened on.
  virtual const std::string& Name() const = 0;
};

// Opens the device for reading and writing, exclusively. Returns null when the
// device is absent, busy, not a terminal or not accessible.
std::unique_ptr<SerialPort> OpenPort(const std::string& name, int baud, int read_timeout_ms);

// Reads and discards what is waiting, with a 1 ms wait per read, until a read
// returns fewer than 8 bytes. Returns the count discarded (0 on a read failure).
std::size_t DrainInput(SerialPort& port);

}  // namespace morvane
