// Proves that a reset, which hosts send on a seek, a loop or a stop, leaves
// nothing of the audio before it: afterwards the processor sounds exactly as
// a new one, and the reset itself allocates nothing on the audio thread.
#include "AllocationCounter.h"
#include "PluginProcessor.h"
#include "ProcessorHarness.h"
#include "SameBits.h"
#include "SignalAnalysis.h"

#include <gtest/gtest.h>

namespace
{
constexpr juce::uint64 seed = 1234;

std::unique_ptr<TapeAudioProcessor> preparedProcessor (int channels, double sampleRate, int blockSize)
{
    auto processor = std::make_unique<TapeAudioProcessor>();
    EXPECT_TRUE (setLayout (*processor, channels));
    setParameter (*processor, "saturation", 12.0f);
    setParameter (*processor, "wow", 100.0f);
    setParameter (*processor, "flutter", 100.0f);
    processor->setHissSeed (seed);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

std::vector<std::vector<float>> renderSilence (TapeAudioProcessor& processor, int channels, int samples, int blockSize)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    buffer.clear();
    renderInBlocks (processor, buffer, blockSize);

    std::vector<std::vector<float>> out;
    for (int c = 0; c < channels; ++c)
        out.emplace_back (buffer.getReadPointer (c), buffer.getReadPointer (c) + samples);
    return out;
}
} // namespace

TEST (Reset, SilenceAfterAResetSoundsExactlyAsANewInstanceAndTheResetAllocatesNothing)
{
    struct Case
    {
        int channels;
        double sampleRate;
        int blockSize;
    };
    const Case cases[] = { { 2, 48000.0, 512 }, { 1, 44100.0, 64 }, { 2, 96000.0, 1000 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.channels << " channels, " << c.sampleRate << " Hz, blocks of " << c.blockSize);
        auto played = preparedProcessor (c.channels, c.sampleRate, c.blockSize);
        auto loud = toneWithClicks (c.channels, (int) c.sampleRate, c.sampleRate);
        renderInBlocks (*played, loud, c.blockSize);

        long allocations = 0;
        {
            ScopedAllocationCounter counter;
            played->reset();
            allocations = counter.allocations();
        }
        EXPECT_EQ (allocations, 0);

        auto fresh = preparedProcessor (c.channels, c.sampleRate, c.blockSize);
        const auto afterReset = renderSilence (*played, c.channels, 8192, c.blockSize);
        const auto fromNew = renderSilence (*fresh, c.channels, 8192, c.blockSize);
        EXPECT_TRUE (sameBits (afterReset, fromNew));

        // What a listener would hear if it were not so: the 12 ms of tape in
        // the lines, far above the hiss of a new instance.
        const auto hiss = rmsOf (fromNew[0].data(), 512);
        EXPECT_LT (rmsOf (afterReset[0].data(), 512), 1.5 * hiss);
    }
}

TEST (Reset, BeforePreparingDoesNothing)
{
    TapeAudioProcessor processor;
    processor.reset();
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    process (processor, buffer);
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);
}
