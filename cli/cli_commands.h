#pragma once
// The subcommands of morvane-cli; each returns the program's exit status.

#include "cli/cli_options.h"

namespace morvane {

int RunPorts(const CliOptions& options);
int RunInfo(const CliOptions& options);
int RunRetrieve(const CliOptions& options);
int RunStore(const CliOptions& options);
int RunSetTime(const CliOptions& options);
int RunMonitor(const CliOptions& options);
int RunErase(const CliOptions& options);
int RunDownload(const CliOptions& options);
int RunConvert(const CliOptions& options);

}  // namespace morvane
