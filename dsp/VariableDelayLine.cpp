// Fractional-delay read by six-point Lagrange interpolation.
#include "VariableDelayLine.h"

#include "DelayRing.h"
#include "LagrangeInterpolation.h"
#include "VectorClones.h"

#include <cmath>

namespace marrowtone
{
namespace
{
// t0 is the read point's distance from y0 in samples. Callers pass 2 plus the fraction of the
// position, so the point lies between y2 and y3, with three nodes on either side. Rounding to
// float here makes processValue's double carry exactly the value that processSamples stores.
forcedinline double lagrange (double t0, double y0, double y1, double y2, double y3, double y4, double y5) noexcept
{
    const auto scaledSum = scaledLagrangeSum (scaledLagrangeWeights (t0), y0, y1, y2, y3, y4, y5);
    return (double) (float) (scaledSum * lagrangeScale);
}
} // namespace

VariableDelayLine::VariableDelayLine (float maximumDelayMs, int channels, double rate) :
    DelayLine (channels, delayRingLength (maximumDelayMs, rate)),
    maxDelayMs ((double) maximumDelayMs),
    sampleRate (rate)
{
}

forcedinline double VariableDelayLine::delayInSamples (double delayMs) const noexcept
{
    return limitedDelayInSamples (delayMs, maxDelayMs, sampleRate);
}

double VariableDelayLine::processValue (float sample, int channel, double delayMs) noexcept
{
    write (sample, channel);

    const auto delaySamples = delayInSamples (delayMs);
    // The sample is already in the ring by now, so a NaN delay silences one output without leaving
    // a gap in the history.
    if (std::isnan (delaySamples))
        return 0.0;

    // Measured from the position after the one just written, so a delay of one
    // sample period returns the newest sample.
    auto position = (double) writeIndex[(size_t) channel] - delaySamples;
    // With a length of 100, a write index of 3 and a delay of 5.5, the position is -2.5 and
    // becomes 97.5: index 97, nodes 95 to 100, the last of which wraps to 0.
    if (position < 0.0)
        position += length;

    const auto index = (int) position;
    const auto* samples = buffer.getReadPointer (channel);

    // Nodes y0 ... y5 sit at index - 2 ... index + 3, wrapped into the ring.
    double y[6];
    for (int node = 0; node < 6; ++node)
    {
        auto nodeIndex = index - 2 + node;
        if (nodeIndex < 0)
            nodeIndex += length;
        else if (nodeIndex >= length)
            nodeIndex -= length;
        y[node] = (double) samples[nodeIndex];
    }

    return lagrange (position - index + 2.0, y[0], y[1], y[2], y[3], y[4], y[5]);
}

MARROWTONE_WIDE_VECTOR_CLONES
void VariableDelayLine::processSamples (float* samples, const double* delaysMs, int numSamples, int channel) noexcept
{
    for (int start = 0; start < numSamples; start += delayStretchLength)
    {
        const auto count = juce::jmin (delayStretchLength, numSamples - start);
        auto* stretch = samples + start;
        const auto* delays = delaysMs + start;

        double delaySamples[delayStretchLength];
        // The fast path writes the whole stretch before it reads anything. One window that could
        // touch samples newer than its own turn therefore sends the whole stretch through
        // processValue, which does its own writing; hence the test comes before any write.
        auto windowsInThePast = true;
        for (int i = 0; i < count; ++i)
        {
            delaySamples[i] = delayInSamples (delays[i]);
            windowsInThePast = windowsInThePast && readWindowStaysInThePast (delaySamples[i], length);
        }

        if (!windowsInThePast)
        {
            for (int i = 0; i < count; ++i)
                stretch[i] = (float) processValue (stretch[i], channel, delays[i]);
            continue;
        }

        // Kept before the writes move it on: firstWrite + i + 1, wrapped, is the write index
        // processValue would have seen after storing sample i.
        const auto firstWrite = writeIndex[(size_t) channel];
        for (int i = 0; i < count; ++i)
            write (stretch[i], channel);

        // Gathered first, so the arithmetic below runs on whole vectors.
        const auto* ring = buffer.getReadPointer (channel);
        double t[delayStretchLength], y[6][delayStretchLength];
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
            // Decided once per sample, since windows leave the ring only near its ends: with a
            // length of 100, indices 2 to 96 need no wrapping.
            const auto windowWraps = index < 2 || index + 3 >= length;
            for (int node = 0; node < 6; ++node)
            {
                auto nodeIndex = index - 2 + node;
                if (windowWraps)
                    nodeIndex = nodeIndex < 0 ? nodeIndex + length : (nodeIndex >= length ? nodeIndex - length : nodeIndex);
                y[node][i] = (double) ring[nodeIndex];
            }
        }

        for (int i = 0; i < count; ++i)
            stretch[i] = (float) lagrange (t[i], y[0][i], y[1][i], y[2][i], y[3][i], y[4][i], y[5][i]);
    }
}
} // namespace marrowtone
