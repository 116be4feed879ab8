/*
 * Fills the form's tag-memory group from a flash layout. ResetFlashGroup clears the TDR texts
 * before a query, and ShowChipStatus and ShowFlashLayout fill the group afterwards. ShowRegion
 * writes one region's two texts and enables its buttons only when the region's size is nonzero.
 */
#include "flash/flash_form.h"

#include "config/size_text.h"
#include "platform/ui_port.h"

namespace morvane {
namespace {

constexpr int kTdrAllocated = 350, kTdrUsed = 231, kTdrSave = 433;
constexpr int kDebugAllocated = 361, kDebugUsed = 213, kDebugSave = 414, kResetButton = 197;
constexpr int kBuffersSize = 343, kBuffersUsed = 163, kBuffersSave = 404;
constexpr int kChipStatus[] = {436, 437, 435};

struct RegionControls {
  int allocated;
  int used;
  // Id 0 marks an unused slot and ShowRegion skips it, so the buffers and TDR regions, which have
  // one button each, leave the second slot 0.
  int buttons[2];  // 0: none
};

void ShowRegion(Form& form, const FlashRegion& region, const RegionControls& c) {
  // Size 0 stands for a missing region: the allocated box shows "---", the used box is blanked and
  // the region's buttons are disabled.
  bool present = region.size != 0;
  form.SetText(c.allocated, present ? FormatSize(region.size) : "---");
  form.SetText(c.used, present ? FormatSize(region.used) : "");
  for (int button : c.buttons)
    if (button != 0) form.SetEnabled(button, present);
}

}  // namespace

void ResetFlashGroup(Form& form, std::uint16_t firmware_version) {
  form.SetText(kTdrAllocated, "---");
  form.SetText(kTdrUsed, "");
  // Enabled again for later firmware, so that a newer tag after an old one
  // does not inherit greyed-out texts.
  bool has_tdr = firmware_version >= 84;
  form.SetEnabled(kTdrAllocated, has_tdr);
  form.SetEnabled(kTdrUsed, has_tdr);
  form.SetEnabled(kTdrSave, false);
}

void ShowChipStatus(Form& form, const FlashSizeReply& reply) {
  for (std::size_t i = 0; i < 3; ++i)
    form.SetText(kChipStatus[i], FormatStatusWord(reply.chip_status[i]));
}

void ShowFlashLayout(Form& form, const FlashLayout& layout) {
  ShowRegion(form, layout.map.debug, {kDebugAllocated, kDebugUsed, {kDebugSave, kResetButton}});
  ShowRegion(form, layout.map.buffers, {kBuffersSize, kBuffersUsed, {kBuffersSave, 0}});
  ShowRegion(form, layout.map.tdr, {kTdrAllocated, kTdrUsed, {kTdrSave, 0}});
}

}  // namespace morvane
