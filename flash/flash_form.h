#pragma once
// The "Tag memory" group of the main form: region sizes, chip statuses and the
// Save and Reset buttons, which are usable only for a region that exists.

#include <cstdint>

#include "flash/flash_info.h"

namespace morvane {

class Form;

// Before a query: the TDR texts show nothing known and its Save button is
// off. Firmware before 84 keeps no TDR data, so its TDR texts are disabled.
void ResetFlashGroup(Form& form, std::uint16_t firmware_version);

// The three chip status words (controls 436, 437, 435).
void ShowChipStatus(Form& form, const FlashSizeReply& reply);

// Sizes of the regions, and their Save buttons (404, 414, 433) and the Reset
// button (197) enabled exactly when the region they act on exists. The
// buffers' second box (163) shows the bytes used, which for the buffers is
// their size. "Dump All" (301) is left as it is: it needs no region.
void ShowFlashLayout(Form& form, const FlashLayout& layout);

}  // namespace morvane
