// JUCE's windows on Linux live on the X connection and message queue of
// JUCE's own event loop, which a plug-in does not run: the host's timer or
// idle callback runs it instead, every hostTickMs while an editor is open.
// On Windows the host's own message loop delivers JUCE's window messages.
#pragma once

#include <juce_core/juce_core.h>

namespace marrowtone::embedding
{
// About 60 frames a second, enough for the editor's 17 ms hub animation.
inline constexpr int hostTickMs = 16;

// Whether an editor needs the host's ticks at all.
#if JUCE_LINUX
inline constexpr bool needsHostTicks = true;
#else
inline constexpr bool needsHostTicks = false;
#endif

// One tick: the queued messages, timers and X events due now, bounded so
// that a flood of X events cannot hold the host's main thread.
void runHostTick();
} // namespace marrowtone::embedding
