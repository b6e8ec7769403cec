// One loop over the samples with the channels inside it, so the two
// recursions overlap; the arithmetic per channel is JUCE's, term for term.
#include "StateVariableLowPass.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace marrowtone
{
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
        processChannels<2> (channels, numSamples);
    else if (numChannels == 1)
        processChannels<1> (channels, numSamples);
}

template <int numChannels>
void StateVariableLowPass::processChannels (float* const* channels, int numSamples) noexcept
{
    auto state1 = s1, state2 = s2;

    for (int i = 0; i < numSamples; ++i)
    {
        for (size_t channel = 0; channel < (size_t) numChannels; ++channel)
        {
            auto& sample = channels[channel][i];
            const auto highPass = (sample - state1[channel] * R2 - state1[channel] * g - state2[channel]) * h;
            const auto bandPass = highPass * g + state1[channel];
            state1[channel] = highPass * g + bandPass;
            const auto lowPass = bandPass * g + state2[channel];
            state2[channel] = bandPass * g + lowPass;
            sample = lowPass;
        }
    }

    // As JUCE does after every block, against denormals.
    for (size_t channel = 0; channel < (size_t) numChannels; ++channel)
    {
        juce::dsp::util::snapToZero (state1[channel]);
        juce::dsp::util::snapToZero (state2[channel]);
    }
    s1 = state1;
    s2 = state2;
}
} // namespace marrowtone
