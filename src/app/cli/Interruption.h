// SIGINT, SIGTERM and SIGHUP while a command runs: each only records the signal, and the running
// operation sees it through its progress observer, stops and cleans up as a failure does.
#pragma once

namespace oravi::commands {

// Installs the handlers (without SA_RESTART, so a blocking wait returns and looks at the flag).
// Later signals while the work cleans up only record themselves again.
void catchInterruptions();

// The first signal that arrived, or 0.
int interruption();

}  // namespace oravi::commands
