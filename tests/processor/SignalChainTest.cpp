// Proves what the chain does to the sound where a broken stage would still
// give plausible audio: the drive's decibel scale and its ramp under
// automation, the saturation running at four times the host rate, the
// low-pass following the mean level of the channels, the hiss added after
// the low-pass, and mono processing its channel as stereo does.
#include "NoiseGenerator.h"
#include "PluginProcessor.h"
#include "ProcessorHarness.h"
#include "SaturationCurve.h"
#include "SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;
} // namespace

TEST (SignalChain, DriveIsTheSaturationParameterInDecibels)
{
    // A quiet tone stays in the curve's linear part, so the output follows
    // the drive gain alone (the low-pass passes 1 kHz at 18 kHz cutoff).
    const std::pair<float, double> cases[] = { { -12.0f, 0.25119 }, { 0.0f, 1.0 }, { 6.0f, 1.99526 }, { 12.0f, 3.98107 } };

    for (const auto& [decibels, gain] : cases)
    {
        TapeAudioProcessor processor;
        quietTapeMotionAndHiss (processor);
        setParameter (processor, "saturation", decibels);
        processor.prepareToPlay (rate, 4800);

        auto output = makeSine (2, 4800 * 4, rate, 1000.0, 0.001f);
        renderInBlocks (processor, output, 4800);
        EXPECT_NEAR (toneAmplitude (output.getReadPointer (0), 4800 * 2, 4800 * 2, rate, 1000.0) / 0.001, gain, 0.01 * gain)
            << decibels << " dB";
    }
}

TEST (SignalChain, AutomatedDriveRampsAcrossTheBlockFromTheOldGainToTheNew)
{
    TapeAudioProcessor processor;
    quietTapeMotionAndHiss (processor);
    constexpr int blockSize = 9600;
    processor.prepareToPlay (rate, blockSize);

    constexpr float level = 0.001f;
    auto settled = makeSine (2, blockSize, rate, 1000.0, level);
    process (processor, settled);

    // From 0 dB (gain 1) to +12 dB (gain 3.98) in the next block: the gain
    // of sample k is 1 + 2.98 k / N.
    setParameter (processor, "saturation", 12.0f);
    auto ramped = makeSine (2, blockSize * 2, rate, 1000.0, level);
    renderInBlocks (processor, ramped, blockSize);

    constexpr int window = 960;
    for (const int k : { 2400, 4800, 7200, 14400 })
    {
        const auto expectedGain = 1.0 + (3.98107 - 1.0) * juce::jmin (1.0, k / (double) blockSize);
        // The output holds the input of 576 samples earlier.
        const auto amplitude = toneAmplitude (ramped.getReadPointer (0), k + 576 - window / 2, window, rate, 1000.0);
        EXPECT_NEAR (amplitude / level, expectedGain, 0.03 * expectedGain) << "sample " << k;
    }
}

namespace
{
// Energy of the aliases a hard-driven 10123 Hz tone leaves at 2615 Hz and
// 4893 Hz: at the host rate the curve's 5th harmonic (50615 Hz) folds to
// 2615 Hz and the 9th (91107 Hz) to 4893 Hz, at twice the rate the 9th still
// does; at four times the rate both lie below the oversampled Nyquist and are
// filtered away.
double aliasAmplitude (const juce::AudioBuffer<float>& output, int from, int length)
{
    const auto* samples = output.getReadPointer (0);
    return std::hypot (toneAmplitude (samples, from, length, rate, 2615.0), toneAmplitude (samples, from, length, rate, 4893.0));
}

// The curve at the host rate, or through a 2x oversampler, for comparison.
juce::AudioBuffer<float> saturatedAtFactor (const juce::AudioBuffer<float>& input, int factorLog2)
{
    auto output = input;
    juce::dsp::Oversampling<float> oversampler (1, (size_t) factorLog2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, false);
    oversampler.initProcessing ((size_t) output.getNumSamples());
    juce::dsp::AudioBlock<float> block (output.getArrayOfWritePointers(), 1, (size_t) output.getNumSamples());
    auto up = factorLog2 > 0 ? oversampler.processSamplesUp (block) : block;
    for (size_t i = 0; i < up.getNumSamples(); ++i)
        up.setSample (0, (int) i, marrowtone::saturate (up.getSample (0, (int) i)));
    if (factorLog2 > 0)
        oversampler.processSamplesDown (block);
    return output;
}
} // namespace

