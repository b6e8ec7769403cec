// The stage's coefficients and latency come from JUCE's own design code at the
// settings JUCE's oversampler uses, so the kernel is that filter, not a copy
// of its numbers; the arithmetic of every section is JUCE's, in JUCE's order.
#include "HalfBandStage.h"

#include <juce_dsp/juce_dsp.h>

namespace marrowtone
{
namespace
{
using Structure = juce::dsp::FilterDesign<float>::IIRPolyphaseAllpassStructure;

// The single filter both branches add up to, built as JUCE's oversampler
// builds it to measure its latency.
juce::dsp::IIR::Coefficients<float> equivalentFilter (const Structure& structure)
{
    using Polynomial = juce::dsp::Polynomial<float>;
    constexpr auto one = 1.0f;

    const auto cascade = [] (const auto& path, Polynomial& numerator, Polynomial& denominator)
    {
        for (auto* section : path)
        {
            const auto* c = section->getRawCoefficients();
            if (section->getFilterOrder() == 1)
            {
                numerator = numerator.getProductWith (Polynomial ({ c[0], c[1] }));
                denominator = denominator.getProductWith (Polynomial ({ one, c[2] }));
            }
            else
            {
                numerator = numerator.getProductWith (Polynomial ({ c[0], c[1], c[2] }));
                denominator = denominator.getProductWith (Polynomial ({ one, c[3], c[4] }));
            }
        }
    };

    Polynomial numerator1 ({ one }), denominator1 ({ one }), numerator2 ({ one }), denominator2 ({ one });
    cascade (structure.directPath, numerator1, denominator1);
    cascade (structure.delayedPath, numerator2, denominator2);

    auto numerator = numerator1.getProductWith (denominator2).getSumWith (numerator2.getProductWith (denominator1));
    auto denominator = denominator1.getProductWith (denominator2);

    juce::dsp::IIR::Coefficients<float> result;
    result.coefficients.clear();
    const auto inversion = one / denominator[0];
    for (int i = 0; i <= numerator.getOrder(); ++i)
        result.coefficients.add (numerator[i] * inversion);
    for (int i = 1; i <= denominator.getOrder(); ++i)
        result.coefficients.add (denominator[i] * inversion);
    return result;
}

float groupDelayAtDc (const Structure& structure)
{
    return static_cast<float> (-(equivalentFilter (structure).getPhaseForFrequency (0.0001, 1.0))
                               / (0.0001 * juce::MathConstants<double>::twoPi));
}

// Lays out a branch pair the way JUCE flattens and splits it: the direct
// branch's sections, then the delayed branch's less its leading unit delay;
// the first half rounded up is the direct branch.
template <size_t shared, size_t directOnly>
void loadCoefficients (const Structure& structure, AllpassLanes<shared, directOnly>& lanes)
{
    juce::Array<float> flat;
    for (auto* section : structure.directPath)
        flat.add (section->coefficients[0]);
    for (int i = 1; i < structure.delayedPath.size(); ++i)
        flat.add (structure.delayedPath.getObjectPointer (i)->coefficients[0]);

    constexpr auto direct = (int) (shared + directOnly);
    jassert (flat.size() == direct + (int) shared);

    for (size_t n = 0; n < shared; ++n)
    {
        const auto directAlpha = flat[(int) n], delayedAlpha = flat[direct + (int) n];
        lanes.alpha[n] = makeQuad (directAlpha, directAlpha, delayedAlpha, delayedAlpha);
    }
    for (size_t n = 0; n < directOnly; ++n)
        lanes.directAlpha[n] = makeQuad (flat[(int) (shared + n)], flat[(int) (shared + n)], 0.0f, 0.0f);
}

// The four chains, one all-pass section after another. The states are
// handed in and out so they stay in registers for a whole block.
template <size_t shared, size_t directOnly>
inline FloatLanes<4> runCascade (const AllpassLanes<shared, directOnly>& lanes,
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

FloatLanes<4> snappedToZero (const FloatLanes<4>& lanes) noexcept
{
    std::array<float, 4> values { lanes[0], lanes[1], lanes[2], lanes[3] };
    for (auto& value : values)
        juce::dsp::util::snapToZero (value);
    return makeQuad (values[0], values[1], values[2], values[3]);
}

// JUCE clears tiny all-pass states after every block to keep denormals away;
// doing the same keeps the two in step bit for bit.
template <size_t shared, size_t directOnly>
void snapStatesToZero (AllpassLanes<shared, directOnly>& lanes) noexcept
{
    for (auto& section : lanes.state)
        section = snappedToZero (section);
    for (auto& section : lanes.directState)
        section = snappedToZero (section);
}
} // namespace

template <int upDirect, int upDelayed, int downDirect, int downDelayed>
HalfBandStage<upDirect, upDelayed, downDirect, downDelayed>::HalfBandStage (const HalfBandDesign& design)
{
    using Design = juce::dsp::FilterDesign<float>;
    const auto upStructure = Design::designIIRLowpassHalfBandPolyphaseAllpassMethod (design.transitionWidthUp, design.stopbandDbUp);
    const auto downStructure = Design::designIIRLowpassHalfBandPolyphaseAllpassMethod (design.transitionWidthDown, design.stopbandDbDown);

    loadCoefficients (upStructure, up);
    loadCoefficients (downStructure, down);

    latency = groupDelayAtDc (upStructure);
    latency += groupDelayAtDc (downStructure);
}

template <int upDirect, int upDelayed, int downDirect, int downDelayed>
void HalfBandStage<upDirect, upDelayed, downDirect, downDelayed>::reset() noexcept
{
    up.state = {};
    up.directState = {};
    down.state = {};
    down.directState = {};
    delayedDown = {};
}

template <int upDirect, int upDelayed, int downDirect, int downDelayed>
void HalfBandStage<upDirect, upDelayed, downDirect, downDelayed>::processUp (const float* input, float* output, int numFrames) noexcept
{
    auto state = up.state;
    auto directState = up.directState;

    for (int i = 0; i < numFrames; ++i)
    {
        const auto left = input[2 * i], right = input[2 * i + 1];
        // Lanes in the order of the two output frames: the direct branch
        // gives the even frame, the delayed branch the odd one.
        const auto lanes = runCascade (up, state, directState, makeQuad (left, right, left, right));
        for (size_t lane = 0; lane < 4; ++lane)
            output[4 * i + (int) lane] = lanes[lane];
    }

    up.state = state;
    up.directState = directState;
    snapStatesToZero (up);
}

template <int upDirect, int upDelayed, int downDirect, int downDelayed>
void HalfBandStage<upDirect, upDelayed, downDirect, downDelayed>::processDown (const float* input, float* output, int numFrames) noexcept
{
    auto state = down.state;
    auto directState = down.directState;
    auto delayed = delayedDown;

    for (int i = 0; i < numFrames; ++i)
    {
        const auto* frames = input + 4 * i;
        const auto lanes = runCascade (down, state, directState, makeQuad (frames[0], frames[1], frames[2], frames[3]));
        for (size_t channel = 0; channel < 2; ++channel)
        {
            output[2 * i + (int) channel] = (delayed[channel] + lanes[channel]) * 0.5f;
            delayed[channel] = lanes[2 + channel];
        }
    }

    down.state = state;
    down.directState = directState;
    delayedDown = delayed;
    snapStatesToZero (down);
}

template class HalfBandStage<3, 2, 2, 2>;
template class HalfBandStage<2, 2, 2, 1>;
} // namespace marrowtone
