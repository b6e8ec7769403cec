// Proves the audio path's fast forms sound the same as the plain ones they
// replaced: a vectorisable sine, the oscillator's exact phase against the
// accumulated one over an hour, the one-division saturation curve, the
// stretch-at-a-time delay reads (one channel, and two in lockstep), and with
// them the tone and wow/flutter chain and one modulator moving both channels,
// each against a straightforward reference kept here, to -120 dB or better.
#include "DemoMusic.h"
#include "FastSine.h"
#include "LockstepDelayLine.h"
#include "SaturationCurve.h"
#include "SineGenerator.h"
#include "VariableDelayLine.h"
#include "WahFlutter.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iostream>
#include <vector>

using marrowtone::LockstepDelayLine;
using marrowtone::SineGenerator;
using marrowtone::VariableDelayLine;
using marrowtone::WahFlutter;

namespace
{
// ---- The plain forms -------------------------------------------------------

float referenceSaturate (float x)
{
    const double x2 = (double) (x * x);
    return (float) ((double) x / (1.0 + x2 / (3.0 + x2 / (5.0 + x2 / 7.0))));
}

// An oscillator's phase as the plain form keeps it: in radians, stepped one
// increment at a time and wrapped once past a turn. Each step rounds, so over
// long runs it drifts from the exact phase.
class AccumulatedPhase
{
public:
    AccumulatedPhase (double sampleRate, double hz) :
        increment (hz / sampleRate * juce::MathConstants<double>::twoPi)
    {
    }

    double next()
    {
        phase += increment;
        if (phase > juce::MathConstants<double>::twoPi)
            phase -= juce::MathConstants<double>::twoPi;
        return phase;
    }

private:
    double phase = 0.0, increment;
};

class ReferenceSine
{
public:
    ReferenceSine (double sampleRate, double hz) :
        phase (sampleRate, hz)
    {
    }

    double next() { return std::sin (phase.next()); }

private:
    AccumulatedPhase phase;
};

// One channel of a delay read by six-point Lagrange interpolation, each
// weight written out as the full product over its five factors.
class ReferenceDelayLine
{
public:
    ReferenceDelayLine (double maxMs, double sampleRate) :
        ring ((size_t) (int) (maxMs * sampleRate / 1000.0 + 1.0)),
        maxDelayMs (maxMs),
        rate (sampleRate)
    {
    }

    double process (float sample, double delayMs)
    {
        const auto length = (int) ring.size();
        ring[(size_t) writeIndex] = sample;
        writeIndex = (writeIndex + 1) % length;

        const auto d = std::isnan (delayMs) ? delayMs : std::clamp (delayMs, 0.0, maxDelayMs);
        const auto delaySamples = d * rate / 1000.0;
        if (std::isnan (delaySamples))
            return 0.0;

        auto p = writeIndex - delaySamples;
        if (p < 0.0)
            p += length;
        const auto i = (int) p;
        const auto t = p - i + 2.0;

        double sum = 0.0;
        for (int node = 0; node < 6; ++node)
        {
            double weight = 1.0;
            for (int other = 0; other < 6; ++other)
                if (other != node)
                    weight *= (t - other) / (double) (node - other);
            sum += weight * ring[(size_t) (((i - 2 + node) % length + length) % length)];
        }
        return (double) (float) sum;
    }

private:
    std::vector<float> ring;
    int writeIndex = 0;
    double maxDelayMs, rate;
};

class ReferenceWahFlutter
{
public:
    explicit ReferenceWahFlutter (double sampleRate) :
        wowLine (50.0, sampleRate),
        flutterLine (50.0, sampleRate),
        sines { { { sampleRate, 2.0 }, { sampleRate, 6.0 }, { sampleRate, 20.0 }, { sampleRate, 70.0 } } }
    {
    }

