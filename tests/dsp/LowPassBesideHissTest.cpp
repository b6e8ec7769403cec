// Proves that the low-pass and the hiss run in one loop give, bit for bit,
// what each gives on its own (the low-pass's process, the generators'
// processPair or processBuffer): in mono and stereo, in blocks shorter and
// longer than the hiss's pipeline, with the cutoff moving between blocks and
// empty blocks between them.
#include "DemoMusic.h"
#include "SameBits.h"
#include "LowPassBesideHiss.h"
#include "NoiseGenerator.h"
#include "StateVariableLowPass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using marrowtone::NoiseGenerator;
using marrowtone::StateVariableLowPass;

namespace
{
using Channels = std::vector<std::vector<float>>;

struct Output
{
    Channels filtered, hiss;
};

// Block by block: the cutoff for block b, then the work on it.
template <typename Process>
Output inBlocks (Channels signal, int blockSize, double rate, StateVariableLowPass& lowPass, Process&& process)
{
    const auto numChannels = signal.size();
    const auto length = (int) signal[0].size();
    Channels hiss (numChannels, std::vector<float> ((size_t) length));

    for (int start = 0, block = 0; start < length; start += blockSize, ++block)
    {
        lowPass.setCutOffFrequency (rate, 900.0f + 1300.0f * (float) (block % 5));
        float* channels[2] {};
        float* hissChannels[2] {};
        for (size_t channel = 0; channel < numChannels; ++channel)
        {
            channels[channel] = signal[channel].data() + start;
            hissChannels[channel] = hiss[channel].data() + start;
        }
        process (channels, hissChannels, (int) numChannels, std::min (blockSize, length - start));
        // A host may hand over an empty block at any time.
        process (channels, hissChannels, (int) numChannels, 0);
    }
    return { signal, hiss };
}
} // namespace

TEST (LowPassBesideHiss, GivesBitForBitWhatTheLowPassAndTheHissGiveOnTheirOwn)
{
    constexpr int length = 6000;
    for (const auto rate : { 44100.0, 96000.0 })
    {
        const auto music = marrowtone::demo::composeDemoMusic (length / rate + 0.01, rate);
        // Blocks of 1 to 7 samples end while the six-section pipeline fills.
        for (const auto blockSize : { 1, 4, 5, 6, 7, 64, 700 })
            for (const size_t numChannels : { 1u, 2u })
            {
                Channels input;
                for (size_t channel = 0; channel < numChannels; ++channel)
                    input.emplace_back (music.getReadPointer ((int) channel), music.getReadPointer ((int) channel) + length);

                StateVariableLowPass together;
                NoiseGenerator first (rate, 11), second (rate, 12);
                NoiseGenerator* generators[] { &first, &second };
                const auto fused = inBlocks (input, blockSize, rate, together, [&] (float* const* channels, float* const* hiss, int count, int n)
                                             { marrowtone::lowPassBesideHiss (together, channels, generators, hiss, count, n); });

                StateVariableLowPass alone;
                NoiseGenerator firstAlone (rate, 11), secondAlone (rate, 12);
                const auto separate = inBlocks (input, blockSize, rate, alone, [&] (float* const* channels, float* const* hiss, int count, int n)
                                                {
                                                    alone.process (channels, count, n);
                                                    if (count == 2)
                                                        NoiseGenerator::processPair (firstAlone, hiss[0], secondAlone, hiss[1], n);
                                                    else
                                                        firstAlone.processBuffer (hiss[0], n); });

                const auto what = std::to_string ((int) rate) + " Hz, blocks of " + std::to_string (blockSize) + ", "
                                  + std::to_string (numChannels) + " channel(s)";
                EXPECT_TRUE (sameBits (fused.filtered, separate.filtered)) << "low-passed signal, " << what;
                EXPECT_TRUE (sameBits (fused.hiss, separate.hiss)) << "hiss, " << what;
            }
    }
}

TEST (LowPassBesideHiss, WithoutChannelsNeitherTheLowPassNorTheHissMoves)
{
    constexpr double rate = 48000.0;
    StateVariableLowPass lowPass, untouchedLowPass;
    NoiseGenerator hiss (rate, 3), untouchedHiss (rate, 3);
    NoiseGenerator* generators[] { &hiss, &hiss };
    lowPass.setCutOffFrequency (rate, 2000.0f);
    untouchedLowPass.setCutOffFrequency (rate, 2000.0f);

    std::vector<float> signal (256, 0.5f), noise (256);
    float* channels[] { signal.data() };
    float* noiseChannels[] { noise.data() };
    marrowtone::lowPassBesideHiss (lowPass, channels, generators, noiseChannels, 0, 256);
    EXPECT_EQ (signal, std::vector<float> (256, 0.5f));

    // Both go on exactly as ones that were never called.
    std::vector<float> expectedSignal (256, 0.5f), expectedNoise (256);
    float* expectedChannels[] { expectedSignal.data() };
    marrowtone::lowPassBesideHiss (lowPass, channels, generators, noiseChannels, 1, 256);
    untouchedLowPass.process (expectedChannels, 1, 256);
    untouchedHiss.processBuffer (expectedNoise.data(), 256);
    EXPECT_EQ (signal, expectedSignal);
    EXPECT_EQ (noise, expectedNoise);
}
