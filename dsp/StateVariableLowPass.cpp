// One loop over the samples with the channels inside it, so the two
// recursions overlap.
#include "StateVariableLowPass.h"

#include <cmath>

namespace marrowtone
{
namespace
{
template <int numChannels>
void filterInOneLoop (StateVariableLowPass& filter, float* const* channels, int numSamples) noexcept
{
    StateVariableLowPass::Run<numChannels> run (filter, channels);
    for (int i = 0; i < numSamples; ++i)
        run (i);
    run.finish();
}
} // namespace

StateVariableLowPass::StateVariableLowPass()
{
    // JUCE's default until a cutoff is set.
    setCutOffFrequency (44100.0, 200.0f);
}

void StateVariableLowPass::reset() noexcept
{
    s1 = {};
    s2 = {};
}

void StateVariableLowPass::setCutOffFrequency (double sampleRate, float frequency) noexcept
{
    const auto resonance = (float) (1.0 / juce::MathConstants<double>::sqrt2);
    g = (float) std::tan (juce::MathConstants<double>::pi * frequency / sampleRate);
    R2 = (float) (1.0 / resonance);
    h = (float) (1.0 / (1.0 + R2 * g + g * g));
}

void StateVariableLowPass::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (numChannels >= 2)
        filterInOneLoop<2> (*this, channels, numSamples);
    else if (numChannels == 1)
        filterInOneLoop<1> (*this, channels, numSamples);
}
} // namespace marrowtone
