// The hiss's white noise must be juce::Random's own sequence, bit for bit and
// wherever a block ends, or a seeded render would hiss differently from the
// renders made before.
#include "UniformNoise.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace
{
// The seed whose next draw takes juce::Random's generator to `after`: the step
// seed -> 0x5deece66d seed + 11 (mod 2^48) run backwards, through the
// multiplier's inverse (an odd number has one modulo a power of two).
juce::int64 seedBefore (juce::uint64 after)
{
    constexpr juce::uint64 multiplier = 0x5deece66d;
    auto inverse = multiplier;
    for (int i = 0; i < 6; ++i)
        inverse *= 2 - multiplier * inverse;
    return (juce::int64) (((after - 11) * inverse) & 0xffffffffffff);
}

bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}
} // namespace

TEST (UniformNoise, DrawsJucesRandomSequenceWhereverTheBlocksEnd)
{
    const juce::int64 seeds[] { 0, 1, -1, 2024, std::numeric_limits<juce::int64>::min(), 0x7a3c91e5d2b4f086 };
    const int blockSizes[] { 1, 3, 4, 5, 17, 512 };
    constexpr int length = 2000;

    for (const auto seed : seeds)
    {
        for (const auto blockSize : blockSizes)
        {
            juce::Random ours (seed), theirs (seed);
            std::vector<float> samples ((size_t) length);
            for (int start = 0; start < length; start += blockSize)
                marrowtone::drawUniformNoise (ours, samples.data() + start, std::min (blockSize, length - start));

            int differing = 0;
            for (int i = 0; i < length; ++i)
                if (! sameBits (samples[(size_t) i], theirs.nextFloat() - 0.5f) && differing++ == 0)
                    ADD_FAILURE() << "seed " << seed << ", blocks of " << blockSize << ": sample " << i << " differs";
            EXPECT_EQ (differing, 0) << "seed " << seed << ", blocks of " << blockSize;
            EXPECT_EQ (ours.getSeed(), theirs.getSeed()) << "seed " << seed << ", blocks of " << blockSize;
        }
    }
}

TEST (UniformNoise, KeepsTheExtremesOfTheRange)
{
    struct Case
    {
        juce::uint64 generatorAfterTheDraw;
        float expected;
    };
    // The top 32 of the generator's 48 bits make the draw: all ones round up
    // to 1, which JUCE moves one step of 2^-23 below it; all zeros give 0.
    const Case cases[] {
        { 0xffffffffffff, 0.49999988f },
        { 0xffffff80ffff, 0.49999988f },
        { 0x00000000ffff, -0.5f },
        { 0x800000000000, 0.0f },
    };
    for (const auto& c : cases)
    {
        for (const auto blockSize : { 1, 4, 5 })
        {
            juce::Random ours (seedBefore (c.generatorAfterTheDraw)), theirs (seedBefore (c.generatorAfterTheDraw));
            std::vector<float> samples ((size_t) blockSize);
            marrowtone::drawUniformNoise (ours, samples.data(), blockSize);
            EXPECT_EQ (samples[0], c.expected) << std::hex << c.generatorAfterTheDraw;
            EXPECT_TRUE (sameBits (samples[0], theirs.nextFloat() - 0.5f)) << std::hex << c.generatorAfterTheDraw;
        }
    }
}

TEST (UniformNoise, EmptyOrNegativeLengthsWriteNothingAndDrawNothing)
{
    for (const auto length : { 0, -1, -512 })
    {
        juce::Random random (2024);
        float sample = 7.0f;
        marrowtone::drawUniformNoise (random, &sample, length);
        EXPECT_EQ (sample, 7.0f);
        EXPECT_EQ (random.getSeed(), 2024);
    }
}
