/*
 * Converts between a body field and the text its form control shows, choosing by the binding's
 * ValueKind. FieldToText reads the field with the BodyRecord getter of that kind and formats it,
 * and TextToField parses with the C-style readers of c_number and writes with the matching putter,
 * so a value shown and then read back goes through the same field and kind.
 */
#include "config/field_text.h"

#include <cstdio>

#include "config/body_record.h"
#include "config/c_number.h"

namespace morvane {

std::string FieldToText(const BodyRecord& body, const EditBinding& binding) {
  char text[64];
  const BodyField& f = binding.field;
  switch (binding.kind) {
    case ValueKind::U16:
      std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(body.GetU16(f)));
      return text;
    case ValueKind::Text:
      return body.GetText(f);
    case ValueKind::U8:
      std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(body.GetU8(f)));
      return text;
    case ValueKind::Float32:
      // The float is widened to double by the variadic call, and "%g" keeps six significant
      // digits.
      std::snprintf(text, sizeof text, "%g", body.GetFloat32(f));
      return text;
    case ValueKind::Float64:
      std::snprintf(text, sizeof text, "%g", body.GetFloat64(f));
      return text;
    case ValueKind::U32:
      std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(body.GetU32(f)));
      return text;
  }
  // Reached only when kind holds a value outside the enumerators, since every enumerator returns
  // above.
  return "type?";
}

void TextToField(BodyRecord& body, const EditBinding& binding, std::string_view text) {
  // substr clamps to the text's length, so shorter texts pass whole and a 150-character entry
  // keeps its first 99.
  text = text.substr(0, kMaxFieldText);
  const BodyField& f = binding.field;
  switch (binding.kind) {
    case ValueKind::U16:
      // The cast keeps the low 16 bits: 70000 becomes 70000 - 65536 = 4464, and -1 becomes 65535.
      body.PutU16(f, static_cast<std::uint16_t>(ParseCLong(text)));
      break;
    case ValueKind::Text:
      body.PutText(f, text);
      break;
    case ValueKind::U8:
      // Low 8 bits only: 300 is stored as 44.
      body.PutU8(f, static_cast<std::uint8_t>(ParseCLong(text)));
      break;
    case ValueKind::Float32:
      body.PutFloat32(f, ParseCDouble(text));
      break;
    case ValueKind::Float64:
      body.PutFloat64(f, ParseCDouble(text));
      break;
    case ValueKind::U32:
      // A negative entry wraps as well: -1 is stored as 4294967295.
      body.PutU32(f, static_cast<std::uint32_t>(ParseCLong(text)));
      break;
  }
}

}  // namespace morvane