    void process (float* samples, int numSamples, float wow, float flutter)
    {
        for (int n = 0; n < numSamples; ++n)
        {
            const auto a = sines[0].next(), b = sines[1].next(), c = sines[2].next(), d = sines[3].next();
            const auto wowOffset = std::max ((float) ((0.3 * a + 0.7 * b) * (wow / 20.0)), -5.999f);
            const auto flutterOffset = std::max ((float) ((0.7 * c + 0.3 * d) * (flutter / 150.0)), -5.999f);
            samples[n] = (float) wowLine.process (samples[n], (double) (wowOffset + 6.0f));
            samples[n] = (float) flutterLine.process (samples[n], (double) (flutterOffset + 6.0f));
        }
    }

private:
    ReferenceDelayLine wowLine, flutterLine;
    std::array<ReferenceSine, 4> sines;
};

// ---- Comparison ------------------------------------------------------------

struct Difference
{
    double relativeRmsDb, largestRelativeToPeak;
};

Difference compare (const std::vector<float>& actual, const std::vector<float>& expected)
{
    double errorEnergy = 0.0, signalEnergy = 0.0, largestError = 0.0, peak = 0.0;
    for (size_t n = 0; n < expected.size(); ++n)
    {
        const auto error = (double) actual[n] - (double) expected[n];
        errorEnergy += error * error;
        signalEnergy += (double) expected[n] * expected[n];
        largestError = std::max (largestError, std::abs (error));
        peak = std::max (peak, (double) std::abs (expected[n]));
    }
    return { errorEnergy == 0.0 ? -400.0 : 10.0 * std::log10 (errorEnergy / signalEnergy), largestError / peak };
}

std::vector<float> demoChannel (double seconds, double sampleRate)
{
    const auto music = marrowtone::demo::composeDemoMusic (seconds, sampleRate);
    return { music.getReadPointer (0), music.getReadPointer (0) + music.getNumSamples() };
}
} // namespace

TEST (FastSine, AgreesWithStdSinToAboutAnUlpOverEveryPhaseAnOscillatorHolds)
{
    auto largest = 0.0;
    for (int k = -200000; k <= 400000; ++k)
    {
        const auto x = k * (juce::MathConstants<double>::twoPi / 200000.0) + 1.0e-7 * (k % 7);
        largest = std::max (largest, std::abs (marrowtone::fastSine (x) - std::sin (x)));
    }
    EXPECT_LE (largest, 3.0e-16);
}

TEST (SineGenerator, StaysWithinAMillionthOfTheAccumulatedPhaseForAnHourAt192kHz)
{
    // The modulators' four frequencies, an hour at the highest common rate:
    // the longest run over which the phase's rounding can add up.
    constexpr double rate = 192000.0;
    constexpr std::int64_t hour = 3600 * 192000;
    constexpr double frequencies[] { 2.0, 6.0, 20.0, 70.0 };
    constexpr int blockSize = 4096;

    std::vector<SineGenerator> sines (4, SineGenerator (rate));
    std::vector<AccumulatedPhase> references;
    for (size_t k = 0; k < 4; ++k)
    {
        sines[k].setFrequency (frequencies[k]);
        references.emplace_back (rate, frequencies[k]);
    }

    std::array<std::vector<double>, 4> values;
    for (auto& block : values)
        block.resize (blockSize);
    std::array<double, 4> largest {};

    // Every sample's phase is stepped, but the sines are compared at every
    // 64th: the difference moves by far less than its size from one sample to
    // the next, and a sine per sample of both would make this the slowest test.
    constexpr int comparedEvery = 64;
    static_assert (hour % blockSize == 0 && blockSize % comparedEvery == 0);
    for (std::int64_t done = 0; done < hour; done += blockSize)
    {
        for (size_t k = 0; k < 4; ++k)
            sines[k].getNextSamples (values[k].data(), blockSize);
        for (int i = comparedEvery - 1; i < blockSize; i += comparedEvery)
        {
            std::array<double, 4> phases {};
            for (int step = 0; step < comparedEvery; ++step)
                for (size_t k = 0; k < 4; ++k)
                    phases[k] = references[k].next();
            for (size_t k = 0; k < 4; ++k)
                largest[k] = std::max (largest[k], std::abs (values[k][(size_t) i] - marrowtone::fastSine (phases[k])));
        }
    }

    for (size_t k = 0; k < 4; ++k)
    {
        std::cout << "largest difference over the hour at " << frequencies[k] << " Hz: " << largest[k] << "\n";
        EXPECT_LT (largest[k], 1.0e-6) << frequencies[k] << " Hz";
    }
}

TEST (SaturationCurve, OneDivisionFormMatchesTheContinuedFractionToTheLastBit)
{
    for (int k = -400000; k <= 400000; ++k)
    {
        const auto x = (float) k * 1.0e-4f * (1.0f + 0.37f * (float) (k % 3));
        const auto expected = referenceSaturate (x);
        const auto actual = marrowtone::saturate (x);
        ASSERT_LE (std::abs (actual - expected), std::abs (expected - std::nextafter (expected, 0.0f)) + 1.0e-30f)
            << "x = " << x;
    }
}

