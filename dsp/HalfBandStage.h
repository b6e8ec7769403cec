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

// The four chains, one all-pass section after another; the states are
// handed in and out so that a block's loop keeps them in registers.
template <size_t shared, size_t directOnly>
inline FloatLanes<4> runAllpassCascade (const AllpassLanes<shared, directOnly>& lanes,
                                        std::array<FloatLanes<4>, shared>& state,
                                        std::array<FloatLanes<4>, directOnly>& directState,
                                        FloatLanes<4> input) noexcept
{
    for (size_t n = 0; n < shared; ++n)
    {
        const auto output = lanes.alpha[n] * input + state[n];
        state[n] = input - lanes.alpha[n] * output;
        input = output;
    }
    for (size_t n = 0; n < directOnly; ++n)
    {
        // The delayed lanes run through too, but their result is dropped.
        const auto output = lanes.directAlpha[n] * input + directState[n];
        directState[n] = input - lanes.directAlpha[n] * output;
        input = joinHalves (output, input);
    }
    return input;
}

// upDirect/upDelayed and downDirect/downDelayed are the section counts of the
// design; the constructor checks them against what JUCE's design code gives.
template <int upDirect, int upDelayed, int downDirect, int downDelayed>
class HalfBandStage
{
    using UpLanes = AllpassLanes<(size_t) upDelayed, (size_t) (upDirect - upDelayed)>;
    using DownLanes = AllpassLanes<(size_t) downDelayed, (size_t) (downDirect - downDelayed)>;

public:
    explicit HalfBandStage (const HalfBandDesign& design);

    // JUCE's figure for the stage, in samples of its lower rate.
    float getLatencyInSamples() const noexcept { return latency; }

    void reset() noexcept;

    // One block through the stage's up-sampling filter, a frame at a time:
    // the pass holds the filter's state while it lives (in registers, when
    // its steps run in one loop) and hands it back when it ends. Each
    // all-pass waits on its own previous output, so a loop that steps two
    // stages runs both stages' waits at once (see HalfBandOversampler).
    class UpPass
    {
    public:
        explicit UpPass (HalfBandStage& s) noexcept : stage (s), state (s.up.state), directState (s.up.directState) {}
        ~UpPass()
        {
            stage.up.state = state;
            stage.up.directState = directState;
            stage.snapUpStatesToZero();
        }
        UpPass (const UpPass&) = delete;
        UpPass& operator= (const UpPass&) = delete;

        // One frame of two interleaved channels in, two frames out.
        void step (const float* input, float* output) noexcept
        {
            const auto left = input[0], right = input[1];
            // Lanes in the order of the two output frames: the direct branch
            // gives the even frame, the delayed branch the odd one.
            const auto lanes = runAllpassCascade (stage.up, state, directState, makeQuad (left, right, left, right));
            for (size_t lane = 0; lane < 4; ++lane)
                output[lane] = lanes[lane];
        }

    private:
        HalfBandStage& stage;
        decltype (UpLanes::state) state;
        decltype (UpLanes::directState) directState;
    };

    // The same for the down-sampling filter: two frames in, one out.
    class DownPass
    {
    public:
        explicit DownPass (HalfBandStage& s) noexcept :
            stage (s), state (s.down.state), directState (s.down.directState), delayed (s.delayedDown) {}
        ~DownPass()
        {
            stage.down.state = state;
            stage.down.directState = directState;
            stage.delayedDown = delayed;
            stage.snapDownStatesToZero();
        }
        DownPass (const DownPass&) = delete;
        DownPass& operator= (const DownPass&) = delete;

        void step (const float* input, float* output) noexcept
        {
            const auto lanes = runAllpassCascade (stage.down, state, directState, makeQuad (input[0], input[1], input[2], input[3]));
            for (size_t channel = 0; channel < 2; ++channel)
            {
                output[channel] = (delayed[channel] + lanes[channel]) * 0.5f;
                delayed[channel] = lanes[2 + channel];
            }
        }

    private:
        HalfBandStage& stage;
        decltype (DownLanes::state) state;
        decltype (DownLanes::directState) directState;
        std::array<float, 2> delayed;
    };

private:
    static_assert (upDirect - upDelayed == 0 || upDirect - upDelayed == 1, "JUCE splits the sections evenly");
    static_assert (downDirect - downDelayed == 0 || downDirect - downDelayed == 1, "JUCE splits the sections evenly");

    // Out of line, and handed nothing of a pass: a pass whose address
    // escaped into a call could no longer keep its state in registers, as
    // the compiler would have to assume the stores to the frames reach it.
    void snapUpStatesToZero() noexcept;
    void snapDownStatesToZero() noexcept;

    UpLanes up;
    DownLanes down;
    std::array<float, 2> delayedDown {};
    float latency = 0.0f;
};

// The two stages of the processor's 4x oversampler (JUCE's settings for two
// stages without maximum quality); the counts are those JUCE's design gives.
using FirstHalfBandStage = HalfBandStage<3, 2, 2, 2>;
using SecondHalfBandStage = HalfBandStage<2, 2, 2, 1>;
} // namespace marrowtone
