// Ctrl-C, a scheduler's SIGTERM or a closed terminal must not leave a half
// written output: the signal only asks the renders to stop, they delete their
// unfinished files, and the process then ends by the same signal.
#pragma once

#include <atomic>

namespace marrowtone::render
{
// Catches SIGINT, SIGTERM and SIGHUP (Windows has no SIGHUP). A second signal ends the process at once.
void catchInterruptions();

// True once one of those signals has arrived.
const std::atomic<bool>& interruptionRequested();

// Ends the process by the signal that arrived, so that a shell or a job
// scheduler sees the render as interrupted, not as finished or failed.
[[noreturn]] void endByInterruption();
} // namespace marrowtone::render
