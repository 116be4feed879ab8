/*
 * Binds the main form's boxes to the body record. After a retrieve it shows the body's fields and
 * checks each PTT's hex against the PTT list; before a save it reads every box back into the body.
 * It keeps the derived calibration values (pressure scale, ohm line fits, thermistor curves) in
 * step with their inputs. Editing an input sets a RecalcPending flag and blanks the displays it
 * makes stale; RecalcDerived, run before each click, focus loss or value set, recomputes each
 * pending value and clears its flag only on success. Airtest boxes live in a separate byte array
 * that is packed into airtest_flags, and form reads hold up the shared suspend count while they
 * run.
 */
#include "config/body_form.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "config/body_record.h"
#include "config/body_transfer.h"
#include "config/c_number.h"
#include "config/field_text.h"
#include "config/ptt_list.h"
#include "config/site_defaults.h"
#include "config/thermistor_fit.h"
#include "platform/ui_port.h"
#include "resources/main_form_ids.h"

namespace morvane {
namespace {

namespace b = body;

using main_form::kBodyBox;
// The cc check box, the bridge and gain boxes that swap places with it, the mV-per-bar box, the
// full-scale depth display, and the labels naming the scale and its unit.
constexpr int kCcBox = 320;
constexpr int kBridgeBox = 114;
constexpr int kGainBox = 406;
constexpr int kMvPerBarBox = 116;
constexpr int kFsdDisplay = 325;
constexpr int kScaleLabel = 1105;
constexpr int kUnitLabel = 102;

// Control ids of one PTT's decimal number box, hex identity box and owner display.
struct PttControls {
  int decimal;
  int hex;
  int owner;
};
// PTT 1 then PTT 2. PttBoxLeft takes index 0 only for PTT 1's decimal box and index 1 for any
// other control.
constexpr PttControls kPttControls[] = {{1053, 304, 221}, {111, 110, 218}};

// Calibration inputs, and the displays their change makes stale.
struct StaleRule {
  int inputs[3];
  // The RecalcPending member this rule sets; RecalcDerived clears it once the recompute succeeds.
  bool RecalcPending::*flag;
  // Emptied as soon as an input is edited, so no value from the old inputs stays shown. The
  // pressure rule has none, because its display is emptied only when the recompute fails.
  std::vector<int> stale_displays;
};
const StaleRule kStaleRules[] = {
    {{151, 152, 153}, &RecalcPending::ohm_fit, {156, 155}},
    {{158, 159, 161}, &RecalcPending::therm_fit, {143, 157, 145}},
    {{309, 310, 311}, &RecalcPending::ext_ohm_fit, {322, 319}},
    {{314, 315, 317}, &RecalcPending::ext_therm_fit, {330, 340, 336}},
    {{kBridgeBox, kMvPerBarBox, kGainBox}, &RecalcPending::pressure, {}},
};

// Read-only displays that "Clear form" empties: monitor readings, PTT owners,
// accelerometer and orientation results, photometer readings, reset count,
// version texts, firmware version and flash sizes.
constexpr int kClearedDisplays[] = {410, 202, 204, 206, 205, 346, 348, 351, 395, 399, 117,
                                    135, 262, 242, 520, 221, 218, 375, 373, 183, 129, 128,
                                    131, 138, 182, 249, 174, 176, 248, 178, 213, 163, 231};
// Disabled by Clear form; 197 is the button the erase command clicks.
constexpr int kFlashButtons[] = {414, 197, 404, 433};

// Suspend count held up for the length of a form read.
class SuspendGuard {
 public:
  explicit SuspendGuard(int& count) : count_(count) { ++count_; }
  ~SuspendGuard() {
    // The decrement stops at zero, so the count never goes negative.
    if (count_ > 0) --count_;
  }
  SuspendGuard(const SuspendGuard&) = delete;
  SuspendGuard& operator=(const SuspendGuard&) = delete;

