// morvane-tagsim: a virtual tag on a pseudo-terminal, for training, for trying
// the program without hardware, and for the end-to-end tests.

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim/tag_contents.h"
#include "sim/virtual_tag.h"

namespace {

// Lists every option with its default. --help sends it to stdout and exits 0; a missing value or
// an unknown option sends it to stderr before exiting 2.
void Usage(FILE* out) {
  std::fputs(
      "usage: morvane-tagsim [options]\n"
      "  --link PATH         keep a symbolic link to the device (default /tmp/morvane-tag;\n"
      "                      \"\" for none)\n"
      "  --fw N              firmware version to play (default 213; below 200 commands are bare)\n"
      "  --version-text T    version text (default \"Pelarn v<fw>\")\n"
      "  --baud N            pace replies at this line rate (default 57600; 0 = unpaced)\n"
      "  --body FILE         body record: loaded when present, written at every store\n"
      "  --log FILE          append what the tag receives, one line per command\n"
      "  --seed N            seed of sensor noise and faults (default 1)\n"
      "  --noise P           chance per reply of unsolicited bytes after it (0..1)\n"
      "  --corrupt P         chance per reply of one corrupted byte\n"
      "  --drop P            chance per reply of one dropped byte\n"
      "  --late P            chance per reply of answering late\n"
      "  --late-ms MS        how late (default 800)\n"
      "  --vanish-after N    the device disappears after sending N bytes\n"
      "  --gps-ms MIN,MAX    GPS snapshot processing time (default 3000,7000)\n"
      "  --gps-start A       answer to a snapshot request: started (default), busy,\n"
      "                      fastloc (a Fastloc error) or garbled\n"
      "  --gps-fastloc-error the receiver fails while it processes a snapshot\n"
      "  --gps-satellites N  satellites in every result (default 4 to 9 at random)\n"
      "  --gps-result-bytes N  send only the first N bytes of the 144-byte result\n"
      "  --ctd-fail          the CTD refuses every reading\n"
      "  --strict-baud       garble replies when the program's line is set to another rate\n"
      "  --accel-zero X,Y,Z  raw accelerometer zeros in counts (default 4101,4092,4099)\n"
      "  --accel-scale X,Y,Z raw accelerometer counts per g (default 258,254,257)\n"
      "  --accel-noise N     noise on accelerometer and orientation readings, counts (0.5)\n"
      "  --angle DEG         the tag's long axis above the horizontal (default 0, flat)\n"
      "  --thermistor-ohms R reference resistor fitted to both thermistor channels\n"
      "                      (default 0: 2740, 4220, 6180 in turn after each pause)\n"
      "  --thermistor-noise R  noise on thermistor readings in ohms (default 0.6)\n"
      "  --thermistor-fail-after N  thermistor readings fall silent after N\n"
      "  --rn42-fail-step N  the Bluetooth module fails step N (1 $$$, 2 SU, 3 R,1) with ERR\n"
      "  --rn42-fail-silent  ... or with no answer at all\n"
      "  --clock-offset S    the tag's clock starts S seconds from UTC\n"
      "  --snapshot-bytes N  snapshot length (default: by firmware, 20 to 32)\n"
      "  --no-extra          no extra thermistor/conductivity channel\n"
      "  --extra-invalid     extra-channel readings are flagged invalid\n"
      "  --extra-interval-ms MS  a new extra-channel reading this often (default 5000)\n"
      "  --no-rn42 --no-gps --no-ctd   leave out the Bluetooth module, GPS or CTD\n"
      "SIGUSR1 plugs in another tag: the body number goes up by one.\n",
      out);
}

// Accepts text only when strtod consumes all of it without a range error and the result lies in
// [low, high], both ends inclusive; *value is written only on success. With 0..1, "0.25" passes,
// "" fails as end == text, "1.5x" fails on the trailing x and "2" fails the range check.
bool ParseNumber(const char* text, double low, double high, double* value) {
  char* end = nullptr;
  // strtod reports overflow only through errno, so errno is cleared before the call.
  errno = 0;
  const double parsed = std::strtod(text, &end);
  if (errno != 0 || end == text || *end != '\0' || parsed < low || parsed > high) return false;
  *value = parsed;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  morvane::sim::VirtualTagOptions options;
  // Set before parsing so --link can replace it. --link "" leaves the path empty, and the startup
  // line then reports no link.
  options.link_path = "/tmp/morvane-tag";
  // Options without a value are matched first and continue. Anything not matched there is taken to
  // need the next argument.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      Usage(stdout);
      return 0;
    }
    if (arg == "--strict-baud") {
      options.strict_baud = true;
      continue;
    }
    if (arg == "--no-rn42") {
      options.tag.rn42 = false;
      continue;
    }
    if (arg == "--no-gps") {
      options.tag.gps = false;
      continue;
    }
    if (arg == "--no-ctd") {
      options.tag.ctd = false;
      continue;
    }
    if (arg == "--gps-fastloc-error") {
      options.tag.gps_processing_error = true;
      continue;
    }
    if (arg == "--ctd-fail") {
      options.tag.ctd_reading_fails = true;
      continue;
    }
    if (arg == "--rn42-fail-silent") {
      options.tag.rn42_fail_silent = true;
      continue;
    }
    if (arg == "--no-extra") {
      options.tag.extra_channel = false;
      continue;
    }
    if (arg == "--extra-invalid") {
      options.tag.extra_invalid = true;
      continue;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "morvane-tagsim: %s needs a value\n", arg.c_str());
      Usage(stderr);
      return 2;
    }
    // The next argument is consumed unconditionally, so "--fw --no-gps" reads "--no-gps" as the
    // firmware number and fails as a bad value.
    const char* value = argv[++i];
    double number = 0;
    // ok stays true unless a recognised option's value fails. In branches written as arg == X &&
    // (ok = ParseNumber(...)), a failed parse makes the condition false and the chain falls
    // through to the last branch. Testing ok there stops a bad value from being reported as an
    // unknown option.
    bool ok = true;
    if (arg == "--link")
      options.link_path = value;
    else if (arg == "--version-text")
      options.tag.version_text = value;
    else if (arg == "--body")
      options.body_file = value;
    else if (arg == "--log")
      options.log_file = value;
    else if (arg == "--fw" && (ok = ParseNumber(value, 0, 65535, &number)))
      options.tag.firmware_version = static_cast<std::uint16_t>(number);
    else if (arg == "--baud" && (ok = ParseNumber(value, 0, 4000000, &number)))
      options.baud = static_cast<int>(number);
    else if (arg == "--seed" && (ok = ParseNumber(value, 0, 4294967295.0, &number)))
      options.tag.seed = static_cast<std::uint32_t>(number);
    else if (arg == "--noise")
      ok = ParseNumber(value, 0, 1, &options.faults.noise);
    else if (arg == "--corrupt")
      ok = ParseNumber(value, 0, 1, &options.faults.corrupt);
    else if (arg == "--drop")
      ok = ParseNumber(value, 0, 1, &options.faults.drop);
    else if (arg == "--late")
      ok = ParseNumber(value, 0, 1, &options.faults.late);
    else if (arg == "--late-ms" && (ok = ParseNumber(value, 0, 60000, &number)))
      options.faults.late_ms = static_cast<unsigned>(number);
    else if (arg == "--vanish-after" && (ok = ParseNumber(value, 0, 1e15, &number)))
      options.faults.vanish_after = static_cast<long long>(number);
    else if (arg == "--gps-ms") {
      // Both numbers are required and low must not exceed high, as in "3000,7000". The fields are
      // written even when the check fails, but a failure exits below before they are used.
      unsigned low = 0, high = 0;
      ok = std::sscanf(value, "%u,%u", &low, &high) == 2 && low <= high;
      options.tag.gps_min_ms = low;
      options.tag.gps_max_ms = high;
    } else if (arg == "--gps-start") {
      using Start = morvane::sim::TagConfig::GpsStart;
      const std::string answer = value;
      ok = answer == "started" || answer == "busy" || answer == "fastloc" || answer == "garbled";
      // Any text other than the four names maps to kStarted here, but ok is already false for it,
      // so the program exits before the value matters.
      options.tag.gps_start = answer == "busy"      ? Start::kBusy
                              : answer == "fastloc" ? Start::kFastlocError
                              : answer == "garbled" ? Start::kGarbled
                                                    : Start::kStarted;
    } else if (arg == "--gps-satellites" && (ok = ParseNumber(value, 0, 255, &number))) {
      options.tag.gps_satellites = static_cast<int>(number);
    } else if (arg == "--gps-result-bytes" && (ok = ParseNumber(value, 0, 144, &number))) {
      options.tag.gps_result_bytes = static_cast<unsigned>(number);
    } else if (arg == "--accel-zero" || arg == "--accel-scale") {
      auto& axes = arg == "--accel-zero" ? options.tag.accel_zero : options.tag.accel_scale;
      char tail = 0;
      // The trailing %c catches extra text: "4101,4092,4099" converts 3 items and passes, while
      // "4101,4092,4099x" converts 4 and is rejected. Zeros must then lie in 0..65535 and scales
      // in 1..65535.
      ok = std::sscanf(value, "%lf,%lf,%lf%c", &axes[0], &axes[1], &axes[2], &tail) == 3;
      for (const double axis : axes)
        ok = ok && axis >= (arg == "--accel-zero" ? 0 : 1) && axis <= 65535;
    } else if (arg == "--accel-noise") {
      ok = ParseNumber(value, 0, 1000, &options.tag.accel_noise);
    } else if (arg == "--angle") {
      ok = ParseNumber(value, -360, 360, &options.tag.angle_degrees);
    } else if (arg == "--thermistor-ohms" && (ok = ParseNumber(value, 0, 60000, &number))) {
      // One resistance is applied to both thermistor channels. A value of 0 is accepted, which the
      // usage text gives as the rotating default.
      options.tag.fitted_ohms = {number, number};
    } else if (arg == "--thermistor-noise") {
      ok = ParseNumber(value, 0, 1000, &options.tag.thermistor_noise);
    } else if (arg == "--thermistor-fail-after" && (ok = ParseNumber(value, 0, 1e15, &number))) {
      options.tag.thermistor_fail_after = static_cast<long long>(number);
    } else if (arg == "--rn42-fail-step" && (ok = ParseNumber(value, 0, 3, &number))) {
      options.tag.rn42_fail_step = static_cast<int>(number);
    } else if (arg == "--clock-offset") {
      ok = ParseNumber(value, -1e9, 1e9, &options.tag.clock_offset_s);
    } else if (arg == "--snapshot-bytes" && (ok = ParseNumber(value, 1, 32, &number))) {
      options.tag.snapshot_bytes = static_cast<unsigned>(number);
    } else if (arg == "--extra-interval-ms" && (ok = ParseNumber(value, 0, 3600000, &number))) {
      options.tag.extra_interval_ms = static_cast<unsigned>(number);
    } else if (ok) {
      std::fprintf(stderr, "morvane-tagsim: unknown option %s\n", arg.c_str());
      Usage(stderr);
      return 2;
    }
    if (!ok) {
      std::fprintf(stderr, "morvane-tagsim: bad value for %s: %s\n", arg.c_str(), value);
      return 2;
    }
  }

  // Signals are taken synchronously below, so the link is always removed.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  sigaddset(&signals, SIGUSR1);
  // The mask is set before the VirtualTag is constructed and started, so any thread it creates
  // inherits it. These signals then stay pending for sigtimedwait instead of running their default
  // action.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  morvane::sim::VirtualTag tag(options);
  std::string error;
  // A start failure exits with 1, distinct from the 2 used for command-line errors.
  if (!tag.Start(&error)) {
    std::fprintf(stderr, "morvane-tagsim: %s\n", error.c_str());
    return 1;
  }
  // The device path goes alone on the first line of stdout, ahead of the description line.
  std::printf("%s\n", tag.device_path().c_str());
  // The temporary string behind c_str() lives until the end of the full expression, so the pointer
  // stays valid during the call. With an empty link path the line ends in "no link" followed by
  // the empty path.
  std::printf("morvane-tagsim: firmware %u, %s, %s%s\n", options.tag.firmware_version,
              options.baud > 0 ? (std::to_string(options.baud) + " baud").c_str() : "unpaced",
              options.link_path.empty() ? "no link" : "link ", options.link_path.c_str());
  // stdout may be fully buffered when it is a pipe, so flushing makes both lines available now
  // rather than at exit.
  std::fflush(stdout);

  // sigtimedwait returns within 200 ms even without a signal, so vanished() is rechecked at least
  // that often.
  const timespec poll_interval{0, 200'000'000};
  while (!tag.vanished()) {
    // Returns the signal number, or -1 on timeout or interruption, and -1 simply goes round the
    // loop again.
    const int signal = sigtimedwait(&signals, nullptr, &poll_interval);
    if (signal == SIGUSR1) {
      // Another tag on the bench, as far as the program can tell.
      unsigned number = 0;
      // The change goes through WithModel's callback rather than touching the model directly.
      // number is captured by reference so it can be reported afterwards.
      tag.WithModel([&number](morvane::sim::TagModel& model) {
        // The body number is the 16-bit field at offset 6 of the body record. Taking % 65535 then
        // adding 1 keeps it in 1..65535 and wraps: 41 becomes 42, 65534 becomes 65535 and 65535
        // becomes 1, so it never becomes 0.
        number = morvane::sim::GetU16(model.body().data() + 6) % 65535u + 1;
        model.set_body_number(static_cast<std::uint16_t>(number));
      });
      std::printf("morvane-tagsim: another tag plugged in, body number %u\n", number);
      std::fflush(stdout);
      continue;
    }
    // SIGINT, SIGTERM and SIGHUP end the loop. SIGUSR1 was handled above, and a timeout returns
    // -1.
    if (signal > 0) break;
  }
  if (tag.vanished()) std::printf("morvane-tagsim: device vanished as asked\n");
  // Stop runs whether the loop ended by a signal or by the device vanishing, and both paths exit
  // 0.
  tag.Stop();
  return 0;
}
