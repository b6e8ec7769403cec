// Fractional-delay read of channels in lockstep, by six-point Lagrange
// interpolation.
#include "LockstepDelayLine.h"

#include "FloatLanes.h"
#include "LagrangeInterpolation.h"
#include "VectorClones.h"

#include <cmath>

namespace marrowtone
{
namespace
{
// The interpolation window is six samples wide, so the ring must hold at least
// that many for the window to wrap only once.
constexpr int shortestLength = 6;

// The lines work in stretches of this many samples; see processLanes.
constexpr int stretchLength = 16;

int ringLength (float maxDelayMs, double sampleRate)
{
    return juce::jmax (shortestLength, (int) ((double) maxDelayMs * sampleRate / 1000.0 + 1.0));
}

template <int lanes>
using Lanes = std::conditional_t<lanes == 1, double, DoublePair>;

template <int lanes>
forcedinline Lanes<lanes> loadFrame (const float* frame) noexcept
{
    if constexpr (lanes == 1)
        return (double) frame[0];
    else
        return makePair ((double) frame[0], (double) frame[1]);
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
    frames ((size_t) (ringLength (maximumDelayMs, rate) * maxChannels), 0.0f),
    length (ringLength (maximumDelayMs, rate)),
    maxDelayMs ((double) maximumDelayMs),
    sampleRate (rate)
{
}

forcedinline double LockstepDelayLine::delayInSamples (double delayMs) const noexcept
{
    // A line cannot read ahead of what it was given, and a not-a-number delay
    // must survive the limits so that it can be answered with silence.
    const auto limitedMs = delayMs > maxDelayMs ? maxDelayMs : (delayMs < 0.0 ? 0.0 : delayMs);
    return limitedMs * sampleRate / 1000.0;
}

MARROWTONE_WIDE_VECTOR_CLONES
void LockstepDelayLine::processSamples (float* const* channels, int numChannels, const double* delaysMs, int numSamples) noexcept
{
    if (numChannels >= maxChannels)
        processLanes<maxChannels> (channels, delaysMs, numSamples);
    else if (numChannels == 1)
        processLanes<1> (channels, delaysMs, numSamples);
}

template <int lanes>
forcedinline void LockstepDelayLine::processLanes (float* const* channels, const double* delaysMs, int numSamples) noexcept
{
    for (int start = 0; start < numSamples; start += stretchLength)
    {
        const auto count = juce::jmin (stretchLength, numSamples - start);
        const auto* delays = delaysMs + start;

        // Writing a whole stretch before reading it changes nothing as long as
        // no read window reaches the ring slots that later samples of the
        // stretch overwrite. A window ends three samples short of its delay,
        // so it stays behind the newest sample for delays of more than 3
        // samples, and it starts clear of the slots ahead (the oldest
        // samples) for delays shorter than the ring less a stretch and a
        // window. The wow and flutter delays always qualify; any other
        // stretch goes sample by sample.
        double delaySamples[stretchLength];
        auto windowsInThePast = true;
        for (int i = 0; i < count; ++i)
        {
            delaySamples[i] = delayInSamples (delays[i]);
            windowsInThePast = windowsInThePast && delaySamples[i] > 3.0
                && delaySamples[i] <= (double) (length - stretchLength - 4);
        }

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
                writeFrame<lanes> (channels, start + i);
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
forcedinline void LockstepDelayLine::writeFrame (float* const* channels, int n) noexcept
{
    auto* frame = frames.data() + (size_t) (writeIndex * maxChannels);
    frame[0] = channels[0][n];
    frame[1] = lanes == 1 ? 0.0f : channels[lanes - 1][n];
    if (++writeIndex == length)
        writeIndex = 0;
}

template <int lanes>
forcedinline void LockstepDelayLine::processStretch (float* const* channels, int start, const double* delaySamples, int count) noexcept
{
    const auto firstWrite = writeIndex;
    for (int i = 0; i < count; ++i)
        writeFrame<lanes> (channels, start + i);

    // Where each read falls, and its weights, once for all channels: in loops
    // of their own, so they run on whole vectors.
    double t[stretchLength];
    int firstNode[stretchLength];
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
        firstNode[i] = index - 2;
    }

    ScaledLagrangeWeights weights[stretchLength];
    for (int i = 0; i < count; ++i)
        weights[i] = scaledLagrangeWeights (t[i]);

    const auto* ring = frames.data();
    for (int i = 0; i < count; ++i)
    {
        // Nodes y0 ... y5 sit at firstNode ... firstNode + 5, wrapped into the ring.
        int nodes[6];
        for (int node = 0; node < 6; ++node)
        {
            auto nodeIndex = firstNode[i] + node;
            nodeIndex = nodeIndex < 0 ? nodeIndex + length : (nodeIndex >= length ? nodeIndex - length : nodeIndex);
            nodes[node] = nodeIndex * maxChannels;
        }

        const auto sum = scaledLagrangeSum (weights[i],
                                            loadFrame<lanes> (ring + nodes[0]), loadFrame<lanes> (ring + nodes[1]),
                                            loadFrame<lanes> (ring + nodes[2]), loadFrame<lanes> (ring + nodes[3]),
                                            loadFrame<lanes> (ring + nodes[4]), loadFrame<lanes> (ring + nodes[5]));
        storeFrame<lanes> (sum * lagrangeScale, channels, start + i);
    }
}
} // namespace marrowtone
