#pragma once
// Ctrl-C as a request to stop cleanly: long commands look at the flag between
// steps, so that a download closes its file and the tag's line is left quiet.

namespace morvane {

// Installs the handler for SIGINT and SIGTERM.
void CatchInterrupt();
bool Interrupted();

}  // namespace morvane
