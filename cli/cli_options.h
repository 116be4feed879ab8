#pragma once
// The command line of morvane-cli: a subcommand, its operands and options.

#include <optional>
#include <string>
#include <vector>

#include "cli/cli_session.h"

namespace morvane {

struct CliOptions {
  std::string command;
  std::vector<std::string> operands;
  SessionOptions session;
  std::string output;  // -o
  bool help = false;
  bool show_secrets = false;
  bool resume = false;
  bool quiet = false;
  bool warnings = false;
  int count = 0;           // monitor: lines, 0 for until interrupted
  int stall_seconds = 30;  // download: give up after this long without a byte
};

// Parses argv; on a usage error returns nothing and sets `error`.
std::optional<CliOptions> ParseCliOptions(const std::vector<std::string>& args, std::string& error);

}  // namespace morvane
