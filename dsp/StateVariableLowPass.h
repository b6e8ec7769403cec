// The tape-bandwidth low-pass: JUCE's state-variable filter (low-pass output,
// resonance 1/sqrt 2, coefficients shared by the channels) with its equations
// and their order kept, but both channels run in one loop. Each channel's
// recursion is a long chain of dependent operations; side by side the
// processor works on both chains at once instead of waiting on one.
#pragma once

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

private:
    template <int numChannels>
    void processChannels (float* const* channels, int numSamples) noexcept;

    float g = 0.0f, R2 = 0.0f, h = 0.0f;
    std::array<float, maxChannels> s1 {}, s2 {};
};
} // namespace marrowtone
