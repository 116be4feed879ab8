/*
 * Discards input already waiting by reading 8-byte chunks with a 1 ms timeout until a read comes
 * back short, then restores the caller's timeout. Returns the number of bytes dropped, or 0 after
 * a read error.
 */
#include "platform/serial_port.h"

namespace morvane {

std::size_t DrainInput(SerialPort& port) {
  const int saved_timeout = port.ReadTimeoutMs();
  port.SetReadTimeoutMs(1);
  std::size_t discarded = 0;
  std::uint8_t scratch[8];
  for (;;) {
    const long got = port.Read(scratch, sizeof scratch);
    if (got < 0) {
      discarded = 0;
      break;
    }
    discarded += static_cast<std::size_t>(got);
    if (got < static_cast<long>(sizeof scratch)) break;
  }
  port.SetReadTimeoutMs(saved_timeout);
  return discarded;
}

}  // namespace morvane
