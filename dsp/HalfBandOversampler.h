// The saturation's 4x oversampler: JUCE's half-band polyphase IIR oversampler
// (two 2x stages, no maximum quality), computed with the channels and branches
// of each stage side by side (see HalfBandStage). Same output as JUCE's, same
// latency; the up-sampled signal is handed out as interleaved stereo frames.
#pragma once

#include "HalfBandStage.h"

#include <vector>

namespace marrowtone
{
class HalfBandOversampler
{
public:
    static constexpr int factor = 4;

    // Allocates for blocks of up to maxBlockSize host samples; the filter
    // states start at zero.
    explicit HalfBandOversampler (int maxBlockSize);

    // The delay JUCE's oversampler reports for the same design, in host
    // samples (not rounded; JUCE does not compensate it).
    float getLatencyInSamples() const noexcept;

    void reset() noexcept;

    // Up-samples one or two channels of numSamples. Returns factor *
    // numSamples frames of two interleaved channels (in mono the second is
    // silent), to be changed in place before processSamplesDown.
    float* processSamplesUp (const float* const* channels, int numChannels, int numSamples) noexcept;

    // Down-samples those frames back into the channels.
    void processSamplesDown (float* const* channels, int numChannels, int numSamples) noexcept;

private:
    FirstHalfBandStage first;
    SecondHalfBandStage second;
    std::vector<float> hostFrames, quadRateFrames;
};
} // namespace marrowtone
