// Proves a seeded render repeats its hiss bit for bit while other seeds and
// the two channels stay uncorrelated, and that a processor nobody seeds (every
// plug-in instance in a host) still draws new hiss per instance and per
// preparation.
#include "ProcessorHarness.h"
#include "ProcessorSetup.h"

#include "ParameterTable.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace marrowtone::render;

namespace
{
// Renders two seconds of silence through a TapeAudioProcessor and compares the hiss that comes
// out, either bit for bit or by normalised correlation. Seeded processors are set up through
// setUpProcessor, while the last test prepares its own by hand so that no seed is passed.
// Rendering carries on from whatever state the processor is in, so a processor has to be prepared
// again before a render that should start afresh.
constexpr double renderRate = 48000.0;
constexpr int renderBlock = 512;
constexpr int renderLength = 96000;

// Silence in, so the output is the hiss alone (it is added after every stage).
juce::AudioBuffer<float> hissOf (TapeAudioProcessor& processor)
{
    juce::AudioBuffer<float> output (2, renderLength);
    output.clear();

    for (int start = 0; start < renderLength; start += renderBlock)
    {
        // The block borrows a slice of output's memory, so what the processor writes lands in
        // output without a copy. 96000 is not a multiple of 512: after 187 whole blocks, jmin cuts
        // the last one to 256 samples and keeps it inside the buffer.
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, juce::jmin (renderBlock, renderLength - start));
        process (processor, block);
    }

    return output;
}

juce::AudioBuffer<float> seededHiss (std::optional<juce::uint64> seed)
{
    RenderOptions options;
    options.blockSize = renderBlock;
    options.seed = seed;
    options.settings = { { marrowtone::noiseIndex, 0.0f } };

    TapeAudioProcessor processor;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns a buffer.
    EXPECT_TRUE (setUpProcessor (processor, options, 2, renderRate).wasOk());
    return hissOf (processor);
}

double correlation (const juce::AudioBuffer<float>& a, int channelA, const juce::AudioBuffer<float>& b, int channelB)
{
    auto ab = 0.0, aa = 0.0, bb = 0.0;
    for (int n = 0; n < renderLength; ++n)
    {
        const auto x = (double) a.getSample (channelA, n);
        const auto y = (double) b.getSample (channelB, n);
        ab += x * y;
        aa += x * x;
        bb += y * y;
    }

    // Silence would divide by zero, so it counts as fully correlated: 1.0 fails the checks against
    // 0.05, and a render without hiss cannot pass as uncorrelated.
    return aa > 0.0 && bb > 0.0 ? ab / std::sqrt (aa * bb) : 1.0;
}

bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // memcmp compares bit patterns, so even 0.0 against -0.0 counts as a difference.
    for (int channel = 0; channel < 2; ++channel)
        if (std::memcmp (a.getReadPointer (channel), b.getReadPointer (channel), sizeof (float) * (size_t) renderLength) != 0)
            return false;

    return true;
}
} // namespace

TEST (HissSeed, TheSameSeedRepeatsTheHissExactlyWhileOtherSeedsAndTheChannelsDiffer)
{
    const auto first = seededHiss (42);
    const auto again = seededHiss (42);

    // Two silent renders would be identical too, so the level has to be checked as well.
    EXPECT_GT (first.getRMSLevel (0, 0, renderLength), 0.02f);
    EXPECT_TRUE (identical (first, again));
    EXPECT_LT (std::abs (correlation (first, 0, first, 1)), 0.05);

    // Neighbouring seeds are the likeliest to be given (a loop over 1, 2, 3...).
    for (const juce::uint64 otherSeed : { 43ull, 0ull, 0xffffffffffffffffull })
    {
        const auto other = seededHiss (otherSeed);
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_LT (std::abs (correlation (first, channel, other, channel)), 0.05) << "seed " << otherSeed;
    }
}

TEST (HissSeed, ASeededProcessorPreparedAgainStartsTheSameHissAgain)
{
    RenderOptions options;
    options.blockSize = renderBlock;
    options.seed = 7;
    options.settings = { { marrowtone::noiseIndex, 0.0f } };

    TapeAudioProcessor processor;
    ASSERT_TRUE (setUpProcessor (processor, options, 2, renderRate).wasOk());
    const auto first = hissOf (processor);
    // The seed is not given again. The first render has already used up two seconds of hiss, so a
    // match means that preparing goes back to the start of the seed's sequence instead of carrying
    // on.
    processor.prepareToPlay (renderRate, renderBlock);

    EXPECT_TRUE (identical (first, hissOf (processor)));
}

TEST (HissSeed, WithoutASeedEveryInstanceAndEveryPreparationHissesAnew)
{
    const auto unseeded = []
    {
        // Held by pointer because a JUCE processor can be neither copied nor moved out of the
        // lambda.
        auto processor = std::make_unique<TapeAudioProcessor>();
        setParameter (*processor, "noise", 0.0f);
        processor->prepareToPlay (renderRate, renderBlock);
        return processor;
    };

    auto one = unseeded();
    auto two = unseeded();
    const auto firstOfOne = hissOf (*one);
    const auto firstOfTwo = hissOf (*two);
    one->prepareToPlay (renderRate, renderBlock);
    const auto secondOfOne = hissOf (*one);

    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_LT (std::abs (correlation (firstOfOne, channel, firstOfTwo, channel)), 0.05) << "two instances";
        EXPECT_LT (std::abs (correlation (firstOfOne, channel, secondOfOne, channel)), 0.05) << "prepared twice";
    }
    EXPECT_LT (std::abs (correlation (firstOfOne, 0, firstOfOne, 1)), 0.05);
}
