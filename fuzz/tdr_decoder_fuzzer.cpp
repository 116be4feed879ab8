// libFuzzer target: the whole TDR decoder, from raw bytes to the four outputs.

#include <cstddef>
#include <cstdint>

#include "tdr/byte_reader.h"
#include "tdr/convert.h"
#include "tdr/decoder.h"
#include "tdr/text_output.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace morvane::tdr;
  MemorySource source({data, size});
  // Now and then the outputs cannot be created, as when the folder is read-only.
  const bool can_create = size % 13 != 5;
  StringOutput tdr(can_create, false), ctd(can_create, false), gps(can_create, false),
      accel(can_create, false);
  const ConversionPaths names{"in.dat", "in_tdr.txt", "in_ctd.txt", "in_gps.txt", "in_accel.txt"};
  std::uint64_t calls = 0;
  ConversionResult result = DecodeStream(
      source, {tdr, ctd, gps, accel}, names,
      [&calls](std::uint64_t, const LineCounts&) { ++calls; }, [](std::string_view) {});
  // The decoder never reads past the input.
  if (result.final_position > size) __builtin_trap();
  return 0;
}
