// What the one-channel and the lockstep delay lines share: how long their
// ring is, how a delay in milliseconds becomes samples, and when a stretch of
// samples may be written whole before it is read.
#pragma once

#include <juce_core/juce_core.h>

namespace marrowtone
{
// The lines work in stretches of this many samples.
inline constexpr int delayStretchLength = 16;

// The interpolation window is six samples wide, so the ring must hold at
// least that many for the window to wrap only once.
inline int delayRingLength (float maxDelayMs, double sampleRate)
{
    constexpr int shortestLength = 6;
    return juce::jmax (shortestLength, (int) ((double) maxDelayMs * sampleRate / 1000.0 + 1.0));
}

// A line cannot read ahead of what it was given, and a not-a-number delay
// must survive the limits so that it can be answered with silence.
forcedinline double limitedDelayInSamples (double delayMs, double maxDelayMs, double sampleRate) noexcept
{
    const auto limitedMs = delayMs > maxDelayMs ? maxDelayMs : (delayMs < 0.0 ? 0.0 : delayMs);
    return limitedMs * sampleRate / 1000.0;
}

// Writing a whole stretch before reading it changes nothing as long as no
// read window reaches the ring slots that later samples of the stretch
// overwrite. A window ends three samples short of its delay, so it stays
// behind the newest sample for delays of more than 3 samples, and it starts
// clear of the slots ahead (the oldest samples) for delays shorter than the
// ring less a stretch and a window. The wow and flutter delays always
// qualify; any other stretch goes sample by sample.
forcedinline bool readWindowStaysInThePast (double delaySamples, int ringLength) noexcept
{
    return delaySamples > 3.0 && delaySamples <= (double) (ringLength - delayStretchLength - 4);
}
} // namespace marrowtone
