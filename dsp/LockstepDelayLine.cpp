// Fractional-delay read of channels in lockstep, by six-point Lagrange
// interpolation.
#include "LockstepDelayLine.h"

#include "DelayRing.h"
#include "FloatLanes.h"
#include "LagrangeInterpolation.h"
#include "VectorClones.h"

#include <algorithm>
#include <cmath>

namespace marrowtone
{
namespace
{
template <int lanes>
using Lanes = std::conditional_t<lanes == 1, double, DoublePair>;

template <int lanes>
forcedinline Lanes<lanes> loadFrame (const double* frame) noexcept
{
    if constexpr (lanes == 1)
        return frame[0];
    else
        return makePair (frame[0], frame[1]);
}

template <int lanes>
forcedinline void storeFrame (Lanes<lanes> values, float* const* channels, int n) noexcept
{
    if constexpr (lanes == 1)
    {
        channels[0][n] = (float) values;
    }
    else
    {
        channels[0][n] = (float) values[0];
        channels[1][n] = (float) values[1];
    }
}
} // namespace

LockstepDelayLine::LockstepDelayLine (float maximumDelayMs, double rate) :
    frames ((size_t) ((delayRingLength (maximumDelayMs, rate) + mirroredFrames) * maxChannels), 0.0),
    length (delayRingLength (maximumDelayMs, rate)),
    maxDelayMs ((double) maximumDelayMs),
    sampleRate (rate)
{
}

void LockstepDelayLine::reset() noexcept
{
    std::fill (frames.begin(), frames.end(), 0.0);
    writeIndex = 0;
}

forcedinline double LockstepDelayLine::delayInSamples (double delayMs) const noexcept
{
    return limitedDelayInSamples (delayMs, maxDelayMs, sampleRate);
}

template <int lanes>
forcedinline void LockstepDelayLine::processLanes (float* const* channels, const double* delaysMs, int numSamples) noexcept
{
    for (int start = 0; start < numSamples; start += delayStretchLength)
    {
        const auto count = juce::jmin (delayStretchLength, numSamples - start);
        const auto* delays = delaysMs + start;

        // Two loops without an early exit, so that each runs on whole vectors.
        double delaySamples[delayStretchLength];
        for (int i = 0; i < count; ++i)
            delaySamples[i] = delayInSamples (delays[i]);

        auto windowsInThePast = true;
        for (int i = 0; i < count; ++i)
            windowsInThePast &= readWindowStaysInThePast (delaySamples[i], length);

        if (windowsInThePast)
        {
            processStretch<lanes> (channels, start, delaySamples, count);
            continue;
        }

        for (int i = 0; i < count; ++i)
        {
            if (std::isnan (delaySamples[i]))
            {
                // The sample is still stored; only its read is silent.
                writeFrames<lanes> (channels, start + i, 1);
                for (int channel = 0; channel < lanes; ++channel)
                    channels[channel][start + i] = 0.0f;
            }
            else
            {
                processStretch<lanes> (channels, start + i, delaySamples + i, 1);
            }
        }
    }
}

template <int lanes>
forcedinline void LockstepDelayLine::writeFrames (float* const* channels, int start, int count) noexcept
{
    // In at most two runs, split where the ring wraps, so that each is a plain
    // copy rather than a wrap test per frame.
    for (int written = 0; written < count;)
    {
        const auto run = juce::jmin (count - written, length - writeIndex);
        auto* ring = frames.data();
        const auto* first = channels[0] + start + written;
        const auto* second = channels[lanes - 1] + start + written;
        for (int i = 0; i < run; ++i)
        {
            ring[(writeIndex + i) * maxChannels] = (double) first[i];
            ring[(writeIndex + i) * maxChannels + 1] = lanes == 1 ? 0.0 : (double) second[i];
        }

        const auto mirroredEnd = juce::jmin (writeIndex + run, mirroredFrames) * maxChannels;
        for (int sample = writeIndex * maxChannels; sample < mirroredEnd; ++sample)
            ring[length * maxChannels + sample] = ring[sample];

        writeIndex += run;
        if (writeIndex == length)
            writeIndex = 0;
        written += run;
    }
}

template <int lanes>
forcedinline void LockstepDelayLine::processStretch (float* const* channels, int start, const double* delaySamples, int count) noexcept
{
    const auto firstWrite = writeIndex;
    writeFrames<lanes> (channels, start, count);

    // Where each read falls, and its weights, once for all channels: in loops
    // of their own, so they run on whole vectors.
    double t[delayStretchLength];
    int firstFrame[delayStretchLength];
    for (int i = 0; i < count; ++i)
    {
        auto writtenUpTo = firstWrite + i + 1;
        if (writtenUpTo >= length)
            writtenUpTo -= length;

        auto position = (double) writtenUpTo - delaySamples[i];
        if (position < 0.0)
            position += length;

        const auto index = (int) position;
        t[i] = position - index + 2.0;

        // The window starts two nodes before index; wrapped once, it runs on
        // into the mirrored tail rather than round to the start of the ring.
        const auto firstNode = index < 2 ? index - 2 + length : index - 2;
        firstFrame[i] = firstNode * maxChannels;
    }

    ScaledLagrangeWeights weights[delayStretchLength];
    for (int i = 0; i < count; ++i)
        weights[i] = scaledLagrangeWeights (t[i]);

    const auto* ring = frames.data();
    for (int i = 0; i < count; ++i)
    {
        const auto* nodes = ring + firstFrame[i];
        const auto sum = scaledLagrangeSum (weights[i],
                                            loadFrame<lanes> (nodes), loadFrame<lanes> (nodes + maxChannels),
                                            loadFrame<lanes> (nodes + 2 * maxChannels), loadFrame<lanes> (nodes + 3 * maxChannels),
                                            loadFrame<lanes> (nodes + 4 * maxChannels), loadFrame<lanes> (nodes + 5 * maxChannels));
        storeFrame<lanes> (sum * lagrangeScale, channels, start + i);
    }
}

// After the kernels, so that both of its compilations take them in whole:
// a kernel called rather than inlined runs the baseline code.
MARROWTONE_WIDE_VECTOR_CLONES
void LockstepDelayLine::processSamples (float* const* channels, int numChannels, const double* delaysMs, int numSamples) noexcept
{
    if (numChannels >= maxChannels)
        processLanes<maxChannels> (channels, delaysMs, numSamples);
    else if (numChannels == 1)
        processLanes<1> (channels, delaysMs, numSamples);
}
} // namespace marrowtone
