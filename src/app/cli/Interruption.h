// SIGINT, SIGTERM and SIGHUP while a command runs: each only records the signal, and the running
// operation sees it through its progress observer, stops and cleans up as a failure does.
#pragma once

namespace oravi::commands {

// Installs the handlers (without SA_RESTART, so a blocking wait returns and looks at the flag).
// Called first thing in main, so that a signal at any moment of a command gets its line and its
// status; calling it again changes nothing. A signal that we inherited as ignored (nohup, a
// shell's background job, `trap '' INT`) stays ignored: whoever started us asked for that.
// Later signals while the work cleans up only record themselves again.
void catchInterruptions();

// Puts back the handling that was in place before catchInterruptions (for the window, whose
// toolkit expects the usual behaviour). A signal that was already recorded then takes effect as
// if it had never been caught.
void releaseInterruptions();

// The first signal that arrived, or 0.
int interruption();

}  // namespace oravi::commands
