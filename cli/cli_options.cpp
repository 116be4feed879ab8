/*
 * Turns the words after the program name into CliOptions in one left-to-right pass. The first
 * plain word is the command and later ones are operands. Each option is mapped to one spelling by
 * Canonical, checked against the common set or the set of the command seen so far, and then given
 * a value from "--name=value" or from the next word. Because of that lookup, a command's own
 * options must follow the command word, while common ones may come anywhere. The first error ends
 * the pass, setting `error` and returning nothing.
 */
#include "cli/cli_options.h"

#include <cstdlib>
#include <map>
#include <set>

namespace morvane {
namespace {

// Which options each subcommand takes besides the common ones below.
const std::map<std::string, std::set<std::string>> kCommandOptions = {
    {"ports", {}},
    {"info", {}},
    {"retrieve", {"-o", "--show-secrets"}},
    {"store", {"--yes"}},
    {"set-time", {}},
    {"monitor", {"--count"}},
    {"download", {"-o", "--resume", "--quiet", "--timeout"}},
    {"erase", {"--yes"}},
    {"convert", {"-o", "--quiet", "--warnings"}},
};

// Accepted before the command as well as with any command.
const std::set<std::string> kCommonOptions = {"--port", "--baud", "--log-dir", "--ptt-list",
                                              "--help"};
// These options take a value; every other option is a flag and refuses "=value".
const std::set<std::string> kValueOptions = {"--port", "--baud",  "--log-dir", "--ptt-list",
                                             "-o",     "--count", "--timeout"};

// Maps short and alternate spellings to the one name that the tables and the dispatch below use;
// --out-dir is taken as -o too. Unknown names come back unchanged and are refused by the table
// check.
std::string Canonical(const std::string& name) {
  if (name == "-h") return "--help";
  if (name == "-y") return "--yes";
  if (name == "-q") return "--quiet";
  if (name == "-w") return "--warnings";
  if (name == "--output" || name == "--out-dir") return "-o";
  return name;
}

// Only plain decimal digits pass: no sign, spaces or suffix. At most nine digits keeps atoi within
// an int, since 999999999 is below 2^31-1. Example: "05" gives 5, while "-1" fails on '-'.
bool ParseCount(const std::string& text, int minimum, int& into) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  into = std::atoi(text.c_str());
  // `into` is written even when the result is below `minimum`, but the caller then fails. --count
  // passes 0 and --timeout passes 1, so a zero-second limit is refused.
  return into >= minimum;
}

}  // namespace

std::optional<CliOptions> ParseCliOptions(const std::vector<std::string>& args,
                                          std::string& error) {
  CliOptions options;
  // Set by "--". After it, every word is an operand, even one starting with '-', and none can
  // become the command.
  bool only_operands = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    // An empty word and a lone "-" count as words, not options.
    if (only_operands || arg.empty() || arg[0] != '-' || arg == "-") {
      // After "--" nothing becomes the command, so "-- info" ends in "no command given".
      if (options.command.empty() && !only_operands) {
        options.command = arg;
        // An unknown command is refused at once, so later messages always name a real command.
        if (!kCommandOptions.count(arg)) {
          error = "unknown command '" + arg + "'";
          return std::nullopt;
        }
      } else {
        options.operands.push_back(arg);
      }
      continue;
    }
    if (arg == "--") {
      only_operands = true;
      continue;
    }
    std::string value;
    bool has_value = false;
    // Only long options split at '='. "-o=x" stays whole, matches no name, and is refused as an
    // option the command does not take.
    if (const auto equals = arg.find('='); arg.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = arg.substr(equals + 1);
      arg = arg.substr(0, equals);
      has_value = true;
    }
    // Lookups use the canonical name, while messages keep the user's spelling in `arg`.
    const std::string name = Canonical(arg);
    if (name == "--help") {
      options.help = true;
      continue;
    }
    if (!kCommonOptions.count(name)) {
      const auto allowed = kCommandOptions.find(options.command);
      // With no command yet, the lookup of an empty name fails, so any non-common option before
      // the command is refused.
      if (allowed == kCommandOptions.end() || !allowed->second.count(name)) {
        error = options.command.empty() ? "option '" + arg + "' before the command"
                                        : "'" + options.command + "' takes no option '" + arg + "'";
        return std::nullopt;
      }
    }
    if (kValueOptions.count(name)) {
      if (!has_value) {
        if (i + 1 >= args.size()) {
          error = "option '" + arg + "' needs a value";
          return std::nullopt;
        }
        // The next word is taken even if it looks like an option: "-o --yes" sets the output file
        // to "--yes".
        value = args[++i];
      }
    } else if (has_value) {
      error = "option '" + arg + "' takes no value";
      return std::nullopt;
    }

    if (name == "--port") {
      options.session.port = value;
    } else if (name == "--baud") {
      // Only these two exact texts pass, so atoi below always sees a valid rate.
      if (value != "19200" && value != "57600") {
        error = "--baud is 19200 or 57600";
        return std::nullopt;
      }
      options.session.baud = std::atoi(value.c_str());
    } else if (name == "--log-dir") {
      options.session.log_directory = value;
    } else if (name == "--ptt-list") {
      options.session.ptt_list_file = value;
    } else if (name == "-o") {
      options.output = value;
    } else if (name == "--count") {
      if (!ParseCount(value, 0, options.count)) {
        error = "--count needs a number of lines (0: until interrupted)";
        return std::nullopt;
      }
    } else if (name == "--timeout") {
      if (!ParseCount(value, 1, options.stall_seconds)) {
        error = "--timeout needs a number of seconds";
        return std::nullopt;
      }
    } else if (name == "--yes") {
      // Kept in the session options because the console UI answers message boxes from it.
      options.session.assume_yes = true;
    } else if (name == "--show-secrets") {
      options.show_secrets = true;
    } else if (name == "--resume") {
      options.resume = true;
    } else if (name == "--quiet") {
      options.quiet = true;
    } else if (name == "--warnings") {
      options.warnings = true;
    }
  }
  // A parse with neither a command nor help is refused; help alone is valid.
  if (options.command.empty() && !options.help) {
    error = "no command given";
    return std::nullopt;
  }
  return options;
}

}  // namespace morvane
