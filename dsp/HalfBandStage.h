// One 2x stage of the saturation's oversampler: JUCE's half-band polyphase IIR
// design (two cascades of first-order all-passes, a direct and a delayed
// branch), computed exactly as JUCE computes it, but with the two channels and
// the two branches as four lanes side by side. JUCE runs them one channel and
// one branch at a time, and each all-pass waits on the one before it; here the
// four chains share every instruction.
#pragma once

#include "FloatLanes.h"

#include <array>
#include <cstddef>

namespace marrowtone
{
// The settings JUCE's oversampler hands one of its stages.
struct HalfBandDesign
{
    float transitionWidthUp, stopbandDbUp, transitionWidthDown, stopbandDbDown;
};

// A cascade of all-pass sections over the four lanes (channel 0 direct,
// channel 1 direct, channel 0 delayed, channel 1 delayed). When a design has
// one section more in its direct branch, that section's result is kept on the
// two direct lanes only.
template <size_t shared, size_t directOnly>
struct AllpassLanes
{
    std::array<FloatLanes<4>, shared> alpha {}, state {};
    std::array<FloatLanes<4>, directOnly> directAlpha {}, directState {};
};

// upDirect/upDelayed and downDirect/downDelayed are the section counts of the
// design; the constructor checks them against what JUCE's design code gives.
template <int upDirect, int upDelayed, int downDirect, int downDelayed>
class HalfBandStage
{
public:
    explicit HalfBandStage (const HalfBandDesign& design);

    // JUCE's figure for the stage, in samples of its lower rate.
    float getLatencyInSamples() const noexcept { return latency; }

    void reset() noexcept;

    // Frames of two interleaved channels: numFrames in, 2 * numFrames out.
    void processUp (const float* input, float* output, int numFrames) noexcept;
    // 2 * numFrames frames in, numFrames out.
    void processDown (const float* input, float* output, int numFrames) noexcept;

private:
    static_assert (upDirect - upDelayed == 0 || upDirect - upDelayed == 1, "JUCE splits the sections evenly");
    static_assert (downDirect - downDelayed == 0 || downDirect - downDelayed == 1, "JUCE splits the sections evenly");

    AllpassLanes<(size_t) upDelayed, (size_t) (upDirect - upDelayed)> up;
    AllpassLanes<(size_t) downDelayed, (size_t) (downDirect - downDelayed)> down;
    std::array<float, 2> delayedDown {};
    float latency = 0.0f;
};

// The two stages of the processor's 4x oversampler (JUCE's settings for two
// stages without maximum quality); the counts are those JUCE's design gives.
using FirstHalfBandStage = HalfBandStage<3, 2, 2, 2>;
using SecondHalfBandStage = HalfBandStage<2, 2, 2, 1>;
} // namespace marrowtone
