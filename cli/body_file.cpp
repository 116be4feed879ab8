/*
 * Turns a key=value body file into a list of form edits for the tag's current body record.
 * ParseBodyFile splits the text into numbered lines, skipping blanks, comments and the record's
 * own separator and event lines, and rejects malformed or repeated keys. PlanBodyEdits feeds the
 * lines in order to a Planner, which compares each value with what FormatBodyLog shows for the
 * current record (read back through RecordValues) and queues a FormEdit only where the value
 * differs. The first bad line stops planning, and no edits are returned. RevealSecrets works on
 * the same formatted record text, line by line.
 */
#include "cli/body_file.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include "config/body_log.h"
#include "config/body_record.h"
#include "config/form_bindings.h"
#include "config/ptt_list.h"

namespace morvane {
namespace {

namespace b = body;

// From firmware 141 on the main thermistor's readings are kept in tenths of an
// ohm, and the record shows them in ohms.
constexpr std::uint16_t kTenthOhmFirmware = 141;
// An airtest_flags value must be below 1 << 5, which is 32.
constexpr int kAirtestFlagBits = 5;

// Strips trailing CR, space and tab, but only leading space and tab.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

// These lines are skipped by ParseBodyFile instead of being read as key=value lines.
bool IsRecordOwnLine(std::string_view line) {
  if (line == "===") return true;
  for (std::string_view event : {"Retrieved at", "Stored at"})
    if (line.substr(0, event.size()) == event) return true;
  return false;
}

// Digits only, at most 12 of them, so a sign, a space or a uint64 overflow can never get through;
// "-1" and "1 " both give nullopt.
std::optional<std::uint64_t> ParseUnsigned(const std::string& text) {
  if (text.empty() || text.size() > 12) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  return std::strtoull(text.c_str(), nullptr, 10);
}

// The whole string must be used, and ERANGE, inf and nan are refused: "12abc" fails at the end
// check, and "1e400" fails on errno.
std::optional<double> ParseNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The default case covers U32 and every other kind, so all of them get 0xFFFFFFFF.
std::uint64_t KindMaximum(ValueKind kind) {
  switch (kind) {
    case ValueKind::U8:
      return 0xFF;
    case ValueKind::U16:
      return 0xFFFF;
    default:
      return 0xFFFFFFFF;
  }
}

// For these keys, the masked placeholder means "keep the tag's value".
bool IsSecretField(std::string_view key) {
  return key == "gprs_pass" || key == "BT_passkey";
}

const EditBinding* EditFor(std::string_view key) {
  for (const EditBinding& binding : EditBindings())
    if (binding.field.name == key) return &binding;
  return nullptr;
}

const CheckBinding* CheckFor(std::string_view key) {
  for (const CheckBinding& binding : CheckBindings())
    if (binding.field && binding.field->name == key) return &binding;
  return nullptr;
}

bool IsTenthOhm(std::string_view key) {
  return key == "ohm2740" || key == "ohm4220" || key == "ohm6180";
}

// Holds the current record's shown values and collects the edits; one line is in hand at a time,
// through line_.
class Planner {
 public:
  Planner(const BodyRecord& current, const BodyEditOptions& options)
      : current_(current), options_(options) {
    BodyLogContext context;
    context.firmware_version = options.firmware_version;
    // Maps each key to its displayed text; a key that appears twice in the record keeps its last
    // value.
    for (auto& [key, value] : RecordValues(FormatBodyLog(current, context))) shown_[key] = value;
  }

  std::optional<BodyFileError> Add(const BodyFileLine& line) {
    line_ = &line;
    // BODY and Tag_time are handled before the unknown-key check. airtest_flags is handled before
    // the check-box lookup, so it never reaches AddCheck.
    if (line.key == "BODY") return AddBodyNumber();
    if (line.key == "Tag_time") return std::nullopt;
    auto shown = shown_.find(line.key);
    if (shown == shown_.end()) return Error("unknown key '" + line.key + "'");
    if (line.key == "airtest_flags") return AddAirtestFlags();
    if (const CheckBinding* check = CheckFor(line.key)) return AddCheck(*check, shown->second);
    if (const EditBinding* edit = EditFor(line.key)) return AddEdit(*edit, shown->second);
    // Keys with no binding can't be set, but they may repeat the shown value exactly or as the
    // same number: "1.50" passes against "1.5".
    if (line.value != shown->second && !SameNumber(line.value, shown->second))
      return Error("'" + line.key + "' cannot be set; the tag has " + shown->second);
    return std::nullopt;
  }

  // Moves the edits out, so a second call gets an empty list.
  std::vector<FormEdit> Take() { return std::move(edits_); }

 private:
  BodyFileError Error(const std::string& text) const { return {line_->line, text}; }

