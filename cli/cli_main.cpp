// morvane-cli: prepares, reads and empties tags from a terminal or a script,
// through the same core and records as the window.

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "cli/cli_commands.h"

namespace {

// The help text printed for -h and --help. The per-command options it lists must stay in step with
// kCommandOptions in cli/cli_options.cpp, which is what actually accepts or refuses them. The exit
// statuses it names are the ones main and the Run functions return.
constexpr char kUsage[] =
    "Usage: morvane-cli COMMAND [OPTION]... [ARGUMENT]...\n"
    "\n"
    "Commands:\n"
    "  ports                        the serial ports found, with their labels\n"
    "  info                         firmware, version texts, body number, reset count\n"
    "                               and flash layout and usage\n"
    "  retrieve [-o FILE]           the tag's body as key=value lines (secrets masked\n"
    "                               unless --show-secrets)\n"
    "  store FILE [--yes]           checks a key=value body file, shows what changes on\n"
    "                               the tag, stores it with --yes and reads it back\n"
    "  set-time                     sets the tag's clock to this computer's\n"
    "  monitor [--count N]          the live values, one line a second (N=0: until\n"
    "                               interrupted, the default)\n"
    "  download tdr|debug|buffers|all [-o FILE] [--resume]\n"
    "                               copies the TDR data (converted to text files), the\n"
    "                               debug text (split), the buffers or the whole flash\n"
    "  erase --yes                  erases the tag's TDR and debug memory\n"
    "  convert FILE...              converts downloaded TDR files to text files\n"
    "\n"
    "Options:\n"
    "      --port PATH      the tag's serial device or link (default /tmp/morvane-tag)\n"
    "      --baud RATE      19200 (default) or 57600\n"
    "      --log-dir DIR    where the action and body logs go (default ../MVlogs)\n"
    "      --ptt-list FILE  the PTT register (default ./ptt_list.ini)\n"
    "  -o, --output FILE    retrieve/download: the file to write (download default:\n"
    "                       the window's name, e.g. 4321_compressed.dat);\n"
    "                       convert: the folder for the text files\n"
    "  -y, --yes            answers the questions the window would ask with Yes\n"
    "      --show-secrets   retrieve: passwords and passkeys in clear\n"
    "      --resume         download: continues the file a stopped download left\n"
    "      --timeout SECS   download: gives up after SECS without a byte (default 30)\n"
    "  -q, --quiet          no progress bar\n"
    "  -w, --warnings       convert: the decoder's warnings\n"
    "  -h, --help           this help\n"
    "\n"
    "Messages the window would show appear on standard error as \"caption: text\".\n"
    "Exit status: 0 on success, 1 when the command failed or was refused, 2 on a\n"
    "usage error, 130 when a download was interrupted.\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace morvane;
  // argv[0] is skipped, so args holds only the words after the program name. With no words at all,
  // parsing fails with "no command given".
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  // The first error stops parsing. Options are then empty and `error` holds the message. A later
  // --help does not rescue it: "--bogus --help" fails because --bogus comes before any command.
  const auto options = ParseCliOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "morvane-cli: %s\nTry 'morvane-cli --help' for more information.\n",
                 error.c_str());
    // Status 2 is the usage error the help text promises.
    return 2;
  }
  // Help wins over the command. "morvane-cli -h" is accepted with no command at all, and "info -h"
  // prints this text without touching the tag.
  if (options->help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // These names must be exactly the keys of kCommandOptions, since the parser checks commands
  // against that table and not this one.
  const std::map<std::string, int (*)(const CliOptions&)> commands = {
      {"ports", RunPorts},       {"info", RunInfo},        {"retrieve", RunRetrieve},
      {"store", RunStore},       {"set-time", RunSetTime}, {"monitor", RunMonitor},
      {"download", RunDownload}, {"erase", RunErase},      {"convert", RunConvert}};
  // at() finds the command here because the parser returns only a non-empty command that is a key
  // of kCommandOptions, and both tables hold the same nine names. A name added to only one table
  // would make at() throw std::out_of_range.
  return commands.at(options->command)(*options);
}
