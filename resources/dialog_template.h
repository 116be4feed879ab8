#pragma once
// Dialog templates as data: every control with its id, kind, template caption,
// group and place. The real window and the headless form are both built from
// these descriptions, so the two cannot drift apart.

#include <string>
#include <vector>

namespace morvane {

enum class ControlKind {
  Static,        // text the program sets; a label when it has a caption
  Frame,         // an etched separator line
  Edit,
  ReadOnlyEdit,
  Button,
  CheckBox,
  Radio,
  Combo,
  GroupBox,
  Picture,
  Progress,
};

const char* ControlKindName(ControlKind kind);

inline constexpr int kNoId = -1;  // controls the program never addresses

struct ControlSpec {
  int id = kNoId;
  ControlKind kind = ControlKind::Static;
  std::string caption;
  int row = 0;  // place inside its group
  int column = 0;
  int span = 1;           // columns taken
  bool hidden = false;    // hidden in the template
  int lines = 1;          // text lines a static shows (panes)
  bool shows_value = false;  // a static whose text the program sets at run time
};

struct GroupSpec {
  ControlSpec box;  // the group box itself (kind GroupBox); kind Static with no
                    // caption for a section without a box
  int layout_column = 0;  // which column of the window the group sits in
  bool beyond_edge = false;  // outside the template's visible area
  bool flowing_rows = false;  // rows laid out one by one rather than in aligned columns
  std::vector<ControlSpec> controls;  // in the template's reading order
};

struct DialogTemplate {
  int id = 0;
  std::string caption;
  std::vector<ControlSpec> header;  // outside any group, along the top edge
  std::vector<GroupSpec> groups;
  std::vector<ControlSpec> footer;  // outside any group, lower down
};

// Every control of a template in reading order: header, each group box followed
// by its controls, footer. Sections without a box contribute only their controls.
struct PlacedControl {
  const ControlSpec* item;
  const GroupSpec* group;  // null for header and footer controls
};
std::vector<PlacedControl> AllControls(const DialogTemplate& dialog);

// The template with this id, or null.
const DialogTemplate* FindDialogTemplate(int id);

const DialogTemplate& MainFormTemplate();  // 600

inline constexpr int kMainFormId = 600;

}  // namespace morvane