  // Each edit carries the source line and key, so later steps can point back at the file.
  void Type(int control, std::string text) {
    FormEdit edit;
    edit.control = control;
    edit.text = std::move(text);
    edit.line = line_->line;
    edit.key = line_->key;
    edits_.push_back(std::move(edit));
  }
  void Check(int control, bool checked) {
    FormEdit edit;
    edit.control = control;
    edit.check_box = true;
    edit.checked = checked;
    edit.line = line_->line;
    edit.key = line_->key;
    edits_.push_back(std::move(edit));
  }

  // "10" and "10.0" match; if either side is not a number, they never match.
  static bool SameNumber(const std::string& a, const std::string& b) {
    auto x = ParseNumber(a), y = ParseNumber(b);
    return x && y && *x == *y;
  }

  std::optional<BodyFileError> AddBodyNumber() {
    auto number = ParseUnsigned(line_->value);
    if (!number || *number > 0xFFFF) return Error("BODY needs a number from 0 to 65535");
    // A matching BODY line adds no edit; a different number is always an error.
    const unsigned tag = current_.GetU16(b::body_number);
    if (*number == tag) return std::nullopt;
    // Leaving the Body box clears the form, and a body copied onto another
    // tag would carry the first one's PTT identities: the number stays.
    return Error("the file is for body " + std::to_string(*number) + " but the tag is body " +
                 std::to_string(tag));
  }

  std::optional<BodyFileError> AddAirtestFlags() {
    auto flags = ParseUnsigned(line_->value);
    if (!flags || *flags >= (1u << kAirtestFlagBits))
      return Error("airtest_flags needs a number from 0 to 31 (five flags)");
    const unsigned was = current_.GetU16(b::airtest_flags);
    // Only bits that differ from the tag get a Check edit. If the tag has 5 (0b00101) and the file
    // says 7, only the binding for bit 1 is checked.
    for (const CheckBinding& binding : CheckBindings()) {
      if (binding.airtest_bit < 0) continue;
      const bool wanted = (*flags >> binding.airtest_bit) & 1u;
      if (wanted != static_cast<bool>((was >> binding.airtest_bit) & 1u))
        Check(binding.control, wanted);
    }
    return std::nullopt;
  }

  std::optional<BodyFileError> AddCheck(const CheckBinding& binding, const std::string& shown) {
    // A value equal to the shown one passes even if it is not 0 or 1.
    if (line_->value == shown) return std::nullopt;
    if (line_->value != "0" && line_->value != "1")
      return Error("'" + line_->key + "' is a yes/no setting: 0 or 1");
    Check(binding.control, line_->value == "1");
    return std::nullopt;
  }

  std::optional<BodyFileError> AddEdit(const EditBinding& binding, const std::string& shown) {
    const std::string& value = line_->value;
    switch (binding.kind) {
      case ValueKind::Text:
        return AddText(binding);
      case ValueKind::Float32:
      case ValueKind::Float64: {
        auto number = ParseNumber(value);
        if (!number) return Error("'" + line_->key + "' needs a number, not '" + value + "'");
        // Float32 fields refuse magnitudes beyond about the largest float.
        if (binding.kind == ValueKind::Float32 && std::fabs(*number) > 3.4e38)
          return Error("'" + line_->key + "' is out of range");
        if (value != shown && !SameNumber(value, shown)) Type(binding.control, value);
        return std::nullopt;
      }
      default:
        break;
    }
    // From this firmware on, the file gives ohms and the form takes tenths. "274.3" becomes 2743,
    // while "274.35" (2743.5 tenths) is refused. The comparison is against the raw field, not the
    // shown text.
    if (IsTenthOhm(line_->key) && options_.firmware_version >= kTenthOhmFirmware) {
      auto ohms = ParseNumber(value);
      const double tenths = ohms ? *ohms * 10 : -1;
      if (!ohms || tenths < 0 || tenths > 65535 || std::fabs(tenths - std::round(tenths)) > 1e-6)
        return Error("'" + line_->key + "' needs ohms from 0 to 6553.5 in tenths");
      const auto raw = static_cast<unsigned>(std::lround(tenths));
      if (raw != current_.GetU16(binding.field)) Type(binding.control, std::to_string(raw));
      return std::nullopt;
    }
    // Other integer kinds take digits only, up to the kind's maximum: "256" fails for U8. A line
    // written "key = 5" carries " 5" and fails here.
    auto number = ParseUnsigned(value);
    const std::uint64_t maximum = KindMaximum(binding.kind);
    if (!number || *number > maximum) {
      return Error("'" + line_->key + "' needs a whole number from 0 to " +
                   std::to_string(maximum) + ", not '" + value + "'");
    }
    if (value != shown && !SameNumber(value, shown)) Type(binding.control, value);
    return std::nullopt;
  }

