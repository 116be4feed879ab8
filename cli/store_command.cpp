// `store FILE`: a hand-edited body file put into the main form as a user would
// type it, checked as "Save to tag" checks it, the changes shown, stored with
// --yes and read back.

#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "cli/body_file.h"
#include "cli/cli_commands.h"
#include "config/body_fields.h"
#include "config/body_log.h"
#include "config/body_transfer.h"
#include "config/ptt_list.h"
#include "resources/main_form_ids.h"

namespace morvane {
namespace {

using main_form::kRetrieveButton;
using main_form::kSaveButton;
// Control ids of the hex identity boxes of PTT 1 and PTT 2, indexed as ptt_hex[0] and ptt_hex[1].
constexpr int kPttHexBoxes[] = {304, 110};
// The matching decimal number boxes, in the same order; they serve only to name the PTT in a
// refusal.
constexpr int kPttNumberBoxes[] = {1053, 111};

// Compares byte by byte through tolower, so 'AB12' matches 'ab12'; strings of different lengths
// never match.
bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// One state of the body as log key/value pairs in log order, so that two states can be compared
// field by field.
struct Snapshot {
  std::vector<std::pair<std::string, std::string>> values;  // secrets masked
  // The unmasked text of each secret field, keyed by field name, so a changed secret is caught
  // even though its masked value may look the same.
  std::map<std::string, std::string> secrets;
};

// Only the firmware version is set in the context. Tag_time is dropped so that it never counts as
// a difference.
Snapshot Take(const BodyRecord& body, std::uint16_t firmware) {
  BodyLogContext context;
  context.firmware_version = firmware;
  Snapshot snapshot;
  for (auto& entry : RecordValues(FormatBodyLog(body, context)))
    if (entry.first != "Tag_time") snapshot.values.push_back(std::move(entry));
  // These three fields are the secrets; their real text comes straight from the body, not from the
  // record.
  for (const BodyField& field : {body::FTP_user, body::BT_passkey, body::gprs_pass})
    snapshot.secrets[std::string(field.name)] = body.GetText(field);
  return snapshot;
}

// "key: old -> new" per difference; a secret shows only that it changed.
std::vector<std::string> Differences(const Snapshot& before, const Snapshot& after) {
  std::vector<std::string> lines;
  // Entries are paired by position and take their key from before; the loop stops at the end of
  // the shorter list.
  for (std::size_t i = 0; i < before.values.size() && i < after.values.size(); ++i) {
    const auto& [key, old_value] = before.values[i];
    const std::string& new_value = after.values[i].second;
    auto secret = before.secrets.find(key);
    // For a secret, the unmasked texts decide. at() relies on after holding the same secret keys,
    // and Take always fills all three.
    if (secret != before.secrets.end()) {
      if (secret->second != after.secrets.at(key))
        lines.push_back(key + ": " + old_value + " -> " + new_value + " (secret changed)");
    } else if (old_value != new_value) {
      lines.push_back(key + ": " + old_value + " -> " + new_value);
    }
  }
  return lines;
}

// Binary mode hands the bytes to the parser unchanged. Returns false when the file cannot be
// opened or the read failed hard.
bool ReadWhole(const std::string& path, std::string& text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::ostringstream out;
  out << file.rdbuf();
  text = out.str();
  return !file.bad();
}

// Prints path:line: text, or path: text when line is 0 and no line is to blame. It then adds that
// nothing was stored and returns exit code 1.
int Refuse(const std::string& path, int line, const std::string& text) {
  if (line > 0) {
    std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), line, text.c_str());
  } else {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), text.c_str());
  }
  std::fprintf(stderr, "morvane-cli: nothing was stored\n");
  return 1;
}

// The line that set PTT `index`'s identity, directly or through its number.
int PttLine(const std::vector<FormEdit>& edits, int index) {
  const std::string hex = "ptt_hex[" + std::to_string(index) + "]";
  const std::string decimal = "ptt_decimal[" + std::to_string(index) + "]";
  int line = 0;
  for (const FormEdit& edit : edits)
    if (edit.key == hex || (edit.key == decimal && line == 0)) line = edit.line;
  return line;
}

}  // namespace