TEST (SignalChain, SaturationRunsAtFourTimesTheHostRateSoItsHarmonicsDoNotAlias)
{
    constexpr int length = 48000;
    constexpr float drive = 15.8489f; // +24 dB
    auto driven = makeSine (1, length, rate, 10123.0, 0.9f * drive);

    TapeAudioProcessor processor;
    ASSERT_TRUE (setLayout (processor, 1));
    quietTapeMotionAndHiss (processor);
    setParameter (processor, "saturation", 24.0f);
    setParameter (processor, "lowPass", 22000.0f);
    processor.prepareToPlay (rate, 4800);
    auto output = makeSine (1, length, rate, 10123.0, 0.9f);
    renderInBlocks (processor, output, 4800);

    const auto atHostRate = aliasAmplitude (saturatedAtFactor (driven, 0), length / 2, length / 2);
    const auto atTwiceTheRate = aliasAmplitude (saturatedAtFactor (driven, 1), length / 2, length / 2);
    const auto plugIn = aliasAmplitude (output, length / 2, length / 2);

    // The aliases sit below the plug-in's low-pass (at least 8 kHz here), so
    // they would come out nearly whole. Measured: 0.3 at 1x, 0.12 at 2x and
    // 0.0002 in the plug-in.
    EXPECT_GT (atHostRate, 0.1);
    EXPECT_GT (atTwiceTheRate, 0.05);
    EXPECT_LT (plugIn, atTwiceTheRate * 0.01);
}

namespace
{
// Measured effective low-pass gain ratio of a 5 kHz to a 1 kHz probe, and
// the RMS level of each output channel: the processor is given a 110 Hz
// driver on the channels listed and two quiet probes on channel 0.
struct LowPassProbe
{
    double ratio;
    double meanLevel;
};

LowPassProbe probeWithDriverOn (bool left, bool right)
{
    TapeAudioProcessor processor;
    quietTapeMotionAndHiss (processor);
    setParameter (processor, "lowPass", 8000.0f);
    constexpr int blockSize = 4096, length = blockSize * 12;
    processor.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> buffer (2, length);
    for (int i = 0; i < length; ++i)
    {
        const auto t = i / rate;
        const auto driver = (float) (0.7 * std::sin (juce::MathConstants<double>::twoPi * 110.0 * t));
        const auto probes = (float) (0.002 * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * t)
                                     + 0.002 * std::sin (juce::MathConstants<double>::twoPi * 5000.0 * t));
        buffer.setSample (0, i, (left ? driver : 0.0f) + probes);
        buffer.setSample (1, i, right ? driver : 0.0f);
    }
    renderInBlocks (processor, buffer, blockSize);

    const int from = length / 2, count = length / 2 - 2048;
    const auto* samples = buffer.getReadPointer (0);
    return { toneAmplitude (samples, from, count, rate, 5000.0) / toneAmplitude (samples, from, count, rate, 1000.0),
             (buffer.getRMSLevel (0, from, count) + buffer.getRMSLevel (1, from, count)) / 2.0 };
}

// The low-pass response |H(f)| for cutoff fc: Butterworth after the
// bilinear transform's pre-warping.
double lowPassGain (double f, double fc)
{
    const auto ratio = std::tan (juce::MathConstants<double>::pi * f / rate) / std::tan (juce::MathConstants<double>::pi * fc / rate);
    return 1.0 / std::sqrt (1.0 + std::pow (ratio, 4.0));
}
} // namespace

