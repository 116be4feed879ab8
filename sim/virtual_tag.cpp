/*
 * Presents the simulated tag as a pseudo-terminal that the program opens as its serial port. Start
 * loads the body record, opens the log, creates the master and slave pair, optionally points a
 * symlink at the slave, and runs Run on a thread. Stop wakes that thread through a pipe, joins it
 * and releases the device. Run polls the master and the stop pipe and feeds bytes to the
 * TagSession under mutex_. It sends the replies paced to the line rate, injecting the configured
 * faults: garbling on a rate mismatch, delay, corrupted or dropped bytes, noise bursts and a
 * device that vanishes. WithModel gives other threads the model under that same lock.
 */
#include "sim/virtual_tag.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "sim/tag_session.h"

namespace morvane::sim {
namespace {

// Monotonic milliseconds, the time scale handed to the session; only differences between values
// matter.
double SteadyMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// UTC time of day with milliseconds for log lines, such as "14:03:07.250".
std::string Timestamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
  std::tm t{};
  gmtime_r(&seconds, &t);
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", t.tm_hour, t.tm_min, t.tm_sec,
                static_cast<int>(ms.count()));
  return text;
}

// The rate the program set on its side of the pseudo-terminal (the two sides
// share one set of line settings); 0 when unknown.
int LineBaud(int fd) {
  // Any speed other than the five listed gives 0, which turns the strict baud check off.
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) return 0;
  switch (cfgetospeed(&settings)) {
    case B9600:
      return 9600;
    case B19200:
      return 19200;
    case B38400:
      return 38400;
    case B57600:
      return 57600;
    case B115200:
      return 115200;
    default:
      return 0;
  }
}

void MakeRaw(int fd) {
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) return;
  cfmakeraw(&settings);
  // With VMIN and VTIME zero, reads on the slave return at once with whatever is there.
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  (void)tcsetattr(fd, TCSANOW, &settings);
}

}  // namespace

struct VirtualTag::Impl {
  explicit Impl(const VirtualTagOptions& options)
      : model(options.tag), session(model, options.tag.rn42), random(options.tag.seed ^ 0x5eed) {}
  TagModel model;
  TagSession session;
  std::mt19937 random;
  std::ofstream log;
  // The tag's current line rate; 0 means no pacing and no rate checks.
  int baud = 0;
  // Every byte written so far, counted against faults.vanish_after.
  long long bytes_sent = 0;
  // When a burst of noise is due; negative for none.
  double noise_at_ms = -1;
};

// impl_ is built from options_, not from the moved-from parameter, which needs options_ declared
// before impl_.
VirtualTag::VirtualTag(VirtualTagOptions options)
    : options_(std::move(options)), impl_(std::make_unique<Impl>(options_)) {
  impl_->baud = options_.baud;
}

VirtualTag::~VirtualTag() {
  Stop();
}

bool VirtualTag::Start(std::string* error) {
  const auto fail = [&](const std::string& why) {
    if (error) *error = why + ": " + std::strerror(errno);
    CloseDevice();
    return false;
  };
  if (!options_.body_file.empty()) {
    // A missing body file is no error: the model keeps its own body, and stored bodies go to that
    // path. An existing file of the wrong form fails Start.
    if (std::filesystem::exists(options_.body_file) && !impl_->model.LoadBody(options_.body_file)) {
      // Sets errno so that fail's strerror suffix reads as an invalid argument rather than a stale
      // error.
      errno = EINVAL;
      return fail("not a 528-byte body record: " + options_.body_file);
    }
    impl_->model.set_body_file(options_.body_file);
  }
  if (!options_.log_file.empty()) {
    impl_->log.open(options_.log_file, std::ios::app);
    if (!impl_->log) return fail("cannot write the log " + options_.log_file);
    // The logger is called from the Run thread while mutex_ is held around Process.
    impl_->session.log = [this](const std::string& line) {
      impl_->log << Timestamp() << ' ' << line << '\n';
      impl_->log.flush();
    };
  }

  master_fd_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_fd_ < 0) return fail("posix_openpt");
  // grantpt and unlockpt must succeed before the slave side can be opened.
  if (grantpt(master_fd_) != 0 || unlockpt(master_fd_) != 0) return fail("unlockpt");
  char name[128];
  if (ptsname_r(master_fd_, name, sizeof name) != 0) return fail("ptsname");
  device_path_ = name;
  // Holding the device open keeps it alive while the program closes and
  // reopens it; without this the master would see a hang-up each time.
  held_slave_fd_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (held_slave_fd_ < 0) return fail("open " + device_path_);
  MakeRaw(held_slave_fd_);
  // A non-blocking master makes a write that nobody reads return EAGAIN instead of stalling the
  // thread; send handles that.
  fcntl(master_fd_, F_SETFL, fcntl(master_fd_, F_GETFL) | O_NONBLOCK);

  if (!options_.link_path.empty()) {
    // The symlink is made under a temporary per-process name and then renamed over the link path,
    // so an existing link is replaced in one step.
    const std::string temporary = options_.link_path + ".new" + std::to_string(getpid());
    std::error_code ec;
    std::filesystem::remove(temporary, ec);
    std::filesystem::create_symlink(device_path_, temporary, ec);
    if (ec) {
      errno = ec.value();
      return fail("cannot link " + options_.link_path);
    }
    std::filesystem::rename(temporary, options_.link_path, ec);
    if (ec) {
      std::filesystem::remove(temporary, ec);
      errno = EEXIST;
      return fail("cannot link " + options_.link_path);
    }
    link_path_ = options_.link_path;
  }
  // The pipe is made last; Stop writes to it only while the thread is joinable.
  if (pipe2(stop_pipe_, O_CLOEXEC) != 0) return fail("pipe");
  thread_ = std::thread([this] { Run(); });
  return true;
}

