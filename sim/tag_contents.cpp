/*
 * Builds what a new virtual tag starts with: a 528-byte body record whose fields sit at fixed
 * offsets, and a flash image made of random buffer bytes, a sample compressed deployment and
 * generated debug text. The Put and Get helpers write and read big-endian integers, and write
 * floats as their IEEE bit patterns. DefaultBody and BuildFlash use these writers to lay out their
 * records. BuildFlash draws its own random bytes from one mt19937 seeded by the caller, and passes
 * that same generator on to DebugText.
 */
#include "sim/tag_contents.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "tdr/sample_deployment.h"

namespace morvane::sim {

// Most significant byte first, so 0x1234 is stored as 12 then 34.
void PutU16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value >> 8);
  at[1] = static_cast<std::uint8_t>(value);
}

void PutU32(std::uint8_t* at, std::uint32_t value) {
  // Shifts of 24, 16, 8 and 0 for i = 0 to 3 put the highest byte at at[0].
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// Sends the float's bit pattern, not a rounded integer, so 1.0f goes out as 3F 80 00 00.
void PutF32(std::uint8_t* at, float value) {
  PutU32(at, std::bit_cast<std::uint32_t>(value));
}

void PutF64(std::uint8_t* at, double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  // Shifts of 56 down to 0 put the double's eight bytes highest first, as PutU32 does for four.
  for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
}

std::uint16_t GetU16(const std::uint8_t* at) {
  // Reverses PutU16. at[0] is promoted to int before the shift, so its bits survive.
  return static_cast<std::uint16_t>(at[0] << 8 | at[1]);
}

std::uint32_t GetU32(const std::uint8_t* at) {
  return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 |
         at[3];
}

namespace {

void PutText(std::uint8_t* at, std::size_t capacity, const char* text) {
  // Copies at most capacity - 1 characters and pads shorter text with zeros, so the field's last
  // byte keeps its old value. In DefaultBody that byte is zero, which terminates the text. For
  // example, "tags" in the 12-byte field leaves eight zero bytes after it.
  std::strncpy(reinterpret_cast<char*>(at), text, capacity - 1);
}

}  // namespace

std::array<std::uint8_t, 528> DefaultBody() {
  // Value-initialised, so every byte not written below is zero. The gaps between fields and the
  // terminators PutText leaves depend on this.
  std::array<std::uint8_t, 528> b{};
  std::uint8_t* p = b.data();
  std::memcpy(p, "BODY", 4);
  PutU16(p + 6, 4321);  // body_number
  p[8] = 1;             // n_ptts
  PutText(p + 18, 10, "2D2C9AD");
  PutText(p + 28, 10, "2D2C9BE");
  PutText(p + 38, 12, "tags");
  PutF64(p + 50, 1.0);       // Battery_scaling_factor
  PutU16(p + 58, 5000);      // bridge_resistance
  PutF64(p + 60, 0.5);       // mV_per_bar
  PutF64(p + 68, 0.0125);    // metres_per_click
  PutU16(p + 76, 1000);      // keller_max_depth
  PutF64(p + 78, 16330.0);   // therm0
  PutF64(p + 86, 9950.0);    // therm10
  PutF64(p + 94, 5000.0);    // therm25
  PutF64(p + 102, 1.28e-3);  // therm_h0
  PutF64(p + 110, 2.37e-4);  // therm_h1
  PutF64(p + 118, 9.0e-8);   // therm_h3
  PutU16(p + 126, 27412);    // ohm2740, tenths of an ohm
  PutU16(p + 128, 42215);
  PutU16(p + 130, 61808);
  PutF64(p + 132, 1.0);  // ohms_slope
  PutF64(p + 140, 0.0);  // ohms_offset
  PutU16(p + 148, 60);   // ctdcalib_delay
  PutU16(p + 150, 99);   // ctdcalib_interval: off
  p[155] = 1;            // debug_level
  PutU16(p + 156, 100);  // wave_interval
  PutU16(p + 158, 30);
  PutU16(p + 160, 10);
  p[163] = 6;                 // gsm_interval_hours
  p[164] = 40;                // wet_dry_threshold
  PutU16(p + 166, 60);        // test_interval_secs
  PutU32(p + 168, 47317409);  // ptt_decimal
  PutU32(p + 172, 47317426);
  PutU16(p + 176, 15);
  PutText(p + 178, 24, "+447700900123");
  PutText(p + 202, 24, "tagdata");
  PutText(p + 226, 24, "192.0.2.10");
  PutF64(p + 252, -500.0);  // orientation_offset
  PutF64(p + 260, 0.5);     // orientation_scaling
  PutU16(p + 268, 60);      // gps_interval_mins
  p[272] = 2;
  p[273] = 30;
  p[274] = 0;
  p[275] = 24;
  p[276] = 3;             // gps_mode
  PutF32(p + 282, 1.5f);  // keller_gain
  p[286] = 1;             // cc_mode
  PutU16(p + 290, 3);
  PutText(p + 292, 16, "RN42-4A1F");
  PutText(p + 308, 23, "1234");
  PutText(p + 344, 8, "auto");
  PutText(p + 352, 32, "internet");
  // Each axis stores its zero and its scale two bytes apart: the zeros go at 440, 442 and 444, and
  // the counts-per-g values at 446, 448 and 450.
  for (int axis = 0; axis < 3; ++axis) {
    PutU16(p + 440 + 2 * axis, 2048);  // acc zero
    PutU16(p + 446 + 2 * axis, 1024);  // counts per g
  }
  PutF32(p + 452, 16330.0f);
  PutF32(p + 456, 9950.0f);
  PutF32(p + 460, 5000.0f);
  PutF64(p + 464, 1.28e-3);
  PutF64(p + 472, 2.37e-4);
  PutF64(p + 480, 9.0e-8);
  PutU16(p + 488, 2741);
  PutU16(p + 490, 4221);
  PutU16(p + 492, 6180);
  PutF32(p + 494, 1.0f);
  PutF32(p + 498, 0.0f);
  const float hama[6] = {1.0f, 0.5f, -0.02f, 0.001f, 0.0f, 0.0f};
  // Six four-byte floats take bytes 502 to 525, which stays inside the 528-byte record.
  for (int i = 0; i < 6; ++i) PutF32(p + 502 + 4 * i, hama[i]);
  return b;
}

namespace {

std::string DebugText(std::mt19937& random) {
  std::string text;
  char line[160];
  std::uniform_real_distribution<double> jitter(-0.5, 0.5);
  for (int i = 0; i < 120; ++i) {
    const int minute = i % 60, hour = 8 + i / 60;
    switch (i % 6) {
      case 0:
      case 3:
        std::snprintf(line, sizeof line, "Sample %04d depth=%.2f temp=%.3f\n", i,
                      12.0 + 4 * jitter(random), 14.5 + jitter(random));
        break;
      case 1:
        std::snprintf(line, sizeof line, "LOG: battery %.2fV\n", 3.95 + 0.05 * jitter(random));
        break;
      case 2:
        // The firmware's own case varies between versions.
        std::snprintf(line, sizeof line, i % 12 == 2 ? "GPS: %d sats\n" : "gps:\t%d sats\n",
                      5 + i % 7);
        break;
      case 4:
        // A dated fix line, in the form the debug splitter files with the
        // GPS lines (a year of the 2010s).
        std::snprintf(line, sizeof line, "2019/12/12 %02d:%02d:00 fix %d sats\n", hour, minute,
                      4 + i % 5);
        break;
      default:
        std::snprintf(line, sizeof line, "PROFILE: %d dbar %.3f C\n", 10 * (i % 20),
                      12.0 + jitter(random));
        break;
    }
    text += line;
  }
  return text;
}

}  // namespace

FlashContents BuildFlash(std::uint32_t seed, std::uint32_t page_size, std::uint32_t tdr_first_page,
                         std::uint32_t debug_first_page, std::uint32_t debug_end_page) {
  std::mt19937 random(seed);
  FlashContents flash;
  // The image covers every page up to debug_end_page and starts as 0xFF, so any byte not written
  // below reads as erased.
  flash.image.assign(std::size_t{debug_end_page} * page_size, 0xFF);
  // Internal buffers: whatever the firmware parked there.
  std::uniform_int_distribution<int> any(0, 255);
  // The buffer pages before tdr_first_page take their random bytes before DebugText draws, so
  // changing this order changes the debug text a given seed produces.
  for (std::size_t i = 0; i < std::size_t{tdr_first_page} * page_size; ++i)
    flash.image[i] = static_cast<std::uint8_t>(any(random));

  // A deployment's compressed stream, as the encoder of the decoder's own format makes it.
  const auto tdr = tdr::MakeSampleDeployment(48 * 1024 + 123, seed);
  std::copy(tdr.begin(), tdr.end(), flash.image.begin() + std::size_t{tdr_first_page} * page_size);
  // Used up to and with the end-of-data code; the erased rest does not count.
  std::size_t used = tdr.size();
  while (used > 0 && tdr[used - 1] == 0xFF) --used;
  flash.tdr_used = static_cast<std::uint32_t>(std::min(used + 1, tdr.size()));

  const auto debug = DebugText(random);
  std::copy(debug.begin(), debug.end(),
            flash.image.begin() + std::size_t{debug_first_page} * page_size);
  // Counts the text bytes only, with no terminator.
  flash.debug_used = static_cast<std::uint32_t>(debug.size());
  return flash;
}

}  // namespace morvane::sim
