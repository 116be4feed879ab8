#include "flash/debug_split.h"

#include <strings.h>

#include <array>
#include <cstdio>
#include <cstring>

#include "tdr/convert.h"

namespace morvane {
namespace {

// Longest piece of a line taken at once; a longer line is sorted piece by piece.
constexpr int kLinePiece = 1023;

struct Output {
  const char* suffix;
  std::FILE* file = nullptr;
  bool started = false;  // first line seen; the file is made (or failed) then
};

enum OutputIndex { kSamples, kGps, kProfiles };

struct PrefixRule {
  const char* prefix;
  OutputIndex output;
};

constexpr PrefixRule kSample{"Sample", kSamples};
constexpr PrefixRule kLog{"LOG:", kSamples};
constexpr PrefixRule kGpsLine{"GPS:", kGps};
constexpr PrefixRule kProfile{"PROFILE:", kProfiles};

// The text after the rule's opening word and the blanks behind it, or null.
const char* AfterPrefix(const char* line, const PrefixRule& rule) {
  const std::size_t n = std::strlen(rule.prefix);
  if (strncasecmp(line, rule.prefix, n) != 0) return nullptr;
  const char* rest = line + n;
  while (*rest == ' ' || *rest == '\t') ++rest;
  return rest;
}

// "201y/mm/dd...": the GPS fixes the firmware logs with their date.
bool IsDatedLine(const char* line) {
  return std::strncmp(line, "201", 3) == 0 && std::strlen(line) >= 8 && line[4] == '/' &&
         line[7] == '/';
}

void Write(Output& output, const std::string& debug_path, const char* text) {
  if (!output.started) {
    output.started = true;
    output.file = std::fopen(tdr::DeriveOutputName(debug_path, output.suffix).c_str(), "w");
  }
  if (output.file) std::fputs(text, output.file);
}

}  // namespace

void SplitDebugText(const std::string& debug_path) {
  std::FILE* input = std::fopen(debug_path.c_str(), "r");
  if (!input) return;
  std::array<Output, 3> outputs{{{"_samples.txt"}, {"_gps.txt"}, {"_profiles.txt"}}};
  char line[kLinePiece + 1];
  while (std::fgets(line, sizeof line, input)) {
    for (const PrefixRule* rule : {&kSample, &kLog, &kGpsLine}) {
      if (const char* rest = AfterPrefix(line, *rule))
        Write(outputs[rule->output], debug_path, rest);
    }
    if (IsDatedLine(line)) Write(outputs[kGps], debug_path, line);
    if (const char* rest = AfterPrefix(line, kProfile)) Write(outputs[kProfiles], debug_path, rest);
  }
  std::fclose(input);
  for (Output& output : outputs) {
    if (output.file) std::fclose(output.file);
  }
}

}  // namespace morvane