  std::optional<BodyFileError> AddText(const EditBinding& binding) {
    std::string value = line_->value;
    const std::string tag = current_.GetText(binding.field);
    // Compared against the tag's raw text, not the shown text, since secrets are masked in the
    // record.
    if (IsSecretField(line_->key) && value == kMaskedSecret) return std::nullopt;
    if (line_->key == "FTP_user") {
      // "user:********" keeps the tag's password behind a possibly new user.
      const auto colon = value.find(':');
      if (colon != std::string::npos &&
          std::string_view(value).substr(colon + 1) == kMaskedSecret) {
        const auto tag_colon = tag.find(':');
        value = value.substr(0, colon + 1) +
                (tag_colon == std::string::npos ? std::string() : tag.substr(tag_colon + 1));
      }
    }
    // Any byte below 0x20 or equal to 0x7F is refused, tabs inside the value included.
    for (unsigned char c : value)
      if (c < 0x20 || c == 0x7F) return Error("'" + line_->key + "' holds a control character");
    // The length is counted in bytes, against the limit of the bound control.
    const int limit = TextLimit(binding.control);
    if (static_cast<int>(value.size()) > limit) {
      return Error("'" + line_->key + "' is longer than its " + std::to_string(limit) +
                   " characters");
    }
    // A valid identity is accepted here but never becomes an edit itself.
    if (line_->key == "ptt_hex[0]" || line_->key == "ptt_hex[1]") {
      // The identity follows the PTT number through the PTT list; it is
      // checked against the list once the number is in the form.
      if (!IsValidPttHex(value)) return Error("'" + value + "' is not a valid hex PTT identity");
      return std::nullopt;
    }
    if (value != tag) Type(binding.control, value);
    return std::nullopt;
  }

  const BodyRecord& current_;
  BodyEditOptions options_;
  std::map<std::string, std::string> shown_;
  // Points into the caller's vector and is valid only while Add runs.
  const BodyFileLine* line_ = nullptr;
  std::vector<FormEdit> edits_;
};

}  // namespace

// Line numbers count every physical line, skipped ones included. The last line is read even
// without a newline, and a trailing newline does not add an empty line.
std::variant<std::vector<BodyFileLine>, BodyFileError> ParseBodyFile(std::string_view text) {
  std::vector<BodyFileLine> lines;
  std::set<std::string> seen;
  int number = 0;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    const std::string_view line = Trimmed(raw);
    if (line.empty() || line.front() == '#' || IsRecordOwnLine(line)) continue;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos)
      return BodyFileError{number, "not a key=value line: '" + std::string(line) + "'"};
    std::string key(Trimmed(line.substr(0, equals)));
    if (key.empty() || key.find_first_of(" \t") != std::string::npos)
      return BodyFileError{number, "not a key=value line: '" + std::string(line) + "'"};
    // Repeats are found after the key is trimmed, so "a=1" and " a =2" clash.
    if (!seen.insert(key).second) return BodyFileError{number, "'" + key + "' is given twice"};
    // Values keep their inner and leading spaces: a text field may hold them.
    std::string_view value = line.substr(equals + 1);
    // Trailing spaces were already cut by Trimmed; only the key is trimmed on both sides.
    lines.push_back({number, std::move(key), std::string(value)});
  }
  return lines;
}

// Stops at the first error and returns only that error; no partial edit list comes back.
std::variant<std::vector<FormEdit>, BodyFileError> PlanBodyEdits(
    const std::vector<BodyFileLine>& lines, const BodyRecord& current,
    const BodyEditOptions& options) {
  Planner planner(current, options);
  for (const BodyFileLine& line : lines)
    if (auto error = planner.Add(line)) return *error;
  return planner.Take();
}

// Each line that starts with one of these prefixes is rebuilt as the prefix plus the field's full
// text from the body, so FTP_user gets its whole user:password text back.
std::string RevealSecrets(const std::string& record, const BodyRecord& body) {
  const std::pair<std::string, BodyField> secrets[] = {
      {"FTP_user=", b::FTP_user}, {"BT_passkey=", b::BT_passkey}, {"gprs_pass=", b::gprs_pass}};
  std::string out;
  std::size_t start = 0;
  while (start < record.size()) {
    std::size_t end = record.find('\n', start);
    if (end == std::string::npos) end = record.size();
    std::string line = record.substr(start, end - start);
    for (const auto& [prefix, field] : secrets)
      if (line.rfind(prefix, 0) == 0) line = prefix + body.GetText(field);
    out += line;
    // A newline is put back only where one was, so a record with or without a final newline keeps
    // that shape.
    if (end < record.size()) out += '\n';
    start = end + 1;
  }
  return out;
}

// Splits at the first '='. Lines with no '=' or starting with '=' are skipped, and order and
// duplicates are kept.
std::vector<std::pair<std::string, std::string>> RecordValues(const std::string& record) {
  std::vector<std::pair<std::string, std::string>> values;
  std::size_t start = 0;
  while (start < record.size()) {
    std::size_t end = record.find('\n', start);
    if (end == std::string::npos) end = record.size();
    const std::string line = record.substr(start, end - start);
    const auto equals = line.find('=');
    if (equals != std::string::npos && equals > 0)
      values.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    start = end + 1;
  }
  return values;
}

}  // namespace morvane
