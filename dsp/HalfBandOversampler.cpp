// Two stages up, two down, each one a HalfBandStage; between them the signal
// stays in interleaved stereo frames, which is what the stages' lanes read.
// Every all-pass section waits on its own previous output, so one stage alone
// leaves the processor idle most of the time; both stages step in one loop,
// a host sample at a time, and their waits overlap. The arithmetic is the
// same as one stage after the other, bit for bit.
#include "HalfBandOversampler.h"

#include <juce_core/juce_core.h>

#include <array>

namespace marrowtone
{
namespace
{
constexpr int channelsPerFrame = 2;

// What JUCE's oversampler gives its two stages when maximum quality is off:
// the first stage (the steepest, at the host rate) half the transition
// width, each later one 8 dB less stopband attenuation.
constexpr HalfBandDesign firstDesign { 0.12f * 0.5f, -70.0f, 0.15f * 0.5f, -60.0f };
constexpr HalfBandDesign secondDesign { 0.12f, -70.0f + 8.0f, 0.15f, -60.0f + 8.0f };
} // namespace

HalfBandOversampler::HalfBandOversampler (int maxBlockSize) :
    first (firstDesign),
    second (secondDesign),
    hostFrames ((size_t) (maxBlockSize * channelsPerFrame)),
    quadRateFrames ((size_t) (maxBlockSize * factor * channelsPerFrame))
{
}

float HalfBandOversampler::getLatencyInSamples() const noexcept
{
    // JUCE's sum: each stage's delay at its own rate, scaled to the host rate.
    auto latency = 0.0f;
    latency += first.getLatencyInSamples() / 2.0f;
    latency += second.getLatencyInSamples() / 4.0f;
    return latency;
}

void HalfBandOversampler::reset() noexcept
{
    first.reset();
    second.reset();
}

float* HalfBandOversampler::processSamplesUp (const float* const* channels, int numChannels, int numSamples) noexcept
{
    jassert (numChannels >= 1 && numChannels <= channelsPerFrame);
    jassert ((size_t) (numSamples * channelsPerFrame) <= hostFrames.size());

    auto* frames = hostFrames.data();
    for (int i = 0; i < numSamples; ++i)
    {
        frames[channelsPerFrame * i] = channels[0][i];
        frames[channelsPerFrame * i + 1] = numChannels > 1 ? channels[1][i] : 0.0f;
    }

    auto* quadRate = quadRateFrames.data();
    {
        FirstHalfBandStage::UpPass firstUp (first);
        SecondHalfBandStage::UpPass secondUp (second);
        for (int i = 0; i < numSamples; ++i)
        {
            std::array<float, 2 * channelsPerFrame> doubleRate;
            firstUp.step (frames + channelsPerFrame * i, doubleRate.data());
            secondUp.step (doubleRate.data(), quadRate + 4 * channelsPerFrame * i);
            secondUp.step (doubleRate.data() + channelsPerFrame, quadRate + 4 * channelsPerFrame * i + 2 * channelsPerFrame);
        }
    }
    return quadRate;
}

void HalfBandOversampler::processSamplesDown (float* const* channels, int numChannels, int numSamples) noexcept
{
    jassert (numChannels >= 1 && numChannels <= channelsPerFrame);

    auto* frames = hostFrames.data();
    const auto* quadRate = quadRateFrames.data();
    {
        SecondHalfBandStage::DownPass secondDown (second);
        FirstHalfBandStage::DownPass firstDown (first);
        for (int i = 0; i < numSamples; ++i)
        {
            std::array<float, 2 * channelsPerFrame> doubleRate;
            secondDown.step (quadRate + 4 * channelsPerFrame * i, doubleRate.data());
            secondDown.step (quadRate + 4 * channelsPerFrame * i + 2 * channelsPerFrame, doubleRate.data() + channelsPerFrame);
            firstDown.step (doubleRate.data(), frames + channelsPerFrame * i);
        }
    }

    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            channels[channel][i] = frames[channelsPerFrame * i + channel];
}
} // namespace marrowtone
