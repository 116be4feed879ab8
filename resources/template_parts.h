#pragma once
// The building blocks the dialog descriptions are written with.

#include <string>
#include <utility>

#include "resources/dialog_template.h"

namespace morvane::template_parts {

using K = ControlKind;

inline ControlSpec C(int id, K kind, std::string caption, int row, int column, int span = 1) {
  ControlSpec c;
  c.id = id;
  c.kind = kind;
  c.caption = std::move(caption);
  c.row = row;
  c.column = column;
  c.span = span;
  return c;
}

// A static the program fills at run time; `caption` is its text until then.
inline ControlSpec Value(int id, int row, int column, int span = 1, std::string caption = {}) {
  ControlSpec c = C(id, K::Static, std::move(caption), row, column, span);
  c.shows_value = true;
  return c;
}

// A label the program never addresses.
inline ControlSpec Label(std::string caption, int row, int column, int span = 1) {
  return C(kNoId, K::Static, std::move(caption), row, column, span);
}

}  // namespace morvane::template_parts
