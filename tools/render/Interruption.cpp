// The handler only stores, into lock-free atomics, which is all a signal
// handler may safely do.
#include "Interruption.h"

#include <csignal>
#include <cstdlib>

namespace marrowtone::render
{
namespace
{
std::atomic<bool> requested { false };
std::atomic<int> caughtSignal { 0 };

#ifdef SIGHUP
constexpr int handledSignals[] = { SIGINT, SIGTERM, SIGHUP };
#else // Windows has no terminal hang-up signal
constexpr int handledSignals[] = { SIGINT, SIGTERM };
#endif

void onInterruption (int signalNumber)
{
    caughtSignal = signalNumber;
    requested = true;
}
} // namespace

void catchInterruptions()
{
#ifdef _WIN32
    // Windows' C library puts the default back before it calls a handler,
    // so here too the second signal is not caught.
    for (const auto signalNumber : handledSignals)
        if (std::signal (signalNumber, onInterruption) == SIG_IGN)
            std::signal (signalNumber, SIG_IGN);
#else
    struct sigaction action
    {
    };
    action.sa_handler = onInterruption;
    action.sa_flags = (int) SA_RESETHAND; // the second one is not caught
    sigemptyset (&action.sa_mask);

    for (const auto signalNumber : handledSignals)
    {
        // A signal ignored by whoever started us (as for background jobs of
        // a non-interactive shell) stays ignored.
        struct sigaction previous
        {
        };
        if (sigaction (signalNumber, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
            sigaction (signalNumber, &action, nullptr);
    }
#endif
}

const std::atomic<bool>& interruptionRequested()
{
    return requested;
}

void endByInterruption()
{
    const auto signalNumber = caughtSignal.load();
    std::signal (signalNumber, SIG_DFL);
    std::raise (signalNumber);
    std::_Exit (128 + signalNumber); // in case the signal is blocked in this thread
}
} // namespace marrowtone::render
