#pragma once
// A bound field's value as the form shows it, and the form's text read back
// into the field.

#include <string>
#include <string_view>

#include "config/form_bindings.h"

namespace morvane {

class BodyRecord;

// The longest text read from a box; the rest is ignored.
inline constexpr std::size_t kMaxFieldText = 99;

// "%u", "%lu" or "%g" by kind, or the text itself; "type?" for an unknown kind.
std::string FieldToText(const BodyRecord& body, const EditBinding& binding);

// Integers as atol reads them, keeping the field's low bits; reals as atof,
// narrowed for single-precision fields; texts cut to the field's capacity.
// Only the first kMaxFieldText characters count.
void TextToField(BodyRecord& body, const EditBinding& binding, std::string_view text);

}  // namespace morvane