// Returns exit code 2 for a wrong operand count and 1 for any refusal or failure. It returns 0
// when nothing changed or when the stored body read back equal.
int RunStore(const CliOptions& options) {
  if (options.operands.size() != 1) {
    std::fprintf(stderr, "morvane-cli: store needs one FILE\n");
    return 2;
  }
  const std::string& path = options.operands[0];
  std::string text;
  // The file is read and parsed before connecting, so a malformed file is refused without opening
  // the port.
  if (!ReadWhole(path, text)) return Refuse(path, 0, "cannot be read");
  auto parsed = ParseBodyFile(text);
  if (auto* error = std::get_if<BodyFileError>(&parsed))
    return Refuse(path, error->line, error->text);
  const auto& lines = std::get<std::vector<BodyFileLine>>(parsed);

  CliSession session(options.session);
  if (!session.Connect()) return 1;
  Controller& c = session.controller();
  // The tick of the connection has just read the body, as the window does.
  if (!c.body_retrieved()) session.Click(kRetrieveButton);
  // Still unread after the extra click, the edits would have no body to be planned against.
  if (!c.body_retrieved()) {
    std::fprintf(stderr, "morvane-cli: the tag's body could not be read: %s\n",
                 session.LastStatus().c_str());
    return 1;
  }
  const std::uint16_t firmware = c.firmware_version();
  // Each file line is planned against the body just read and the tag's firmware. It becomes a
  // FormEdit naming a control, the text or check state to give it, and its file line.
  auto planned = PlanBodyEdits(lines, c.body(), BodyEditOptions{firmware});
  if (auto* error = std::get_if<BodyFileError>(&planned))
    return Refuse(path, error->line, error->text);
  const auto& edits = std::get<std::vector<FormEdit>>(planned);

  // Taken before any edit, so the printed changes are measured against what the tag holds now.
  const Snapshot before = Take(c.body(), firmware);
  HeadlessForm& form = session.form();
  for (const FormEdit& edit : edits) {
    // A box the form keeps disabled for this tag takes nothing a user types.
    bool taken;
    // A check box is clicked only when its state differs; reading it back afterwards shows whether
    // the click took.
    if (edit.check_box) {
      if (form.Checked(edit.control) != edit.checked) session.Click(edit.control);
      taken = form.Checked(edit.control) == edit.checked;
    } else {
      // The text is compared right after typing, so a box that refuses or cuts the text is caught.
      // Leaving the field then runs its kill-focus handling and any posted work, which for a PTT
      // number box fills in the hex identity.
      form.Type(edit.control, edit.text);
      taken = form.Text(edit.control) == edit.text;
      form.LeaveField(edit.control);
      session.ui().RunPosted();
    }
    if (!taken)
      return Refuse(path, edit.line, "'" + edit.key + "' cannot be set: the form does not take it");
  }
  // A PTT's hex identity is looked up in ptt_list.ini, never typed: the
  // file's must be the one the list gives for its number.
  for (const BodyFileLine& line : lines) {
    // Only ptt_hex lines are checked, against what the form shows after the number boxes did their
    // lookups.
    for (int index : {0, 1}) {
      if (line.key != "ptt_hex[" + std::to_string(index) + "]") continue;
      const std::string shown = form.Text(kPttHexBoxes[index]);
      // A shown value that is not a valid hex identity is reported as the typed number missing
      // from the list.
      if (!IsValidPttHex(shown)) {
        return Refuse(path, line.line,
                      "PTT " + std::to_string(index + 1) + " (" +
                          form.Text(kPttNumberBoxes[index]) + ") is not in the PTT list " +
                          options.session.ptt_list_file);
      }
      // Case is ignored, so 'ab12' in the file matches 'AB12' from the list.
      if (!EqualIgnoringCase(shown, line.value)) {
        return Refuse(path, line.line,
                      "PTT " + std::to_string(index + 1) + " is " +
                          form.Text(kPttNumberBoxes[index]) + ", which ptt_list.ini gives as '" +
                          shown + "', not '" + line.value + "'");
      }
    }
  }
  // What "Save to tag" will send: the form read back, derived values current.
  c.body_form().RecalcDerived();
  // ReadFormIntoBody copies every box into the body, packs the airtest boxes and prepares the body
  // for storing. This makes the wanted snapshot match the bytes the save sends.
  c.body_form().ReadFormIntoBody();
  // Also catches a PTT left invalid by a number edit that has no ptt_hex line in the file. The
  // refusal names the line that set that PTT, or no line when none did.
  if (auto invalid = FirstInvalidPttHex(c.body())) {
    return Refuse(path, PttLine(edits, *invalid),
                  "PTT " + std::to_string(*invalid + 1) + " has no valid hex identity '" +
                      c.body().GetText(*invalid == 0 ? body::ptt_hex_0 : body::ptt_hex_1) +
                      "' (see the PTT list " + options.session.ptt_list_file + ")");
  }
  const Snapshot wanted = Take(c.body(), firmware);
  // Each line is one field that the save would change, from the tag's value to the planned one.
  const std::vector<std::string> changes = Differences(before, wanted);
  for (const std::string& change : changes) std::printf("%s\n", change.c_str());
  // With nothing to change the tag is not written, even with --yes.
  if (changes.empty()) {
    std::printf("No change: tag %u already holds these values\n", unsigned{c.BodyNumber()});
    return 0;
  }
  // Without --yes the run is a dry run: the changes were printed and exit code 1 marks them as not
  // stored. stdout is flushed first so the list comes before the message.
  if (!options.session.assume_yes) {
    std::fflush(stdout);
    std::fprintf(stderr, "morvane-cli: %zu change(s) not stored; add --yes to store them\n",
                 changes.size());
    return 1;
  }

  // A body log that cannot be written is shown as a warning; the store stands.
  session.Click(kSaveButton);
  // Success is known only from the status text, which must match exactly.
  if (session.LastStatus() != "Save to tag: OK") {
    std::fprintf(stderr, "morvane-cli: the tag did not store the body: %s\n",
                 session.LastStatus().c_str());
    return 1;
  }

  // The read-back is compared with the wanted snapshot; any difference means the tag does not hold
  // what was sent.
  session.Click(kRetrieveButton);
  if (!c.body_retrieved()) {
    std::fprintf(stderr, "morvane-cli: stored, but the body could not be read back\n");
    return 1;
  }
  const std::vector<std::string> differ = Differences(wanted, Take(c.body(), firmware));
  if (!differ.empty()) {
    std::fprintf(stderr, "morvane-cli: the tag holds other values than were stored:\n");
    for (const std::string& line : differ) std::fprintf(stderr, "  %s\n", line.c_str());
    return 1;
  }
  std::printf("Tag %u: %zu change(s) stored and read back\n", unsigned{c.BodyNumber()},
              changes.size());
  return 0;
}

}  // namespace morvane
