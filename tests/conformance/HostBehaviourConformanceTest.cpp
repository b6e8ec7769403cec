// Proves the processor survives what hosts do between and during blocks:
// dense random automation, preset changes every block, and a return from
// extreme settings; and that after a new prepare, a release or a layout
// change it plays exactly what a freshly prepared instance plays.
#include "AllocationCounter.h"
#include "ConformanceSupport.h"
#include "NoiseGenerator.h"
#include "PresetLibrary.h"
#include "SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace conformance;

namespace
{
constexpr double playbackRate = 48000.0;

// The largest difference between two renderings; the hiss at -80 dB, which
// differs between instances, stays below 2e-4.
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    auto largest = 0.0f;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return largest;
}

// What a processor prepared once, now, with the same settings gives for the
// input. Its empty first block ends the fade-in of the drive, which a
// processor that has already played has behind it.
juce::AudioBuffer<float> freshlyPreparedOutput (int channels, double sampleRate, int blockSize, float wow,
                                                const juce::AudioBuffer<float>& input)
{
    TapeAudioProcessor fresh;
    EXPECT_TRUE (setLayout (fresh, channels));
    quietTapeMotionAndHiss (fresh);
    setParameter (fresh, "wow", wow);
    fresh.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> empty (channels, 0);
    process (fresh, empty);

    auto output = input;
    renderInBlocks (fresh, output, blockSize);
    return output;
}

void processNoise (TapeAudioProcessor& processor, int channels, int blockSize, int blocks, juce::Random& random)
{
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    long long position = 0;

    for (int block = 0; block < blocks; ++block)
    {
        fill (buffer, Signal::fullScaleNoise, random, position);
        processor.processBlock (buffer, midi);
        const auto problem = problemWith (buffer);
        ASSERT_TRUE (problem.empty()) << problem << " in block " << block;
    }
}
} // namespace

TEST (HostBehaviour, RandomAutomationEvery32SamplesKeepsTheOutputBounded)
{
    TapeAudioProcessor processor;
    processor.prepareToPlay (playbackRate, 32);

    juce::Random random (1234);
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    long long position = 0;

    for (int block = 0; block < 3000; ++block)
    {
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (random.nextFloat());

        fill (buffer, Signal::fullScaleNoise, random, position);
        ScopedAllocationCounter allocations;
        processor.processBlock (buffer, midi);
        ASSERT_EQ (allocations.allocations(), 0);
        const auto problem = problemWith (buffer);
        ASSERT_TRUE (problem.empty()) << problem << " in block " << block;
        // Once the input has passed the 12 ms of delay lines, no setting
        // silences full-scale noise: even -24 dB of drive leaves about -30 dB.
        if (block > 40)
        {
            ASSERT_GT (buffer.getMagnitude (0, 32), 1.0e-3f) << "block " << block;
        }
    }
}

TEST (HostBehaviour, SwitchingFactoryPresetsEveryBlockKeepsTheOutputBounded)
{
    TapeAudioProcessor processor;
    processor.prepareToPlay (playbackRate, 256);

    juce::Random random (99);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    long long position = 0;
    const auto& presets = marrowtone::factoryPresets();

    for (int block = 0; block < 600; ++block)
    {
        processor.loadPreset (presets[(size_t) block % presets.size()].name);
        fill (buffer, Signal::fullScaleNoise, random, position);
        processor.processBlock (buffer, midi);
        const auto problem = problemWith (buffer);
        ASSERT_TRUE (problem.empty()) << problem << " after " << presets[(size_t) block % presets.size()].name;
        if (block > 2)
        {
            ASSERT_GT (buffer.getMagnitude (0, 256), 1.0e-2f) << presets[(size_t) block % presets.size()].name;
        }
    }
}

TEST (HostBehaviour, PreparingAgainAtANewRateStartsTheChainAfresh)
{
    // Played at 44.1 kHz, then prepared at 96 kHz: the output is what a
    // processor prepared only at 96 kHz gives, so the delay is the 96 kHz
    // one and nothing played before the prepare comes out after it.
    TapeAudioProcessor processor;
    quietTapeMotionAndHiss (processor);
    setParameter (processor, "wow", 40.0f);
    processor.prepareToPlay (44100.0, 512);
    auto before = toneWithClicks (2, 44100, 44100.0);
    renderInBlocks (processor, before, 512);

    processor.prepareToPlay (96000.0, 256);
    auto after = toneWithClicks (2, 9600, 96000.0);
    const auto reference = freshlyPreparedOutput (2, 96000.0, 256, 40.0f, after);
    renderInBlocks (processor, after, 256);

    EXPECT_LT (largestDifference (after, reference), hissDifference);
    // The first ~12 ms are the lines' silence, not the 44.1 kHz material.
    EXPECT_LT (after.getMagnitude (0, 1100), hissDifference);
    EXPECT_GT (after.getMagnitude (0, 9600), 0.3f);
}

