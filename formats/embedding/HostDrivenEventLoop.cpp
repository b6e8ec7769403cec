#include "HostDrivenEventLoop.h"

#if JUCE_LINUX
namespace juce
{
// JUCE's own plug-in wrappers drive its Linux event loop with this when the
// host owns the main loop; it handles queued messages, timers and X events.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce
#endif

namespace marrowtone::embedding
{
void runHostTick()
{
#if JUCE_LINUX
    constexpr int mostEventsPerTick = 256;
    for (int i = 0; i < mostEventsPerTick; ++i)
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            break;
#endif
}
} // namespace marrowtone::embedding
