// The tape-bandwidth low-pass: JUCE's state-variable filter (low-pass output,
// resonance 1/sqrt 2, coefficients shared by the channels) with its equations
// and their order kept, but both channels run in one loop. Each channel's
// recursion is a long chain of dependent operations; side by side the
// processor works on both chains at once instead of waiting on one.
#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace marrowtone
{
class StateVariableLowPass
{
public:
    static constexpr int maxChannels = 2;

    StateVariableLowPass();

    void reset() noexcept;

    // JUCE's coefficient formulas, computed once per call.
    void setCutOffFrequency (double sampleRate, float frequency) noexcept;

    // Filters one or two channels in place.
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    // The filter over one block a sample at a time, for a loop that has other
    // work to overlap with the filter's waits: filter (i) filters sample i of
    // every channel in place, in order from 0; finish() hands the states back
    // to the filter. Until then they are the run's own copies, so the
    // compiler can keep them in registers.
    template <int numChannels>
    class Run
    {
    public:
        Run (StateVariableLowPass& owner, float* const* channelsToFilter) noexcept :
            filter (owner), g (owner.g), R2 (owner.R2), h (owner.h), s1 (owner.s1), s2 (owner.s2)
        {
            for (size_t channel = 0; channel < (size_t) numChannels; ++channel)
                channels[channel] = channelsToFilter[channel];
        }

        // JUCE's equations, term for term.
        forcedinline void operator() (int i) noexcept
        {
            for (size_t channel = 0; channel < (size_t) numChannels; ++channel)
            {
                auto& sample = channels[channel][i];
                const auto highPass = (sample - s1[channel] * R2 - s1[channel] * g - s2[channel]) * h;
                const auto bandPass = highPass * g + s1[channel];
                s1[channel] = highPass * g + bandPass;
                const auto lowPass = bandPass * g + s2[channel];
                s2[channel] = bandPass * g + lowPass;
                sample = lowPass;
            }
        }

        // Inline like the steps: a call taking the run's address would make the
        // compiler keep the states in memory through the whole loop.
        forcedinline void finish() noexcept
        {
            // As JUCE does after every block, against denormals.
            for (size_t channel = 0; channel < (size_t) numChannels; ++channel)
            {
                juce::dsp::util::snapToZero (s1[channel]);
                juce::dsp::util::snapToZero (s2[channel]);
            }
            filter.s1 = s1;
            filter.s2 = s2;
        }

    private:
        StateVariableLowPass& filter;
        std::array<float*, maxChannels> channels {};
        const float g, R2, h;
        std::array<float, maxChannels> s1, s2;
    };

private:
    float g = 0.0f, R2 = 0.0f, h = 0.0f;
    std::array<float, maxChannels> s1 {}, s2 {};
};
} // namespace marrowtone
