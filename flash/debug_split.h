#pragma once
// The tag's debug text mixes several kinds of lines. `SplitDebugText` sorts
// them by their opening words into files beside the debug file:
//   "_samples.txt"  lines opening "Sample" or "LOG:", without that word;
//   "_gps.txt"      lines opening "GPS:" (without it), and dated lines
//                   ("201x/mm/dd ...") whole;
//   "_profiles.txt" lines opening "PROFILE:", without it.
// Opening words match in any letter case; blanks after them are dropped. A
// file is made only when its first line comes, replacing one of that name.

#include <string>

namespace morvane {

void SplitDebugText(const std::string& debug_path);

}  // namespace morvane
