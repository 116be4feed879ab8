#pragma once
// Which control of the main form shows which body field, and how its value is
// turned into text and back.

#include <cstdint>
#include <optional>
#include <span>

#include "config/body_fields.h"

namespace morvane {

// How a bound field is shown and read; the numbers are those the form has
// always used for them.
enum class ValueKind : int {
  U16 = 0,      // "%u", read as a decimal integer, low 16 bits kept
  Text = 1,     // the text itself, stored with its NUL
  U8 = 2,       // "%u", low 8 bits kept
  Float32 = 3,  // "%g" of the widened value, read narrowed to single precision
  Float64 = 4,  // "%g"
  U32 = 5,      // "%lu", 32 bits
};

// `LinkedEdit`: an edit box or static bound to a body field.
struct EditBinding {
  int control;
  BodyField field;
  ValueKind kind;
};

// The five air-test check boxes are bytes of the form's own state, packed into
// `airtest_flags` only when the body is stored.
inline constexpr int kAirtestFlagCount = 5;

// `LinkedCheck`: a check box bound to a byte flag, either a body byte or one
// of the air-test flags (bit `airtest_bit` of `airtest_flags`).
struct CheckBinding {
  int control;
  std::optional<BodyField> field;
  int airtest_bit = -1;
};

// Every bound edit box, the "Body" box first.
std::span<const EditBinding> EditBindings();
// Every bound check box; the air-test boxes last, in bit order.
std::span<const CheckBinding> CheckBindings();

const EditBinding* FindEditBinding(int control);
const CheckBinding* FindCheckBinding(int control);

// Longest text a text box may hold: its field's capacity less the NUL. 0 for
// controls that are not text bindings.
int TextLimit(int control);

// Controls whose text is a secret: the GPRS password, the Bluetooth passkey,
// and the FTP user box, whose text is "user:password". A window shows them as
// password fields with a way to reveal them.
inline constexpr int kSecretControls[] = {283, 241, 219};
bool IsSecretControl(int control);

}  // namespace morvane
