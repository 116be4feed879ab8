#pragma once
// One compressed TDR file converted to its text files, with the lines a user
// reads on the console: the counts written, or where and why it failed.

#include <string>

namespace morvane {

// Writes the text files beside `path` (or into `out_dir` when not empty) and
// prints the outcome on standard output; false when the file did not convert
// completely. A bar shows on a terminal for large files unless `quiet`.
bool ConvertTdrFileAndReport(const std::string& path, const std::string& out_dir, bool warnings,
                             bool quiet);

}  // namespace morvane
