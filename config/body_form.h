#pragma once
// The main form as the body's editor: shows bound fields, reads them back,
// keeps the derived fields (pressure scale, thermistor fits) current, and runs
// the form-wide actions (clear, null settings, provider presets, the PTT boxes).

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "config/form_bindings.h"
#include "config/form_presets.h"

namespace morvane {

class BodyRecord;
class Form;
struct PttList;
struct SiteDefaults;

// What the form's behaviour depends on in the main window's state.
struct FormState {
  std::uint16_t firmware_version = 0;
  std::uint32_t baud_rate = 19200;
};

// Derived values whose inputs changed since they were last computed.
struct RecalcPending {
  bool pressure = false;
  bool ohm_fit = false;
  bool ext_ohm_fit = false;
  bool therm_fit = false;
  bool ext_therm_fit = false;
};

// A PTT whose stored identity differs from the register's, found while a
// retrieved body is shown. The texts are those the user and the log get.
struct PttMismatch {
  int index;                 // 0 for PTT 1, 1 for PTT 2
  std::string decimal_text;  // the decimal box's text
  std::string expected_hex;  // what the hex box is corrected to
  std::string message;       // for a warning box
  std::string caption;
  std::string log_text;  // for an "ACTION" record
};

class BodyForm {
 public:
  // Writes an "ACTION" record with the current body number.
  using ActionLog = std::function<void(const std::string& text)>;

  // `suspend_count` is the main window's: raised while the form is being read
  // for a recalculation, so the monitor keeps off the line meanwhile.
  BodyForm(Form& form, BodyRecord& body, const PttList& ptts, const SiteDefaults& defaults,
           int& suspend_count);

  void SetActionLog(ActionLog log) { action_log_ = std::move(log); }

  // Limits every text box to its field's capacity less the NUL.
  void ApplyTextLimits();

  // One bound edit (`ShowField`, `ReadField`) or check box.
  void ShowField(int control);
  void ReadField(int control);
  void ShowCheck(int control);
  void ReadCheck(int control);

  // Runs before every command with code 0, 0x200 or 0x501: leaving the "Body"
  // box clears the form, and derived values are brought up to date.
  void BeforeCommand(int control, int code, const FormState& state);
  // The form's own reactions (text changes, C.C., presets, Null settings, the
  // PTT boxes). True when the control is one of them, whether or not its code
  // asked for anything.
  bool HandleCommand(int control, int code, const FormState& state);

  // Text change (0x300) of a calibration input: marks its derived values stale
  // and blanks their displays.
  void TextChanged(int control);
  // "C.C." box: layout follows the box, the pressure scale is recomputed.
  void CcClicked();
  // `RecalcDerived`: every pending block in order; a block that cannot compute
  // stays pending.
  void RecalcDerived();
  // `ClearForm`.
  void ClearForm(std::uint32_t baud_rate);
  // Gain layout (C.C. mode) or bridge layout, with the box set to match.
  void SetGainLayout(bool gain);
  // "Null settings"; writes its "ACTION" record first.
  void NullSettings(const FormState& state);
  void ApplyProviderPreset(ProviderPreset preset);
  // Focus left a decimal PTT box (1053 or 111): shows the register's identity
  // and owner, logs and returns the "PTTn changed to ..." text.
  std::string PttBoxLeft(int control);

  // Fills the form from a freshly retrieved body, PTT checks included; each
  // mismatch goes to `on_mismatch` before its hex box is corrected.
  void ShowRetrievedBody(std::uint16_t firmware_version,
                         const std::function<void(const PttMismatch&)>& on_mismatch);
  // Reads every bound control into the body before a store, packs the air-test
  // boxes into `airtest_flags` and prepares the fields only the program sets.
  void ReadFormIntoBody();

  RecalcPending& Pending() { return pending_; }
  // The air-test flags behind check boxes 142, 169, 168, 201, 293.
  const std::array<std::uint8_t, kAirtestFlagCount>& AirtestFlags() const { return airtest_; }

 private:
  void ShowCheckFromFlag(const CheckBinding& binding);
  void ShowRetrievedLayout(bool gain);
  std::optional<PttMismatch> CheckPtt(int index);
  bool RecalcPressure();
  bool RecalcOhmFit();
  bool RecalcExtOhmFit();
  bool RecalcThermFit();
  bool RecalcExtThermFit();
  void Log(const std::string& text);

  Form& form_;
  BodyRecord& body_;
  const PttList& ptts_;
  const SiteDefaults& defaults_;
  int& suspend_count_;
  ActionLog action_log_;
  RecalcPending pending_;
  std::array<std::uint8_t, kAirtestFlagCount> airtest_{};
};

// `airtest_flags` from the five flags (bit i from flag i); bits 5 to 15 are 0.
std::uint16_t PackAirtestFlags(const std::array<std::uint8_t, kAirtestFlagCount>& flags);

}  // namespace morvane
