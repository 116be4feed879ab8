#pragma once
// A body written as key=value lines, as `retrieve` prints it and the body log
// keeps it, read back to be stored: every line checked before the tag is
// touched, and the values that differ from the tag's turned into what a user
// would type into the main form.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace morvane {

class BodyRecord;

struct BodyFileLine {
  int line = 0;  // 1-based
  std::string key;
  std::string value;
};

// A refusal, with the line it concerns (0: the file as a whole).
struct BodyFileError {
  int line = 0;
  std::string text;
};

// Splits the text into key=value lines. Blank lines, '#' comments and the log
// record's own lines ("Retrieved at ...", "Tag_time=", "===") are passed over;
// a line without '=', an empty key or a key given twice is refused.
std::variant<std::vector<BodyFileLine>, BodyFileError> ParseBodyFile(std::string_view text);

// One control of the main form set as a user would: text typed into an edit
// box (then the box left), or a check box clicked into the wanted state.
struct FormEdit {
  int control = 0;
  bool check_box = false;
  std::string text;
  bool checked = false;
  int line = 0;
  std::string key;
};

struct BodyEditOptions {
  std::uint16_t firmware_version = 0;
};

// The edits that bring the tag's body `current` to the file's values. Values
// equal to the tag's give no edit; a masked secret keeps the tag's secret.
// Refused: unknown keys, values out of their field's range or too long, a PTT
// hex identity that is not valid, a changed value the form does not let a user
// set, and a body number other than the tag's.
std::variant<std::vector<FormEdit>, BodyFileError> PlanBodyEdits(
    const std::vector<BodyFileLine>& lines, const BodyRecord& current,
    const BodyEditOptions& options);

// The body's key=value record with the secrets shown instead of masked.
std::string RevealSecrets(const std::string& record, const BodyRecord& body);

// Key=value lines of a record, in order; other lines are left out.
std::vector<std::pair<std::string, std::string>> RecordValues(const std::string& record);

}  // namespace morvane
