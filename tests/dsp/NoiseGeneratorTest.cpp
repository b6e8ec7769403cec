// Proves the hiss has the level and spectrum of uniform white noise through the
// six designed filters (checked against the cookbook formulas, band by band),
// runs on seamlessly across blocks, differs between generators, and stays
// stable at every host rate; that its 300 Hz bump has the designed width; and
// that the processor's hiss, with silence in, is as loud as the Noise knob
// says.
#include "NoiseGenerator.h"
#include "PluginProcessor.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <utility>
#include <vector>

using marrowtone::NoiseGenerator;

namespace
{
using Complex = std::complex<double>;

struct Biquad
{
    double b0, b1, b2, a0, a1, a2;

    double powerAt (double hz, double sampleRate) const
    {
        const auto z1 = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * hz / sampleRate);
        const auto z2 = z1 * z1;
        return std::norm ((b0 + b1 * z1 + b2 * z2) / (a0 + a1 * z1 + a2 * z2));
    }
};

// Robert Bristow-Johnson's audio EQ cookbook, written out independently.
Biquad highPass (double hz, double q, double rate)
{
    const auto w = 2.0 * juce::MathConstants<double>::pi * hz / rate;
    const auto alpha = std::sin (w) / (2.0 * q);
    const auto c = std::cos (w);
    return { (1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha };
}

Biquad peak (double hz, double q, double db, double rate)
{
    const auto a = std::pow (10.0, db / 40.0);
    const auto w = 2.0 * juce::MathConstants<double>::pi * hz / rate;
    const auto alpha = std::sin (w) / (2.0 * q);
    const auto c = std::cos (w);
    return { 1.0 + alpha * a, -2.0 * c, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * c, 1.0 - alpha / a };
}

Biquad highShelf (double hz, double q, double db, double rate)
{
    const auto a = std::pow (10.0, db / 40.0);
    const auto w = 2.0 * juce::MathConstants<double>::pi * hz / rate;
    const auto alpha = std::sin (w) / (2.0 * q);
    const auto c = std::cos (w);
    const auto s = 2.0 * std::sqrt (a) * alpha;
    return { a * ((a + 1.0) + (a - 1.0) * c + s), -2.0 * a * ((a - 1.0) + (a + 1.0) * c), a * ((a + 1.0) + (a - 1.0) * c - s),
             (a + 1.0) - (a - 1.0) * c + s, 2.0 * ((a - 1.0) - (a + 1.0) * c), (a + 1.0) - (a - 1.0) * c - s };
}

// Power density of uniform noise in [-0.5, 0.5) (variance 1/12) through the chain.
double expectedPower (double hz, double rate)
{
    const Biquad chain[] = { highPass (30.0, std::sqrt (0.5), rate),
                             peak (300.0, 3.2, 6.78, rate),
                             peak (5260.0, 0.87, -0.92, rate),
                             peak (1840.0, 0.08, -10.8, rate),
                             highShelf (4970.0, 0.1, -18.52, rate),
                             highShelf (9000.0, 0.1, -5.0, rate) };
    auto power = 1.0 / 12.0;
    for (const auto& filter : chain)
        power *= filter.powerAt (hz, rate);
    return power;
}

std::vector<float> hiss (NoiseGenerator& generator, int samples, int blockSize)
{
    std::vector<float> signal ((size_t) samples);
    for (int start = 0; start < samples; start += blockSize)
        generator.processBuffer (signal.data() + start, std::min (blockSize, samples - start));
    return signal;
}

// Welch estimate (Hann window, half overlap) of the power density per bin.
std::vector<double> measuredPower (const std::vector<float>& signal, int order)
{
    const auto size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> frame ((size_t) (2 * size));
    std::vector<double> power ((size_t) (size / 2 + 1), 0.0);
    std::vector<float> window ((size_t) size);
    auto windowEnergy = 0.0;
    for (int i = 0; i < size; ++i)
    {
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / size));
        windowEnergy += (double) window[(size_t) i] * window[(size_t) i];
    }

    auto frames = 0;
    for (size_t start = 0; start + (size_t) size <= signal.size(); start += (size_t) size / 2, ++frames)
    {
        std::fill (frame.begin(), frame.end(), 0.0f);
        for (int i = 0; i < size; ++i)
            frame[(size_t) i] = signal[start + (size_t) i] * window[(size_t) i];
        fft.performFrequencyOnlyForwardTransform (frame.data());
        for (size_t bin = 0; bin < power.size(); ++bin)
            power[bin] += (double) frame[bin] * frame[bin];
    }

    for (auto& value : power)
        value /= frames * windowEnergy;
    return power;
}
} // namespace

TEST (NoiseGenerator, SpectrumFollowsTheSixFilterDesignBandByBand)
{
    struct Case
    {
        double sampleRate;
        int blockSize;
    };
    const double bandEdges[][2] = { { 80, 150 }, { 250, 350 }, { 600, 1000 }, { 1500, 2500 }, { 3000, 5000 }, { 5000, 8000 }, { 8000, 12000 }, { 12000, 20000 } };

    // Small blocks as well as large: filter state must carry across blocks.
    for (const auto c : { Case { 48000.0, 4096 }, Case { 44100.0, 100 }, Case { 96000.0, 1 } })
    {
        // Bins of about 12 Hz and a thousand frames keep the low bands steady.
        const auto order = c.sampleRate > 50000.0 ? 13 : 12;
        NoiseGenerator generator (c.sampleRate);
        const auto power = measuredPower (hiss (generator, 1 << (order + 9), c.blockSize), order);
        const auto binHz = c.sampleRate / (1 << order);

        for (const auto& band : bandEdges)
        {
            auto measured = 0.0;
            auto expected = 0.0;
            for (auto bin = (size_t) std::ceil (band[0] / binHz); bin * binHz <= band[1]; ++bin)
            {
                measured += power[bin];
                expected += expectedPower (bin * binHz, c.sampleRate);
            }

            EXPECT_NEAR (10.0 * std::log10 (measured / expected), 0.0, 0.35)
                << band[0] << " to " << band[1] << " Hz at " << c.sampleRate << " Hz, blocks of " << c.blockSize;
        }
    }
}

