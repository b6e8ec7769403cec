// juce::Random is a 48-bit linear congruential generator, and each of its
// draws waits on the one before: a multiply, an add and a mask, behind a
// function call per sample. Four steps at once the same generator is another
// one of the same kind (seed -> a^4 seed + c (a^3 + a^2 + a + 1)), so four
// interleaved copies of it, started one step apart, give the same sequence
// with four times as much of the work under way at once.
#include "UniformNoise.h"

#include <array>
#include <limits>

namespace marrowtone
{
namespace
{
// juce::Random's constants (juce_Random.cpp).
constexpr juce::uint64 multiplier = 0x5deece66dull, increment = 11, mask = 0xffffffffffffull;

struct Step
{
    juce::uint64 multiplier, increment;

    // Arithmetic modulo 2^64 keeps every bit below 48 exact.
    juce::uint64 operator() (juce::uint64 seed) const noexcept { return (seed * multiplier + increment) & mask; }
};

constexpr Step steps (int count)
{
    Step step { 1, 0 };
    for (int i = 0; i < count; ++i)
        step = { step.multiplier * multiplier, step.increment * multiplier + increment };
    return step;
}

constexpr Step oneStep = steps (1), fourSteps = steps (4);

// nextFloat(): the seed's top 32 bits over 2^32, which is a power of two, so
// multiplying by its inverse gives the very same float; rounding can reach 1,
// which JUCE moves just below.
float noiseSample (juce::uint64 seed) noexcept
{
    const auto value = (float) (juce::uint32) (seed >> 16) * (1.0f / 4294967296.0f);
    return (value == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : value) - 0.5f;
}
} // namespace

void drawUniformNoise (juce::Random& random, float* samples, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    // The seeds of the next four draws, then of every fourth one after them.
    auto last = (juce::uint64) random.getSeed();
    std::array<juce::uint64, 4> seeds {};
    for (auto& seed : seeds)
        seed = last = oneStep (last);

    int i = 0;
    for (; i + 4 <= numSamples; i += 4)
    {
        last = seeds[3];
        for (size_t k = 0; k < 4; ++k)
        {
            samples[i + (int) k] = noiseSample (seeds[k]);
            seeds[k] = fourSteps (seeds[k]);
        }
    }
    for (size_t k = 0; i < numSamples; ++i, ++k)
    {
        samples[i] = noiseSample (seeds[k]);
        last = seeds[k];
    }

    random.setSeed ((juce::int64) last);
}
} // namespace marrowtone