TEST (VariableDelayLine, BlockFormsEqualTheSampleFormAndAllMatchThePlainRead)
{
    // The block forms: one channel's, and the lockstep line's, which reads
    // two channels side by side and must give each exactly what a line of its
    // own gives it.
    constexpr double rate = 48000.0;
    const auto input = demoChannel (2.0, rate);
    std::vector<float> otherInput (input.rbegin(), input.rend());

    // Delay patterns: the wow/flutter range, which takes the fast path; short
    // and near-maximum delays, which cross the edges of the fast path both
    // ways; and one with an occasional not-a-number.
    const std::function<double (int)> patterns[] {
        [] (int n)
        { return 6.0 + 4.2 * std::sin (n * 0.0003); },
        [] (int n)
        { return 0.05 * (n % 40); },
        [] (int n)
        { return 49.7 + 0.5 * std::sin (n * 0.01); },
        [] (int n)
        { return n % 1000 == 999 ? std::nan ("") : 3.0 + 0.8 * std::sin (n * 0.002); },
    };

    for (size_t p = 0; p < std::size (patterns); ++p)
    {
        VariableDelayLine blockLine (50.0f, 1, rate), sampleLine (50.0f, 1, rate), otherSampleLine (50.0f, 1, rate);
        LockstepDelayLine lockstepLine (50.0f, rate), lockstepMonoLine (50.0f, rate);
        ReferenceDelayLine plainLine (50.0, rate);

        std::vector<float> blockOutput (input), sampleOutput (input.size()), plainOutput (input.size());
        std::vector<float> lockstepOutput (input), otherLockstepOutput (otherInput), lockstepMonoOutput (input);
        std::vector<double> delays (input.size());
        for (size_t n = 0; n < input.size(); ++n)
            delays[n] = patterns[p]((int) n);

        // Uneven blocks, so stretches start at every offset.
        for (size_t start = 0, size = 1; start < input.size(); start += size, size = size % 97 + 13)
        {
            const auto count = (int) std::min (size, input.size() - start);
            blockLine.processSamples (blockOutput.data() + start, delays.data() + start, count, 0);
            float* pair[] { lockstepOutput.data() + start, otherLockstepOutput.data() + start };
            lockstepLine.processSamples (pair, 2, delays.data() + start, count);
            float* mono[] { lockstepMonoOutput.data() + start };
            lockstepMonoLine.processSamples (mono, 1, delays.data() + start, count);
        }
        for (size_t n = 0; n < input.size(); ++n)
        {
            sampleOutput[n] = (float) sampleLine.processValue (input[n], 0, delays[n]);
            const auto otherSample = (float) otherSampleLine.processValue (otherInput[n], 0, delays[n]);
            plainOutput[n] = (float) plainLine.process (input[n], delays[n]);

            ASSERT_EQ (blockOutput[n], sampleOutput[n]) << "pattern " << p << ", sample " << n;
            ASSERT_EQ (lockstepOutput[n], sampleOutput[n]) << "pattern " << p << ", sample " << n;
            ASSERT_EQ (otherLockstepOutput[n], otherSample) << "pattern " << p << ", sample " << n;
            ASSERT_EQ (lockstepMonoOutput[n], sampleOutput[n]) << "pattern " << p << ", sample " << n;
        }

        const auto difference = compare (sampleOutput, plainOutput);
        EXPECT_LT (difference.relativeRmsDb, -120.0) << "pattern " << p;
        EXPECT_LT (difference.largestRelativeToPeak, 1.0e-6) << "pattern " << p;
    }
}

