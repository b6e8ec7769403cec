// A signal handler may do next to nothing, so it only writes a byte into a
// pipe; the message loop, which watches the pipe, then asks the app to quit
// on the message thread, where saving the settings is allowed.
#include "TerminationSignals.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace marrowtone
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
int signalPipe[2] = { -1, -1 };

extern "C" void writeToSignalPipe (int)
{
    // The interrupted code may be about to read errno: the write must not
    // change what it finds there.
    const auto savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write (signalPipe[1], &byte, 1);
    errno = savedErrno;
}

void askTheAppToQuit (int fd)
{
    char bytes[16];
    while (::read (fd, bytes, sizeof (bytes)) > 0)
    {
    }

    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}
} // namespace

void quitCleanlyOnTerminationSignals()
{
    if (signalPipe[0] >= 0 || ::pipe2 (signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    juce::LinuxEventLoop::registerFdCallback (signalPipe[0], askTheAppToQuit);

    struct sigaction action = {};
    action.sa_handler = writeToSignalPipe;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;

    // SIGINT too: the framework's own handler quits without saving.
    for (const auto signalNumber : { SIGTERM, SIGINT, SIGHUP })
        sigaction (signalNumber, &action, nullptr);
}
#else
void quitCleanlyOnTerminationSignals()
{
}
#endif
} // namespace marrowtone