namespace
{
// The hiss's level in octave bands from 250 Hz to 16 kHz at 96 kHz, in
// decibels: its spectrum, which tells the hiss designed for 96 kHz from one
// designed for another rate.
std::vector<double> octaveLevelsAt96k (const float* samples, int length)
{
    std::vector<double> levels;
    for (double centre = 250.0; centre <= 16000.0; centre *= 2.0)
    {
        std::vector<float> band (samples, samples + length);
        juce::IIRFilter bandPass;
        bandPass.setCoefficients (juce::IIRCoefficients::makeBandPass (96000.0, centre, 1.4));
        bandPass.processSamples (band.data(), length);
        auto sum = 0.0;
        for (int i = length / 4; i < length; ++i)
            sum += (double) band[(size_t) i] * band[(size_t) i];
        levels.push_back (10.0 * std::log10 (sum));
    }
    return levels;
}

double largestDifferenceInDecibels (const std::vector<double>& a, const std::vector<double>& b)
{
    auto largest = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        largest = juce::jmax (largest, std::abs (a[i] - b[i]));
    return largest;
}
} // namespace

TEST (HostBehaviour, PreparingAgainAtANewRateDesignsTheHissForIt)
{
    constexpr int length = 96000;
    // Seeded alike, an instance that played at 44.1 kHz first must hiss at
    // 96 kHz exactly as one prepared there from the start: its hiss is
    // designed and drawn anew, and nothing of the old rate is left to add.
    const auto hissAt96k = [] (bool playedAt44k)
    {
        TapeAudioProcessor processor;
        processor.setHissSeed (7);
        setParameter (processor, "noise", 0.0f);
        if (playedAt44k)
        {
            processor.prepareToPlay (44100.0, 512);
            juce::AudioBuffer<float> played (2, 4410);
            played.clear();
            renderInBlocks (processor, played, 512);
        }
        processor.prepareToPlay (96000.0, 512);
        juce::AudioBuffer<float> hiss (2, length);
        hiss.clear();
        renderInBlocks (processor, hiss, 512);
        return std::vector<float> (hiss.getReadPointer (0), hiss.getReadPointer (0) + length);
    };

    const auto fresh = hissAt96k (false);
    EXPECT_EQ (hissAt96k (true), fresh);

    // Hiss designed for 44.1 kHz but played at 96 kHz has its bump and its
    // shelves an octave up, which the comparison of octave levels sees.
    std::vector<float> misdesigned ((size_t) length);
    marrowtone::NoiseGenerator (44100.0).processBuffer (misdesigned.data(), length);
    EXPECT_GT (largestDifferenceInDecibels (octaveLevelsAt96k (misdesigned.data(), length),
                                            octaveLevelsAt96k (fresh.data(), length)),
               3.0);
}

TEST (HostBehaviour, ProcessingBeforeAnyPrepareGivesSilence)
{
    TapeAudioProcessor processor;
    auto buffer = makeSine (2, 256, playbackRate, 440.0, 0.5f);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
}

TEST (HostBehaviour, ReleasingOrChangingTheLayoutBetweenPreparesRendersAsAFreshInstance)
{
    // One processor through stereo, mono and stereo again, stopped by the
    // host halfway through each: it plays what an instance prepared once
    // for that layout plays. Silence, dry audio or a stale state would not.
    constexpr int half = 512 * 24;
    TapeAudioProcessor processor;
    quietTapeMotionAndHiss (processor);

    for (const int channels : { 2, 1, 2 })
    {
        ASSERT_TRUE (setLayout (processor, channels));
        processor.prepareToPlay (playbackRate, 512);
        juce::AudioBuffer<float> empty (channels, 0);
        process (processor, empty);
        const auto input = toneWithClicks (channels, half * 2, playbackRate);
        const auto reference = freshlyPreparedOutput (channels, playbackRate, 512, 0.0f, input);

        auto output = input;
        juce::AudioBuffer<float> firstHalf (output.getArrayOfWritePointers(), channels, 0, half);
        juce::AudioBuffer<float> secondHalf (output.getArrayOfWritePointers(), channels, half, half);
        renderInBlocks (processor, firstHalf, 512);
        processor.releaseResources();
        renderInBlocks (processor, secondHalf, 512);

        EXPECT_LT (largestDifference (output, reference), hissDifference) << channels << " channels";
        EXPECT_GT (output.getMagnitude (0, half, half), 0.3f) << channels << " channels";
    }
}

TEST (HostBehaviour, SoundReturnsAfterEveryParameterWasAtAnExtreme)
{
    TapeAudioProcessor processor;
    processor.prepareToPlay (playbackRate, 512);
    juce::Random random (8);

    for (const auto extreme : { Setting::maximum, Setting::minimum })
    {
        applyToAllParameters (processor, extreme);
        processNoise (processor, 2, 512, 200, random);
    }

    // Back at the defaults, with the hiss out of the way, a tone passes at
    // its level again: nothing got stuck at silence or at a runaway state.
    applyToAllParameters (processor, Setting::defaults);
    setParameter (processor, "noise", -80.0f);
    constexpr int blockSize = 512, blocks = 20;
    auto tone = makeSine (2, blockSize * blocks, playbackRate, 1000.0, 0.05f);
    juce::MidiBuffer midi;
    for (int start = 0; start < tone.getNumSamples(); start += blockSize)
    {
        juce::AudioBuffer<float> block (tone.getArrayOfWritePointers(), 2, start, blockSize);
        processor.processBlock (block, midi);
    }
    EXPECT_NEAR (toneAmplitude (tone.getReadPointer (0), blockSize * (blocks - 4), blockSize * 4, playbackRate, 1000.0), 0.05, 0.005);
}