TEST (TapeChain, ToneAndWowFlutterStagesMatchThePlainChainWithin120Decibels)
{
    // Drive into the oversampled curve, then wow and flutter: the processor's
    // chain without the hiss, whose random draws differ on every run. The
    // oversampler is JUCE's in both chains; everything after it is ours.
    constexpr double rate = 48000.0;
    const auto input = demoChannel (3.0, rate);

    struct Case
    {
        float driveDb, wow, flutter;
        int blockSize;
    };
    const Case cases[] {
        { 0.0f, 2.0f, 2.0f, 512 },
        { 12.0f, 100.0f, 100.0f, 64 },
        { 24.0f, 40.0f, 75.0f, 2048 },
        { -6.0f, 0.0f, 0.0f, 1 },
        { 18.0f, 100.0f, 0.0f, 4097 },
    };

    for (const auto& c : cases)
    {
        const auto run = [&] (auto saturateSample, auto&& wahFlutter)
        {
            juce::dsp::Oversampling<float> oversampling (1, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, false);
            oversampling.initProcessing ((size_t) c.blockSize);
            std::vector<float> output (input);
            const auto gain = juce::Decibels::decibelsToGain (c.driveDb);

            for (size_t start = 0; start < output.size(); start += (size_t) c.blockSize)
            {
                const auto length = std::min ((size_t) c.blockSize, output.size() - start);
                float* channels[] { output.data() + start };
                juce::dsp::AudioBlock<float> block (channels, 1, length);
                block.multiplyBy (gain);
                auto upsampled = oversampling.processSamplesUp (block);
                for (size_t i = 0; i < upsampled.getNumSamples(); ++i)
                    upsampled.getChannelPointer (0)[i] = saturateSample (upsampled.getChannelPointer (0)[i]);
                oversampling.processSamplesDown (block);
                wahFlutter (output.data() + start, (int) length);
            }
            return output;
        };

        WahFlutter fast (rate);
        ReferenceWahFlutter plain (rate);
        const auto fastOutput = run ([] (float x)
                                     { return marrowtone::saturate (x); },
                                     [&] (float* s, int n)
                                     { fast.processSamples (s, n, c.wow, c.flutter); });
        const auto plainOutput = run (referenceSaturate,
                                      [&] (float* s, int n)
                                      { plain.process (s, n, c.wow, c.flutter); });

        const auto difference = compare (fastOutput, plainOutput);
        EXPECT_LT (difference.relativeRmsDb, -120.0) << c.driveDb << " dB, " << c.wow << "/" << c.flutter << ", blocks of " << c.blockSize;
        EXPECT_LT (difference.largestRelativeToPeak, 1.0e-6) << c.driveDb << " dB, " << c.wow << "/" << c.flutter << ", blocks of " << c.blockSize;
    }
}

TEST (TapeMotion, BothChannelsOnOneModulatorMatchThePlainModulatorOfEachChannel)
{
    // One modulator moving both channels against a plain one per channel, the
    // way each channel used to be modulated on its own. Halfway through, both
    // sides are rebuilt as a re-prepare rebuilds them, at the next rate.
    constexpr double rates[] { 44100.0, 48000.0, 96000.0, 192000.0 };
    constexpr int blockSizes[] { 1, 17, 512, 4096 };
    struct Depths
    {
        float wow, flutter;
    };
    constexpr Depths depths[] { { 100.0f, 100.0f }, { 2.0f, 2.0f }, { 37.0f, 0.0f }, { 0.0f, 81.0f } };

    for (size_t r = 0; r < std::size (rates); ++r)
    {
        const auto firstRate = rates[r], secondRate = rates[(r + 1) % std::size (rates)];
        const auto music = marrowtone::demo::composeDemoMusic (0.5, firstRate);
        ASSERT_EQ (music.getNumChannels(), 2);

        for (size_t b = 0; b < std::size (blockSizes); ++b)
        {
            const auto blockSize = blockSizes[b];
            const auto [wow, flutter] = depths[(r + b) % std::size (depths)];

            for (const int numChannels : { 1, 2 })
            {
                std::vector<std::vector<float>> fast, plain;
                for (int channel = 0; channel < numChannels; ++channel)
                {
                    fast.emplace_back (music.getReadPointer (channel), music.getReadPointer (channel) + music.getNumSamples());
                    plain.push_back (fast.back());
                }

                const auto length = (int) fast[0].size();
                const auto rebuildAt = length / 2 + 3;
                auto modulator = std::make_unique<WahFlutter> (firstRate);
                std::vector<std::unique_ptr<ReferenceWahFlutter>> references;
                for (int channel = 0; channel < numChannels; ++channel)
                    references.push_back (std::make_unique<ReferenceWahFlutter> (firstRate));

                for (int start = 0; start < length;)
                {
                    if (start == rebuildAt)
                    {
                        modulator = std::make_unique<WahFlutter> (secondRate);
                        for (auto& reference : references)
                            reference = std::make_unique<ReferenceWahFlutter> (secondRate);
                    }

                    const auto end = std::min ({ start + blockSize, length, start < rebuildAt ? rebuildAt : length });
                    float* channels[2] { fast[0].data() + start, fast[(size_t) numChannels - 1].data() + start };
                    modulator->processChannels (channels, numChannels, end - start, wow, flutter);
                    for (int channel = 0; channel < numChannels; ++channel)
                        references[(size_t) channel]->process (plain[(size_t) channel].data() + start, end - start, wow, flutter);
                    start = end;
                }

                for (int channel = 0; channel < numChannels; ++channel)
                {
                    const auto difference = compare (fast[(size_t) channel], plain[(size_t) channel]);
                    EXPECT_LT (difference.largestRelativeToPeak, 1.0e-6)
                        << firstRate << " then " << secondRate << " Hz, blocks of " << blockSize << ", " << wow << "/"
                        << flutter << ", channel " << channel << " of " << numChannels;
                }
            }
        }
    }
}
