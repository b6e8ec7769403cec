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
void HalfBandStage<upDirect, upDelayed, downDirect, downDelayed>::snapUpStatesToZero() noexcept
{
    snapStatesToZero (up);
}

template <int upDirect, int upDelayed, int downDirect, int downDelayed>
void HalfBandStage<upDirect, upDelayed, downDirect, downDelayed>::snapDownStatesToZero() noexcept
{
    snapStatesToZero (down);
}

template class HalfBandStage<3, 2, 2, 2>;
template class HalfBandStage<2, 2, 2, 1>;
} // namespace marrowtone