TEST (NoiseGenerator, TwoGeneratorsHissUncorrelated)
{
    NoiseGenerator left (48000.0);
    NoiseGenerator right (48000.0);
    const auto a = hiss (left, 1 << 19, 512);
    const auto b = hiss (right, 1 << 19, 512);

    auto ab = 0.0, aa = 0.0, bb = 0.0;
    for (size_t n = 0; n < a.size(); ++n)
    {
        ab += (double) a[n] * b[n];
        aa += (double) a[n] * a[n];
        bb += (double) b[n] * b[n];
    }

    EXPECT_GT (aa, 0.0);
    EXPECT_LT (std::abs (ab / std::sqrt (aa * bb)), 0.03);
}

TEST (NoiseGenerator, StaysStableAndAudibleAtEveryHostRate)
{
    // Below 20 kHz the upper filter corners would sit at or above Nyquist.
    for (const auto rate : { 8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0 })
    {
        NoiseGenerator generator (rate);
        const auto signal = hiss (generator, (int) (10.0 * rate), 480);

        auto sum = 0.0;
        for (const auto sample : signal)
        {
            ASSERT_TRUE (std::isfinite (sample)) << rate;
            sum += (double) sample * sample;
        }

        const auto rms = std::sqrt (sum / (double) signal.size());
        EXPECT_GT (rms, 0.02) << rate;
        EXPECT_LT (rms, 0.5) << rate;
    }
}

TEST (NoiseGenerator, EmptyOrNegativeLengthsWriteNothing)
{
    NoiseGenerator generator (44100.0);
    float samples[] = { 0.25f, -0.25f };
    generator.processBuffer (samples, 0);
    generator.processBuffer (samples, -3);
    EXPECT_EQ (samples[0], 0.25f);
    EXPECT_EQ (samples[1], -0.25f);
}

// The 300 Hz peak (Q 3.2, +6.78 dB) lifts its band above the bands a third
// of an octave below and above it by these amounts: the designed chain's
// power averaged over the same FFT bins, worked out apart from the product.
// A peak of Q 2.8 lowers both by 0.33 dB. Twelve minutes of hiss from two
// fixed seeds keep the measurement within a few hundredths of a dB of the
// design.
TEST (NoiseGenerator, BumpAt300HzHasItsDesignedWidth)
{
    constexpr int order = 14;
    const auto binHz = 48000.0 / (1 << order);

    std::vector<double> power;
    for (const juce::uint64 salt : { juce::uint64 { 0 }, juce::uint64 { 1 } })
    {
        NoiseGenerator generator (48000.0, marrowtone::mixHissSeed (0x5eed, salt));
        const auto generatorsPower = measuredPower (hiss (generator, 1 << 24, 4096), order);
        power.resize (generatorsPower.size());
        for (size_t bin = 0; bin < power.size(); ++bin)
            power[bin] += generatorsPower[bin];
    }

    // Mean power of the bins within a sixth of an octave around centreHz.
    const auto band = [&] (double centreHz)
    {
        auto sum = 0.0;
        auto count = 0;
        for (size_t bin = 1; bin < power.size(); ++bin)
            if (const auto hz = (double) bin * binHz; hz >= centreHz * std::pow (2.0, -1.0 / 12.0) && hz < centreHz * std::pow (2.0, 1.0 / 12.0))
            {
                sum += power[bin];
                ++count;
            }
        return sum / count;
    };

    const auto peak = band (300.0);
    EXPECT_NEAR (10.0 * std::log10 (peak / band (300.0 * std::pow (2.0, -1.0 / 3.0))), 2.586, 0.15) << "300 Hz against 238 Hz";
    EXPECT_NEAR (10.0 * std::log10 (peak / band (300.0 * std::pow (2.0, 1.0 / 3.0))), 5.875, 0.15) << "300 Hz against 378 Hz";
}

namespace
{
// What a user hears with silence in: the processor's hiss alone, at 48 kHz,
// with a fixed seed so that the measurement is the same on every run.
juce::AudioBuffer<float> processorHiss (float noiseDecibels, int samples)
{
    TapeAudioProcessor processor;
    processor.setHissSeed (0x5eed);
    setParameter (processor, "noise", noiseDecibels);
    processor.prepareToPlay (48000.0, 480);

    juce::AudioBuffer<float> output (2, samples);
    output.clear();
    renderInBlocks (processor, output, 480);
    return output;
}
} // namespace

// The levels are those of uniform noise in [-0.5, 0.5) through the six
// designed filters at 48 kHz (the sum of the squared impulse response,
// worked out apart from the product), then the knob's decibels.
TEST (ProcessorHiss, IsAsLoudAsTheNoiseKnobSays)
{
    for (const auto& [knob, expectedDb] : { std::pair { 0.0f, -29.45 }, std::pair { -20.0f, -49.45 } })
    {
        const auto hiss = processorHiss (knob, 1 << 18);

        for (int channel = 0; channel < 2; ++channel)
            EXPECT_NEAR (juce::Decibels::gainToDecibels ((double) hiss.getRMSLevel (channel, 0, hiss.getNumSamples())), expectedDb, 0.25)
                << "noise at " << knob << " dB, channel " << channel;
    }
}
