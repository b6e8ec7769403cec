// The step JUCE's own dispatch loops take. The shared code is built without
// modal loops, so the tests drive the message queue with it directly.
#pragma once

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce
