/*
 * Decodes the tag's big-endian flash-size replies into one FlashSizeReply, then turns that record
 * into byte regions and log texts. ParseFlashSizeReply reads the 38-byte 0xF4 form.
 * ParseOldFlashReply reads the 10- or 18-byte 0xF0 form, whose page numbers are 16-bit, and
 * AddOldTdrInfo then adds the TDR fields from a 0xF1 reply. BuildFlashLayout places the buffers
 * from byte 0 up to the TDR's first page, the TDR data from there up to the debug area's first
 * page, and the debug area from there up to its end page, all in page-size units.
 */
#include "flash/flash_info.h"

#include <cstdio>

namespace morvane {
namespace {

std::uint16_t BigEndian16(const std::uint8_t* at) {
  return static_cast<std::uint16_t>((at[0] << 8) | at[1]);
}

std::uint32_t BigEndian32(const std::uint8_t* at) {
  return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) |
         std::uint32_t{at[3]};
}

// The debug area runs from its first page up to (not including) its end page.
// A tag that reports the end before the first page has no debug area: a
// wrapped size would send a download after gigabytes that do not exist.
FlashRegion DebugRegion(const FlashSizeReply& reply, std::uint32_t page_size) {
  FlashRegion region;
  // With page size 512, first page 10 and end page 14, start is 5120, end is 14*512-1 = 7167 and
  // size is 2048, which is four pages. In the other branch size stays 0.
  region.start = reply.debug_first_page * page_size;
  if (reply.debug_end_page >= reply.debug_first_page) {
    region.end = reply.debug_end_page * page_size - 1;
    region.size = region.end - region.start + 1;
  } else {
    region.end = region.start - 1;  // as for an empty area that ends where it starts
  }
  region.used = reply.debug_used;
  return region;
}

// TDR data lies between its first page and the debug area's first page; the
// same reasoning makes it empty when those come in the wrong order.
FlashRegion TdrRegion(std::uint32_t tdr_first, std::uint32_t debug_first, std::uint32_t page_size,
                      std::uint32_t used) {
  FlashRegion region;
  region.start = tdr_first * page_size;
  // For example, TDR first page 4, debug first page 10 and page size 512 give start 2048, size
  // 3072 and end 5119.
  region.size = debug_first >= tdr_first ? (debug_first - tdr_first) * page_size : 0;
  region.end = region.size == 0 ? 0 : region.start + region.size - 1;
  region.used = used;
  return region;
}

}  // namespace

bool UsesFlashSizeCommand(std::uint16_t firmware_version) {
  return firmware_version >= 141;
}

std::size_t OldFlashReplyLength(std::uint16_t firmware_version) {
  return firmware_version < 87 ? 10 : 18;
}

bool HasOldTdrInfo(std::uint16_t firmware_version) {
  return firmware_version >= 84 && firmware_version < 141;
}

std::optional<FlashSizeReply> ParseFlashSizeReply(const std::uint8_t* reply, std::size_t length) {
  // Only a minimum length is checked; a longer reply is accepted, and only its first 34 bytes are
  // read.
  if (length < kFlashSizeReplyLength) return std::nullopt;
  FlashSizeReply r;
  r.debug_used = BigEndian32(reply + 0);
  r.debug_first_page = BigEndian32(reply + 4);
  r.debug_end_page = BigEndian32(reply + 8);
  r.page_size = BigEndian16(reply + 12);
  for (std::size_t i = 0; i < 3; ++i) r.chip_status[i] = BigEndian16(reply + 14 + 2 * i);
  r.reserved = BigEndian16(reply + 20);
  r.tdr_used = BigEndian32(reply + 22);
  r.tdr_first_page = BigEndian32(reply + 26);
  r.tdr_last_page = BigEndian32(reply + 30);
  return r;
}

std::optional<FlashSizeReply> ParseOldFlashReply(const std::uint8_t* reply, std::size_t length,
                                                 std::size_t expected) {
  // The length must match exactly, and only 10 and 18 are known layouts, so any other expected
  // value yields nothing.
  if (length != expected || (expected != 10 && expected != 18)) return std::nullopt;
  FlashSizeReply r;
  r.debug_used = BigEndian32(reply + 0);
  r.debug_first_page = BigEndian16(reply + 4);
  r.debug_end_page = BigEndian16(reply + 6);
  r.page_size = BigEndian16(reply + 8);
  // Only the 18-byte form carries the chip statuses; after a 10-byte reply they stay zero.
  if (expected == 18) {
    for (std::size_t i = 0; i < 3; ++i) r.chip_status[i] = BigEndian16(reply + 10 + 2 * i);
    r.reserved = BigEndian16(reply + 16);
  }
  return r;
}

void AddOldTdrInfo(FlashSizeReply& record, const std::uint8_t* reply, std::size_t length) {
  if (length != kOldTdrInfoReplyLength) return;
  record.tdr_used = BigEndian32(reply + 0);
  record.tdr_first_page = BigEndian16(reply + 4);
  record.tdr_last_page = BigEndian16(reply + 6);
}

FlashLayout BuildFlashLayout(const FlashSizeReply& reply) {
  FlashLayout layout;
  std::uint32_t page = reply.page_size;
  std::uint32_t tdr_first = reply.tdr_first_page;
  std::uint32_t debug_first = reply.debug_first_page;
  char text[320];

  // A zero page size or the not-responding marker empties every region. Zeroing page, tdr_first
  // and debug_first gives the buffers and TDR a size of 0, and the debug region keeps its
  // defaults.
  layout.null_flash = page == 0 || reply.debug_used == kFlashNotResponding;
  if (layout.null_flash) {
    page = 0;
    tdr_first = 0;
    debug_first = 0;
  } else {
    layout.map.debug = DebugRegion(reply, page);
    std::snprintf(text, sizeof text, "first=%lu\nlast=%lu\nused=%lu\n",
                  static_cast<unsigned long>(reply.tdr_first_page),
                  static_cast<unsigned long>(reply.tdr_last_page),
                  static_cast<unsigned long>(reply.tdr_used));
    layout.tdr_log = text;
  }

  FlashRegion& buffers = layout.map.buffers;
  // The buffers start at byte 0 and end where the TDR data begins, so their used count equals
  // their size. For example, tdr_first 4 with page size 512 gives 2048 bytes, ending at 2047.
  buffers.size = buffers.used = tdr_first * page;
  buffers.end = buffers.size == 0 ? 0 : buffers.size - 1;
  layout.map.tdr = TdrRegion(tdr_first, debug_first, page, layout.null_flash ? 0 : reply.tdr_used);

  // This guard is needed because the page counts below divide by page.
  if (page == 0) {
    layout.flash_log = "page_size=0 ***\n";
  } else {
    std::snprintf(text, sizeof text,
                  "page_size=%lu\nbuffer_pages=%lu\ntdr_pages=%lu\nscratch_pages=%lu\n"
                  "chip1=%u\nchip2=%u\nchip3=%u",
                  static_cast<unsigned long>(page),
                  static_cast<unsigned long>(layout.map.buffers.size / page),
                  static_cast<unsigned long>(layout.map.tdr.size / page),
                  static_cast<unsigned long>(layout.map.debug.size / page),
                  static_cast<unsigned>(reply.chip_status[0]),
                  static_cast<unsigned>(reply.chip_status[1]),
                  static_cast<unsigned>(reply.chip_status[2]));
    layout.flash_log = text;
  }
  return layout;
}

}  // namespace morvane