void VirtualTag::Stop() {
  if (thread_.joinable()) {
    const char stop = 1;
    (void)!write(stop_pipe_[1], &stop, 1);
    thread_.join();
  }
  // Each descriptor is closed once and marked -1, so a second Stop, such as the destructor's,
  // closes nothing again.
  for (int& fd : stop_pipe_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  CloseDevice();
}

void VirtualTag::CloseDevice() {
  if (!link_path_.empty()) {
    // Only our own link: another virtual tag may have taken the name since.
    std::error_code ec;
    if (std::filesystem::read_symlink(link_path_, ec) == device_path_)
      std::filesystem::remove(link_path_, ec);
  }
  if (held_slave_fd_ >= 0) close(held_slave_fd_);
  if (master_fd_ >= 0) close(master_fd_);
  // Marking both -1 lets CloseDevice run again from Stop after a vanish without closing anything
  // twice.
  held_slave_fd_ = master_fd_ = -1;
}

void VirtualTag::WithModel(const std::function<void(TagModel&)>& inspect) {
  std::lock_guard lock(mutex_);
  inspect(impl_->model);
}

namespace {

// Waits on the stop pipe; true when asked to stop.
bool StopRequested(int stop_fd, int timeout_ms) {
  pollfd waiter{stop_fd, POLLIN, 0};
  // True for any event on the pipe; a timeout or a poll error counts as no stop.
  return poll(&waiter, 1, timeout_ms) > 0;
}

}  // namespace

void VirtualTag::Run() {
  Impl& s = *impl_;
  const FaultPlan& faults = options_.faults;
  std::uniform_real_distribution<double> chance(0.0, 1.0);

  // Writes bytes at the line rate; false when the tag has to stop (asked to,
  // or vanished on purpose).
  const auto send = [&](const Bytes& bytes) {
    const auto start = std::chrono::steady_clock::now();
    // At 10 bits per character a slice is 1/200 s of line time: 57 bytes at 115200 baud, 4 at
    // 9600. Unpaced, the whole reply goes in one slice.
    const std::size_t slice =
        s.baud > 0 ? std::max<std::size_t>(1, static_cast<std::size_t>(s.baud) / 10 / 200)
                   : bytes.size();
    std::size_t done = 0;
    while (done < bytes.size()) {
      std::size_t count = std::min(slice, bytes.size() - done);
      bool vanish = false;
      // The slice is cut so exactly vanish_after bytes go out in all; with 95 sent and a limit of
      // 100, a 10-byte slice sends 5.
      if (faults.vanish_after >= 0 &&
          s.bytes_sent + static_cast<long long>(count) >= faults.vanish_after) {
        count = static_cast<std::size_t>(std::max(0LL, faults.vanish_after - s.bytes_sent));
        vanish = true;
      }
      std::size_t written = 0;
      while (written < count) {
        const ssize_t put = write(master_fd_, bytes.data() + done + written, count - written);
        if (put > 0) {
          written += static_cast<std::size_t>(put);
        } else if (put < 0 && errno == EAGAIN) {
          // Nobody reads the line: the reply is lost, as on a real one.
          pollfd waiter{master_fd_, POLLOUT, 0};
          // Returning true keeps the tag running; the unwritten rest of the reply is lost.
          if (poll(&waiter, 1, 200) <= 0) return true;
        } else if (!(put < 0 && errno == EINTR)) {
          return true;
        }
      }
      done += count;
      s.bytes_sent += static_cast<long long>(count);
      if (vanish) {
        if (s.log.is_open()) s.log << Timestamp() << " device vanished\n" << std::flush;
        vanished_ = true;
        CloseDevice();
        return false;
      }
      if (s.baud > 0) {
        // Each slice waits until its bytes would have left the line since the send began; 100
        // bytes at 9600 baud are due 104166 µs after the start. Waiting on the stop pipe lets Stop
        // interrupt it.
        const auto due =
            start + std::chrono::microseconds(static_cast<long long>(done) * 10'000'000 / s.baud);
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
                              due - std::chrono::steady_clock::now())
                              .count();
        if (wait > 0 && StopRequested(stop_pipe_[0], static_cast<int>(wait))) return false;
      }
    }
    return true;
  };

  std::uint8_t buffer[4096];
  for (;;) {
    double deadline;
    {
      std::lock_guard lock(mutex_);
      deadline = s.session.NextDeadlineMs();
    }
    // A pending noise burst pulls the wake-up earlier than the session's deadline.
    if (s.noise_at_ms >= 0 && (deadline < 0 || s.noise_at_ms < deadline)) deadline = s.noise_at_ms;
    const int timeout =
        deadline < 0 ? 1000 : static_cast<int>(std::max(0.0, deadline - SteadyMs()) + 1);
    pollfd waiters[2] = {{master_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (poll(waiters, 2, timeout) < 0 && errno != EINTR) return;
    if (waiters[1].revents) return;

    Bytes reply;
    {
      std::lock_guard lock(mutex_);
      if (waiters[0].revents & POLLIN) {
        const ssize_t got = read(master_fd_, buffer, sizeof buffer);
        if (got > 0) {
          // The pseudo-terminal hands over a command at once; a tag's UART
          // has it only after the line has carried every character.
          if (s.baud > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(got * 10'000'000LL / s.baud));
          // The timestamp is taken after the sleep, so quiet time counts from when the last
          // character would have arrived; 12 bytes at 9600 baud add 12500 µs.
          s.session.Receive(buffer, static_cast<std::size_t>(got), SteadyMs());
        }
      }
      // Process runs on every wake-up, even without input, so timeouts are settled once their
      // deadline passes.
      reply = s.session.Process(SteadyMs());
      // A rate changed through the module applies only when pacing is on; an unpaced line stays at
      // 0.
      if (const int baud = s.session.TakeBaudChange(); baud > 0 && s.baud > 0) s.baud = baud;
    }

    if (!reply.empty() && options_.strict_baud && s.baud > 0) {
      // Master and slave share one set of line settings, so this reads the rate the program set.
      const int program_baud = LineBaud(master_fd_);
      if (program_baud > 0 && program_baud != s.baud) {
        // Every character is misread; a faster receiver sees more of them.
        Bytes garbage(
            std::max<std::size_t>(1, reply.size() * static_cast<std::size_t>(program_baud) /
                                         static_cast<std::size_t>(s.baud)));
        for (auto& byte : garbage) byte = static_cast<std::uint8_t>(s.random());
        if (s.log.is_open())
          s.log << Timestamp() << " program at " << program_baud << " baud, tag at " << s.baud
                << ": reply garbled\n"
                << std::flush;
        reply = std::move(garbage);
      }
    }
    if (!reply.empty()) {
      // With probability faults.late the reply waits late_ms first; a stop during that wait ends
      // the thread.
      if (chance(s.random) < faults.late &&
          StopRequested(stop_pipe_[0], static_cast<int>(faults.late_ms)))
        return;
      if (chance(s.random) < faults.corrupt) {
        // XOR with a value from 1 to 255 always changes the chosen byte.
        const auto at = std::uniform_int_distribution<std::size_t>(0, reply.size() - 1)(s.random);
        reply[at] ^=
            static_cast<std::uint8_t>(std::uniform_int_distribution<int>(1, 255)(s.random));
      }
      // A byte is dropped only from replies longer than one byte, so a reply never vanishes
      // entirely.
      if (reply.size() > 1 && chance(s.random) < faults.drop) {
        const auto at = std::uniform_int_distribution<std::size_t>(0, reply.size() - 1)(s.random);
        reply.erase(reply.begin() + static_cast<std::ptrdiff_t>(at));
      }
      if (!send(reply)) return;
      // The burst is scheduled 100 ms after the reply, and the deadline at the top of the loop
      // wakes poll for it.
      if (chance(s.random) < faults.noise) s.noise_at_ms = SteadyMs() + 100;
    }
    if (s.noise_at_ms >= 0 && SteadyMs() >= s.noise_at_ms) {
      s.noise_at_ms = -1;
      // Noise is 1 to 16 random bytes, sent through the same paced and vanish-aware path as
      // replies.
      Bytes noise(std::uniform_int_distribution<std::size_t>(1, 16)(s.random));
      for (auto& byte : noise) byte = static_cast<std::uint8_t>(s.random());
      if (!send(noise)) return;
    }
  }
}

}  // namespace morvane::sim
