// Tape hiss: uniform white noise shaped by six fixed biquads.
#pragma once

#include "PipelinedBiquadCascade.h"
#include "UniformNoise.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace marrowtone
{
class NoiseGenerator
{
public:
    // Seeded from the time and the generator's own address, so every generator
    // (every channel, every plug-in instance) hisses differently.
    explicit NoiseGenerator (double sampleRate);

    // Draws the same hiss for the same seed, for offline renders that must be
    // reproducible. Nearby seeds give unrelated sequences.
    NoiseGenerator (double sampleRate, juce::uint64 seed);

    // The filters back to silence and, for a generator that was seeded, the
    // noise back to its first sample: it then hisses exactly as a new one.
    void reset() noexcept;

    // Overwrites numSamples samples with new hiss, continuing the previous block.
    void processBuffer (float* samples, int numSamples);

    // Both generators' processBuffer at once, their filters running side by
    // side (the two channels of a stereo hiss).
    static void processPair (NoiseGenerator& first, float* firstSamples, NoiseGenerator& second, float* secondSamples, int numSamples);

    // Either of the above with alongside (i) called inside the filters' loop
    // for each sample i of the block, in order: see
    // PipelinedBiquadCascade::processSideBySide.
    template <typename Alongside>
    void processBuffer (float* samples, int numSamples, Alongside&& alongside)
    {
        if (numSamples <= 0)
            return;

        drawUniformNoise (random, samples, numSamples);
        // Each filter keeps its state, so the hiss runs on seamlessly across blocks.
        decltype (filters)::processSideBySide<1> ({ &filters }, { samples }, numSamples, alongside);
    }

    template <typename Alongside>
    static void processPair (NoiseGenerator& first, float* firstSamples, NoiseGenerator& second, float* secondSamples,
                             int numSamples, Alongside&& alongside)
    {
        if (numSamples <= 0)
            return;

        drawUniformNoise (first.random, firstSamples, numSamples);
        drawUniformNoise (second.random, secondSamples, numSamples);
        decltype (filters)::processSideBySide<2> ({ &first.filters, &second.filters }, { firstSamples, secondSamples },
                                                  numSamples, alongside);
    }

private:
    NoiseGenerator (double sampleRate, juce::Random source, std::optional<juce::uint64> seed);

    marrowtone::PipelinedBiquadCascade<6> filters;
    juce::Random random;
    std::optional<juce::uint64> seed;
};

// A well-spread seed from a base seed and a salt (a channel, a file), so that
// the salts 0, 1, 2... of one base seed give independent hiss. juce::Random is
// a linear congruential generator: seeds that differ by little would
// otherwise start sequences that differ by little too.
juce::uint64 mixHissSeed (juce::uint64 seed, juce::uint64 salt);
} // namespace marrowtone
