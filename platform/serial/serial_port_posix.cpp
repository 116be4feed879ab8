// SerialPort on a POSIX terminal device: USB adapters, on-board UARTs, Bluetooth
// rfcomm devices and pseudo-terminals all look the same through termios.

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/serial_port.h"

namespace morvane {
namespace {

speed_t SpeedCode(int baud) {
  switch (baud) {
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    case 230400:
      return B230400;
    case 460800:
      return B460800;
    case 921600:
      return B921600;
    default:
      return B0;
  }
}

// Raw 8N1 without software flow control. Hardware handshake and the modem lines
// stay as the driver has them; CLOCAL is set because the tag's lines carry no
// carrier detect, and without it a USB adapter would report a hang-up.
void ApplyLineSettings(int fd, termios settings, int baud) {
  settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                             ICRNL | IXON | IXOFF | IXANY | INPCK);
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
  settings.c_cflag |= CS8 | CREAD | CLOCAL;
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  const speed_t speed = SpeedCode(baud);
  if (speed != B0) {
    cfsetispeed(&settings, speed);
    cfsetospeed(&settings, speed);
  }
  // Like the tag link has always done, a setting the driver refuses is not fatal.
  (void)tcsetattr(fd, TCSANOW, &settings);
}

class PosixSerialPort final : public SerialPort {
 public:
  PosixSerialPort(int fd, std::string name, int baud, int read_timeout_ms)
      : fd_(fd), name_(std::move(name)), baud_(baud), read_timeout_ms_(read_timeout_ms) {}

  ~PosixSerialPort() override {
    // The exclusive flag belongs to the terminal, not to this descriptor: a
    // pseudo-terminal whose other side stays open would otherwise refuse the
    // next open of any non-root user.
    (void)ioctl(fd_, TIOCNXCL);
    (void)close(fd_);
  }

  long Read(std::uint8_t* buffer, std::size_t capacity) override {
    if (capacity == 0) return 0;
    pollfd waiter{fd_, POLLIN, 0};
    int ready;
    do {
      ready = poll(&waiter, 1, read_timeout_ms_ < 0 ? 0 : read_timeout_ms_);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) return -1;
    if (ready == 0) return 0;
    if ((waiter.revents & POLLIN) == 0) return -1;  // hang-up or error without data
    ssize_t got;
    do {
      got = read(fd_, buffer, capacity);
    } while (got < 0 && errno == EINTR);
    if (got > 0) return static_cast<long>(got);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    return -1;  // end of file on a terminal means the device went away
  }

  bool Write(const std::uint8_t* data, std::size_t length) override {
    // A write never gives up while the line accepts bytes, but a line that takes
    // nothing at all (flow control held off, device wedged) must not hang the
    // program: allow the time the bytes need at the line rate, plus two seconds.
    const auto line_ms = static_cast<long>(length) * 10000 / (baud_ > 0 ? baud_ : 9600);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(2000 + line_ms);
    std::size_t done = 0;
    while (done < length) {
      const ssize_t put = write(fd_, data + done, length - done);
      if (put > 0) {
        done += static_cast<std::size_t>(put);
        continue;
      }
      if (put < 0 && errno == EINTR) continue;
      if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) return false;
      pollfd waiter{fd_, POLLOUT, 0};
      if (poll(&waiter, 1, static_cast<int>(left)) < 0 && errno != EINTR) return false;
      if (waiter.revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
    }
    return true;
  }

  int ReadTimeoutMs() const override { return read_timeout_ms_; }
  void SetReadTimeoutMs(int ms) override { read_timeout_ms_ = ms; }
  const std::string& Name() const override { return name_; }

 private:
  int fd_;
  std::string name_;
  int baud_;
  int read_timeout_ms_;
};

}  // namespace

std::unique_ptr<SerialPort> OpenPort(const std::string& name, int baud, int read_timeout_ms) {
  // Non-blocking so that a modem line without carrier cannot hold the open; the
  // descriptor stays non-blocking and every wait goes through poll.
  const int fd = open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  termios settings{};
  if (!isatty(fd) || tcgetattr(fd, &settings) != 0) {
    close(fd);
    return nullptr;
  }
  // Exclusive use: TIOCEXCL turns other opens away, and the lock covers
  // programs that run with the privilege to ignore it.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return nullptr;
  }
  (void)ioctl(fd, TIOCEXCL);
  ApplyLineSettings(fd, settings, baud);
  return std::make_unique<PosixSerialPort>(fd, name, baud, read_timeout_ms);
}

}  // namespace morvane