 private:
  int& count_;
};

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  // Compares through toupper; strings of different lengths never match.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

bool IsAirtestBox(const CheckBinding& binding) {
  // A negative airtest_bit marks a box bound to a U8 body field instead of a bit of airtest_flags.
  return binding.airtest_bit >= 0;
}

}  // namespace

// Sets bit n for each nonzero flag n; with only flags 0 and 2 set the result is 5.
std::uint16_t PackAirtestFlags(const std::array<std::uint8_t, kAirtestFlagCount>& flags) {
  std::uint16_t packed = 0;
  for (int bit = 0; bit < kAirtestFlagCount; ++bit)
    if (flags[static_cast<std::size_t>(bit)]) packed |= static_cast<std::uint16_t>(1u << bit);
  return packed;
}

BodyForm::BodyForm(Form& form, BodyRecord& body, const PttList& ptts, const SiteDefaults& defaults,
                   int& suspend_count)
    : form_(form), body_(body), ptts_(ptts), defaults_(defaults), suspend_count_(suspend_count) {}

void BodyForm::Log(const std::string& text) {
  if (action_log_) action_log_(text);
}

// Gives each text-kind edit box the length limit TextLimit returns for it.
void BodyForm::ApplyTextLimits() {
  for (const EditBinding& binding : EditBindings())
    if (binding.kind == ValueKind::Text)
      form_.SetMaxLength(binding.control, TextLimit(binding.control));
}

// Controls without an edit binding are ignored, here and in ReadField.
void BodyForm::ShowField(int control) {
  if (const EditBinding* binding = FindEditBinding(control))
    form_.SetText(control, FieldToText(body_, *binding));
}

void BodyForm::ReadField(int control) {
  if (const EditBinding* binding = FindEditBinding(control))
    TextToField(body_, *binding, form_.Text(control));
}

void BodyForm::ShowCheckFromFlag(const CheckBinding& binding) {
  // An airtest box shows its cached byte, and any other box its U8 field; any nonzero value checks
  // the box.
  std::uint8_t flag = IsAirtestBox(binding)
                          ? airtest_[static_cast<std::size_t>(binding.airtest_bit)]
                          : body_.GetU8(*binding.field);
  form_.SetChecked(binding.control, flag != 0);
}

void BodyForm::ShowCheck(int control) {
  if (const CheckBinding* binding = FindCheckBinding(control)) ShowCheckFromFlag(*binding);
}

void BodyForm::ReadCheck(int control) {
  const CheckBinding* binding = FindCheckBinding(control);
  if (!binding) return;
  std::uint8_t flag = form_.Checked(control) ? 1 : 0;
  // An airtest box writes only the cache; the body's airtest_flags changes only when
  // ReadFormIntoBody packs the cache.
  if (IsAirtestBox(*binding))
    airtest_[static_cast<std::size_t>(binding->airtest_bit)] = flag;
  else
    body_.PutU8(*binding->field, flag);
}

void BodyForm::BeforeCommand(int control, int code, const FormState& state) {
  // Only clicks, focus loss and value sets trigger it. A command on the body box first clears the
  // whole form, and then any pending recomputes run.
  if (code != kClicked && code != kKillFocus && code != kValueSet) return;
  if (control == kBodyBox) ClearForm(state.baud_rate);
  RecalcDerived();
}

// Returns true for every control this class owns, even when the code is one it ignores; false
// leaves the control to the caller.
bool BodyForm::HandleCommand(int control, int code, const FormState& state) {
  switch (control) {
    case 289:
    case 290:
      // Buttons 289 and 290 apply the V and O provider presets.
      if (code == kClicked)
        ApplyProviderPreset(control == 289 ? ProviderPreset::V : ProviderPreset::O);
      return true;
    case 199:
      // Button 199 fills in the null settings.
      if (code == kClicked) NullSettings(state);
      return true;
    case kCcBox:
      CcClicked();
      return true;
    case 1053:
    case 111:
      // A PTT number box looks up its hex and owner when it is left or its value is set.
      if (code == kKillFocus || code == kValueSet) PttBoxLeft(control);
      return true;
  }
  for (const StaleRule& rule : kStaleRules) {
    if (std::find(std::begin(rule.inputs), std::end(rule.inputs), control) !=
        std::end(rule.inputs)) {
      // Only a text edit marks these inputs stale; other codes on them are taken and do nothing.
      if (code == kTextEdited) TextChanged(control);
      return true;
    }
  }
  return false;
}

void BodyForm::TextChanged(int control) {
  for (const StaleRule& rule : kStaleRules) {
    if (std::find(std::begin(rule.inputs), std::end(rule.inputs), control) == std::end(rule.inputs))
      continue;
    // Every rule that lists this input is marked pending, and its displays are blanked.
    pending_.*rule.flag = true;
    for (int display : rule.stale_displays) form_.SetText(display, "");
  }
}

void BodyForm::CcClicked() {
  // Lays out gain or bridge to match the click, then recomputes the pressure scale at once instead
  // of waiting for the next command.
  SetGainLayout(form_.Checked(kCcBox));
  pending_.pressure = true;
  RecalcDerived();
}

// Gain hides the bridge box and shows the gain box labelled ' Gain' with unit 'x'. Bridge does the
// reverse, with ' Z' and 'ohms'.
void BodyForm::SetGainLayout(bool gain) {
  form_.SetChecked(kCcBox, gain);
  if (gain) {
    form_.SetVisible(kBridgeBox, false);
    form_.SetText(kScaleLabel, " Gain");
    form_.SetVisible(kGainBox, true);
    form_.SetText(kUnitLabel, "x");
  } else {
    form_.SetVisible(kGainBox, false);
    form_.SetText(kScaleLabel, " Z");
    form_.SetVisible(kBridgeBox, true);
    form_.SetText(kUnitLabel, "ohms");
  }
}

// A retrieve labels the layout in its own words.
void BodyForm::ShowRetrievedLayout(bool gain) {
  // Same visibility as SetGainLayout, but it leaves the check box as it is and uses the labels
  // 'Bridge Z' and '  Gain'.
  form_.SetVisible(kBridgeBox, !gain);
  form_.SetVisible(kGainBox, gain);
  form_.SetText(kScaleLabel, gain ? "  Gain" : "Bridge Z");
  form_.SetText(kUnitLabel, gain ? "x" : "ohms");
}

void BodyForm::RecalcDerived() {
  // Holds up the suspend count while the recomputes read and write boxes.
  SuspendGuard guard(suspend_count_);
  // A failed recompute keeps its flag, so it is tried again on the next command.
  if (pending_.pressure && RecalcPressure()) pending_.pressure = false;
  if (pending_.ohm_fit && RecalcOhmFit()) pending_.ohm_fit = false;
  if (pending_.ext_ohm_fit && RecalcExtOhmFit()) pending_.ext_ohm_fit = false;
  if (pending_.therm_fit && RecalcThermFit()) pending_.therm_fit = false;
  if (pending_.ext_therm_fit && RecalcExtThermFit()) pending_.ext_therm_fit = false;
}

bool BodyForm::RecalcPressure() {
  // The boxes are read into the body first, so the scale uses what is typed now.
  ReadField(kBridgeBox);
  ReadField(kGainBox);
  ReadField(kMvPerBarBox);
  ReadCheck(kCcBox);
  double scale, k, counts_to_volts;
  if (body_.GetU8(b::cc_mode) == 0) {
    scale = 1.0;
    k = 10.0;
    counts_to_volts = body_.GetU16(b::bridge_resistance) / 65536.0;
  } else {
    scale = 0.5;
    k = body_.GetFloat32(b::keller_gain);
    counts_to_volts = 2500.0 / 65536.0;
  }
  // Example for cc_mode 0 with bridge 3500 and mV_per_bar 2: d = 2*10*1*0.25 = 5, and
  // metres_per_click = 3500/65536*9.9/5, about 0.10574. keller_max_depth is then 3500*9.9/5 = 6930
  // after rounding. With gain 100 the same sensor gives d = 25 and a max depth of 2500*9.9/25 =
  // 990.
  double d = body_.GetFloat64(b::mV_per_bar) * k * scale * 0.25;
  // Not a positive sensitivity (NaN included): no scale can be computed.
  if (!(d > 0)) {
    form_.SetText(kFsdDisplay, "");
    return false;
  }
  double metres_per_click = counts_to_volts * 9.9 / d;
  body_.PutFloat64(b::metres_per_click, metres_per_click);
  body_.PutU16(b::keller_max_depth,
               static_cast<std::uint16_t>(TruncateToInteger(65536.0 * metres_per_click + 0.5)));
  ShowField(kFsdDisplay);
  return true;
}

bool BodyForm::RecalcOhmFit() {
  // The typed readings go into the body before the fit, so the fit always uses the boxes as they
  // stand.
  for (int control : {151, 152, 153}) ReadField(control);
  // The main channel's readings are kept in tenths of an ohm.
  auto line = FitLinear3(body_.GetU16(b::ohm2740) * 0.1, body_.GetU16(b::ohm4220) * 0.1,
                         body_.GetU16(b::ohm6180) * 0.1);
  // When no line can be fitted, the old slope and offset stay and the flag stays pending.
  if (!line) return false;
  body_.PutFloat64(b::ohms_offset, line->offset);
  body_.PutFloat64(b::ohms_slope, line->slope);
  ShowField(155);
  ShowField(156);
  return true;
}

bool BodyForm::RecalcExtOhmFit() {
  for (int control : {309, 310, 311}) ReadField(control);
  // The external readings are fitted unscaled, and the line is stored as 4-byte floats.
  auto line = FitLinear3(body_.GetU16(b::ext_ohm2740), body_.GetU16(b::ext_ohm4220),
                         body_.GetU16(b::ext_ohm6180));
  if (!line) return false;
  body_.PutFloat32(b::ext_ohms_offset, line->offset);
  body_.PutFloat32(b::ext_ohms_slope, line->slope);
  ShowField(319);
  ShowField(322);
  return true;
}

bool BodyForm::RecalcThermFit() {
  for (int control : {158, 159, 161}) ReadField(control);
  // The curve is fitted from the three readings; with no curve, the old coefficients stay and the
  // flag stays pending.
  auto curve = FitSteinhartHart(body_.GetFloat64(b::therm0), body_.GetFloat64(b::therm10),
                                body_.GetFloat64(b::therm25));
  if (!curve) return false;
  body_.PutFloat64(b::therm_h0, curve->h0);
  body_.PutFloat64(b::therm_h1, curve->h1);
  body_.PutFloat64(b::therm_h3, curve->h3);
  for (int control : {143, 157, 145}) ShowField(control);
  return true;
}

bool BodyForm::RecalcExtThermFit() {
  for (int control : {314, 315, 317}) ReadField(control);
  // The external readings are 4-byte floats, but their coefficients are stored as 8-byte doubles.
  auto curve = FitSteinhartHart(body_.GetFloat32(b::ext_therm0), body_.GetFloat32(b::ext_therm10),
                                body_.GetFloat32(b::ext_therm25));
  if (!curve) return false;
  body_.PutFloat64(b::ext_therm_h0, curve->h0);
  body_.PutFloat64(b::ext_therm_h1, curve->h1);
  body_.PutFloat64(b::ext_therm_h3, curve->h3);
  for (int control : {330, 340, 336}) ShowField(control);
  return true;
}

// Empties every edit box except the body box, resets the displays, unchecks the check boxes and
// disables the flash buttons. The gain layout is chosen for every baud rate except 19200.
void BodyForm::ClearForm(std::uint32_t baud_rate) {
  for (const EditBinding& binding : EditBindings())
    if (binding.control != kBodyBox) form_.SetText(binding.control, "");
  for (int control : kClearedDisplays) form_.SetText(control, "");
  for (int control : {361, 343, 350}) form_.SetText(control, "---");
  for (int control : {436, 437, 435}) form_.SetText(control, "-");
  for (int control : {187, 224, 326}) form_.SetChecked(control, false);
  SetGainLayout(baud_rate != 19200);
  form_.SetChecked(270, false);
  for (const CheckBinding& binding : CheckBindings())
    if (IsAirtestBox(binding)) form_.SetChecked(binding.control, false);
  for (int control : kFlashButtons) form_.SetEnabled(control, false);
}

// Fills in the null texts for this firmware and the site defaults, then sets fixed check states.
// All five recomputes are marked pending so the derived values follow the new inputs at once.
void BodyForm::NullSettings(const FormState& state) {
  Log("Reset to Null values");
  for (const ControlText& entry : NullSettingsTexts(state.firmware_version, defaults_))
    form_.SetText(entry.control, entry.text);
  form_.SetChecked(187, false);
  form_.SetChecked(224, false);
  form_.SetChecked(326, true);
  SetGainLayout(state.baud_rate != 19200);
  form_.SetChecked(270, false);
  for (int control : {142, 168, 169, 201}) form_.SetChecked(control, true);
  form_.SetChecked(293, false);
  pending_ = RecalcPending{true, true, true, true, true};
  RecalcDerived();
}

void BodyForm::ApplyProviderPreset(ProviderPreset preset) {
  for (const ControlText& entry : ProviderPresetTexts(preset, defaults_))
    form_.SetText(entry.control, entry.text);
}

std::string BodyForm::PttBoxLeft(int control) {
  int index = control == kPttControls[0].decimal ? 0 : 1;
  const PttControls& c = kPttControls[index];
  // The number box is cut to kMaxFieldText characters before parsing, and the list's hex and owner
  // then replace the boxes' contents. The same text is logged and returned.
  long number = ParseCLong(form_.Text(c.decimal).substr(0, kMaxFieldText));
  PttLookup found = LookupPttByNumber(ptts_, number);
  form_.SetText(c.hex, found.hex);
  form_.SetText(c.owner, found.owner);
  char text[160];
  std::snprintf(text, sizeof text, "PTT%d changed to %ld (%s)", index + 1, number,
                found.owner.c_str());
  Log(text);
  return text;
}

// A mismatch means the list's hex for the typed number differs from the hex box, ignoring case.
// The owner display is updated either way.
std::optional<PttMismatch> BodyForm::CheckPtt(int index) {
  const PttControls& c = kPttControls[index];
  std::string decimal_text = form_.Text(c.decimal).substr(0, kMaxFieldText);
  std::string hex_text = form_.Text(c.hex).substr(0, kMaxFieldText);
  PttLookup found = LookupPttByNumber(ptts_, ParseCLong(decimal_text));
  std::optional<PttMismatch> mismatch;
  if (!EqualIgnoringCase(found.hex, hex_text)) {
    mismatch = PttMismatch{index,
                           decimal_text,
                           found.hex,
                           "Unknown PTT number.  Check that this PTT is in the file ptt_list.ini",
                           "PTT " + decimal_text,
                           "PTT " + decimal_text + " failed check"};
  }
  form_.SetText(c.owner, found.owner);
  return mismatch;
}

void BodyForm::ShowRetrievedBody(std::uint16_t firmware_version,
                                 const std::function<void(const PttMismatch&)>& on_mismatch) {
  // The number boxes and PTT 1's hex are shown first, and PTT 2's hex just before its check. Each
  // CheckPtt therefore compares the body's hex with the list; a mismatch is reported and the box
  // is given the list's hex.
  for (int control : {kBodyBox, 1053, 111, 304}) ShowField(control);
  for (int index : {0, 1}) {
    if (index == 1) ShowField(110);
    if (auto mismatch = CheckPtt(index)) {
      if (on_mismatch) on_mismatch(*mismatch);
      form_.SetText(kPttControls[index].hex, mismatch->expected_hex);
    }
  }

  // Firmware before 95 has no constant-current pressure sensors.
  if (firmware_version < 95)
    form_.SetChecked(kCcBox, false);
  else
    ShowCheck(kCcBox);
  // Both boxes get their values; only the layout decides which one is visible.
  ShowField(kGainBox);
  ShowField(kBridgeBox);
  ShowRetrievedLayout(form_.Checked(kCcBox));

  // Boxes already filled are skipped, so the list's corrected hex is not overwritten by the
  // body's.
  constexpr int kShownAlready[] = {kBodyBox, 1053, 111, 304, 110, kGainBox, kBridgeBox};
  for (const EditBinding& binding : EditBindings())
    if (std::find(std::begin(kShownAlready), std::end(kShownAlready), binding.control) ==
        std::end(kShownAlready))
      ShowField(binding.control);
  // Each airtest box takes bit n of airtest_flags into the cache before it is shown.
  std::uint16_t airtest = body_.GetU16(b::airtest_flags);
  for (const CheckBinding& binding : CheckBindings()) {
    // The cc box is skipped because its state was already set above from the firmware.
    if (binding.control == kCcBox) continue;
    if (IsAirtestBox(binding))
      airtest_[static_cast<std::size_t>(binding.airtest_bit)] =
          (airtest >> binding.airtest_bit) & 1u;
    ShowCheckFromFlag(binding);
  }
}

void BodyForm::ReadFormIntoBody() {
  // The body box goes first, then the other edit boxes and the check boxes. The airtest cache is
  // packed next, and PrepareBodyForStore runs last so it sees the finished body.
  ReadField(kBodyBox);
  for (const EditBinding& binding : EditBindings())
    if (binding.control != kBodyBox) ReadField(binding.control);
  for (const CheckBinding& binding : CheckBindings()) ReadCheck(binding.control);
  body_.PutU16(b::airtest_flags, PackAirtestFlags(airtest_));
  PrepareBodyForStore(body_);
}

}  // namespace morvane