TEST (SignalChain, LowPassCutoffFallsWithTheMeanOfTheChannelsLevels)
{
    // The saturated level m is what comes out, give or take the probes; the
    // cutoff is 8 kHz x (1 - m). A silent right channel halves the mean.
    for (const auto& [left, right] : { std::pair { true, true }, std::pair { true, false }, std::pair { false, false } })
    {
        const auto probe = probeWithDriverOn (left, right);
        const auto cutoff = 8000.0 * (1.0 - probe.meanLevel);
        EXPECT_NEAR (probe.ratio, lowPassGain (5000.0, cutoff) / lowPassGain (1000.0, cutoff), 0.015)
            << "driver left " << left << ", right " << right << ", mean level " << probe.meanLevel;
    }

    // The three cases really stand at three different cutoffs.
    EXPECT_LT (probeWithDriverOn (true, true).ratio + 0.1, probeWithDriverOn (true, false).ratio);
    EXPECT_LT (probeWithDriverOn (true, false).ratio + 0.05, probeWithDriverOn (false, false).ratio);
}

TEST (SignalChain, HissIsAddedAfterTheLowPass)
{
    // With the low-pass at its lowest, 8 kHz, hiss that went through it would
    // lose most of its top octave; added after it, it keeps the generator's.
    constexpr int length = 96000;
    TapeAudioProcessor processor;
    setParameter (processor, "noise", 0.0f);
    setParameter (processor, "lowPass", 8000.0f);
    processor.prepareToPlay (rate, 480);
    juce::AudioBuffer<float> output (2, length);
    output.clear();
    renderInBlocks (processor, output, 480);

    juce::AudioBuffer<float> generated (1, length);
    marrowtone::NoiseGenerator generator (rate);
    generator.processBuffer (generated.getWritePointer (0), length);

    const auto topOctaveLevel = [] (const float* samples)
    {
        std::vector<float> filtered (samples, samples + length);
        for (int stage = 0; stage < 3; ++stage)
        {
            juce::IIRFilter highPass;
            highPass.setCoefficients (juce::IIRCoefficients::makeHighPass (rate, 12000.0));
            highPass.processSamples (filtered.data(), length);
        }
        auto sum = 0.0;
        for (int i = length / 4; i < length; ++i)
            sum += (double) filtered[(size_t) i] * filtered[(size_t) i];
        return std::sqrt (sum / (length * 3 / 4));
    };

    const auto decibels = 20.0 * std::log10 (topOctaveLevel (output.getReadPointer (0)) / topOctaveLevel (generated.getReadPointer (0)));
    EXPECT_NEAR (decibels, 0.0, 1.0);
}

TEST (SignalChain, MonoProcessesItsChannelExactlyAsStereoProcessesEachChannel)
{
    const auto input = toneWithClicks (2, 24000, rate);
    juce::AudioBuffer<float> monoInput (1, 24000);
    monoInput.copyFrom (0, 0, input, 0, 0, 24000);

    auto stereo = input;
    auto mono = monoInput;
    for (auto* buffer : { &stereo, &mono })
    {
        TapeAudioProcessor processor;
        ASSERT_TRUE (setLayout (processor, buffer->getNumChannels()));
        quietTapeMotionAndHiss (processor);
        setParameter (processor, "wow", 60.0f);
        setParameter (processor, "flutter", 60.0f);
        setParameter (processor, "saturation", 9.0f);
        processor.prepareToPlay (rate, 480);
        renderInBlocks (processor, *buffer, 480);
    }

    auto largest = 0.0f;
    for (int i = 0; i < 24000; ++i)
        largest = juce::jmax (largest, std::abs (mono.getSample (0, i) - stereo.getSample (0, i)));
    EXPECT_LT (largest, hissDifference);
    EXPECT_GT (mono.getRMSLevel (0, 0, 24000), 0.1f);
}
