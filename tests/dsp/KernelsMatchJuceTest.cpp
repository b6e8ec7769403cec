// Proves the tone-stage and hiss kernels compute JUCE's own filters: the 4x
// half-band oversampler against juce::dsp::Oversampling, the low-pass against
// juce::dsp::StateVariableFilter, the hiss against six juce::IIRFilters fed the
// same random sequence, and the whole chain built from them against the plain
// chain of JUCE objects it replaced; each within -120 dB of its peak, on music,
// impulses, full-scale noise and silence, at four rates and four block sizes,
// in mono and stereo, across a reset mid-stream.
#include "DemoMusic.h"
#include "HalfBandOversampler.h"
#include "NoiseGenerator.h"
#include "ProcessorHarness.h"
#include "SaturationCurve.h"
#include "StateVariableLowPass.h"
#include "WahFlutter.h"

#include <gtest/gtest.h>

// The reference low-pass is JUCE 7's deprecated state-variable filter.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
#include <juce_dsp/juce_dsp.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <map>
#include <string>
#include <vector>

namespace
{
constexpr double rates[] { 44100.0, 48000.0, 96000.0, 192000.0 };
constexpr int blockSizes[] { 1, 17, 512, 4096 };
constexpr int channelCounts[] { 1, 2 };

enum class Material
{
    music,
    impulses,
    noise,
    silence
};
constexpr Material materials[] { Material::music, Material::impulses, Material::noise, Material::silence };
const char* const materialNames[] { "music", "impulses", "full-scale noise", "silence" };

// Long enough to cross several blocks of every size, with a reset half way.
int lengthFor (int blockSize) { return juce::jmax (3 * blockSize, 2000); }

const juce::AudioBuffer<float>& demoMusic (double rate)
{
    static std::map<double, juce::AudioBuffer<float>> cache;
    auto& music = cache[rate];
    if (music.getNumSamples() == 0)
        music = marrowtone::demo::composeDemoMusic (lengthFor (4096) / rate + 0.01, rate);
    return music;
}

juce::AudioBuffer<float> makeMaterial (Material material, double rate, int numChannels, int numSamples)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    buffer.clear();
    juce::Random random (0x5eed);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);
        switch (material)
        {
            case Material::music:
                buffer.copyFrom (channel, 0, demoMusic (rate), channel, 0, numSamples);
                break;
            case Material::impulses:
                // Full-scale clicks of both signs at uneven spacing, different per channel.
                for (int n = 3 + 5 * channel, k = 0; n < numSamples; n += 211 + 97 * (k % 5), ++k)
                    samples[n] = k % 2 == 0 ? 1.0f : -1.0f;
                break;
            case Material::noise:
                for (int n = 0; n < numSamples; ++n)
                    samples[n] = random.nextFloat() * 2.0f - 1.0f;
                break;
            case Material::silence:
                break;
        }
    }
    return buffer;
}

std::string describe (double rate, int blockSize, int numChannels, Material material)
{
    return std::to_string ((int) rate) + " Hz, blocks of " + std::to_string (blockSize) + ", "
        + std::to_string (numChannels) + " channel(s), " + materialNames[(int) material];
}

// Within 1e-6 of the reference's peak; silence must stay exactly silent.
void expectMatches (const std::vector<float>& actual, const std::vector<float>& expected, const std::string& what)
{
    ASSERT_EQ (actual.size(), expected.size()) << what;
    auto peak = 0.0, largestError = 0.0;
    for (size_t n = 0; n < expected.size(); ++n)
    {
        peak = std::max (peak, (double) std::abs (expected[n]));
        largestError = std::max (largestError, std::abs ((double) actual[n] - (double) expected[n]));
    }
    EXPECT_LE (largestError, 1.0e-6 * peak) << what << " (peak " << peak << ")";
}

// Drives fn over every rate, block size, channel count and material.
template <typename Check>
void forEveryCase (Check check)
{
    for (const auto rate : rates)
        for (const auto blockSize : blockSizes)
            for (const auto numChannels : channelCounts)
                for (const auto material : materials)
                    check (rate, blockSize, numChannels, material);
}

// Runs the block in pieces of blockSize, resetting half way, and hands each
// piece to process (buffer view, piece index).
template <typename Process>
void inBlocks (juce::AudioBuffer<float>& buffer, int blockSize, Process process)
{
    for (int start = 0, piece = 0; start < buffer.getNumSamples(); start += blockSize, ++piece)
    {
        const auto length = juce::jmin (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        process (view, start, start < buffer.getNumSamples() / 2 && start + length >= buffer.getNumSamples() / 2);
    }
}

std::vector<float> flatten (const juce::AudioBuffer<float>& buffer)
{
    std::vector<float> samples;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        samples.insert (samples.end(), buffer.getReadPointer (channel), buffer.getReadPointer (channel) + buffer.getNumSamples());
    return samples;
}

// ---- The plain hiss: JUCE's random generator and six JUCE biquads ----------

class PlainHiss
{
public:
    PlainHiss (double rate, juce::int64 seed) :
        random (seed)
    {
        // The cassette hiss voicing, corners held below 0.45 of the rate.
        const auto corner = [rate] (double hz)
        { return juce::jmin (hz, rate * 0.45); };
        const auto gain = [] (double db)
        { return (float) juce::Decibels::decibelsToGain (db); };
        filters[0].setCoefficients (juce::IIRCoefficients::makeHighPass (rate, corner (30.0), 1.0 / std::sqrt (2.0)));
        filters[1].setCoefficients (juce::IIRCoefficients::makePeakFilter (rate, corner (300.0), 3.2, gain (6.78)));
        filters[2].setCoefficients (juce::IIRCoefficients::makePeakFilter (rate, corner (5260.0), 0.87, gain (-0.92)));
        filters[3].setCoefficients (juce::IIRCoefficients::makePeakFilter (rate, corner (1840.0), 0.08, gain (-10.8)));
        filters[4].setCoefficients (juce::IIRCoefficients::makeHighShelf (rate, corner (4970.0), 0.1, gain (-18.52)));
        filters[5].setCoefficients (juce::IIRCoefficients::makeHighShelf (rate, corner (9000.0), 0.1, gain (-5.0)));
    }

    void processBuffer (float* samples, int numSamples)
    {
        for (int i = 0; i < numSamples; ++i)
            samples[i] = random.nextFloat() - 0.5f;
        for (auto& filter : filters)
            filter.processSamples (samples, numSamples);
    }

private:
    juce::Random random;
    std::array<juce::IIRFilter, 6> filters;
};

using PlainLowPass = juce::dsp::ProcessorDuplicator<juce::dsp::StateVariableFilter::Filter<float>,
                                                    juce::dsp::StateVariableFilter::Parameters<float>>;

std::unique_ptr<juce::dsp::Oversampling<float>> makePlainOversampler (int blockSize)
{
    auto oversampler = std::make_unique<juce::dsp::Oversampling<float>> (
        2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, false);
    oversampler->initProcessing ((size_t) blockSize);
    return oversampler;
}

// The low-pass cutoffs the blocks step through: the quiet default, a closed
// filter, the 1 Hz floor and the highest value the processor allows.
float cutoffForPiece (int start, int blockSize, double rate)
{
    const float cutoffs[] { 18000.0f, 8000.0f, 1.0f, (float) (rate * 0.5 - 1.0), 440.0f };
    return cutoffs[(size_t) (start / blockSize) % std::size (cutoffs)];
}
} // namespace

TEST (HalfBandOversampler, UpAndDownSamplesLikeJucesHalfBandIirOversampler)
{
    forEveryCase ([] (double rate, int blockSize, int numChannels, Material material)
                  {
        const auto what = describe (rate, blockSize, numChannels, material);
        auto input = makeMaterial (material, rate, numChannels, lengthFor (blockSize));
        auto ours = input, theirs = input;
        std::vector<float> oursUp, theirsUp;

        marrowtone::HalfBandOversampler oversampler (blockSize);
        auto plain = makePlainOversampler (blockSize);
        EXPECT_EQ (oversampler.getLatencyInSamples(), plain->getLatencyInSamples()) << what;

        inBlocks (ours, blockSize, [&] (juce::AudioBuffer<float>& block, int, bool reset)
        {
            if (reset)
                oversampler.reset();
            const auto n = block.getNumSamples();
            auto* frames = oversampler.processSamplesUp (block.getArrayOfReadPointers(), numChannels, n);
            for (int channel = 0; channel < numChannels; ++channel)
                for (int i = 0; i < 4 * n; ++i)
                    oursUp.push_back (frames[2 * i + channel]);
            marrowtone::saturate (frames, 8 * n);
            oversampler.processSamplesDown (block.getArrayOfWritePointers(), numChannels, n);
        });
        inBlocks (theirs, blockSize, [&] (juce::AudioBuffer<float>& block, int, bool reset)
        {
            if (reset)
                plain->reset();
            juce::dsp::AudioBlock<float> audio (block);
            auto up = plain->processSamplesUp (audio);
            for (size_t channel = 0; channel < (size_t) numChannels; ++channel)
                theirsUp.insert (theirsUp.end(), up.getChannelPointer (channel), up.getChannelPointer (channel) + up.getNumSamples());
            for (size_t channel = 0; channel < up.getNumChannels(); ++channel)
                marrowtone::saturate (up.getChannelPointer (channel), (int) up.getNumSamples());
            plain->processSamplesDown (audio);
        });

        expectMatches (oursUp, theirsUp, what + ", up-sampled");
        expectMatches (flatten (ours), flatten (theirs), what + ", down-sampled"); });
}

TEST (StateVariableLowPass, FiltersLikeJucesStateVariableFilterAsTheCutoffMoves)
{
    forEveryCase ([] (double rate, int blockSize, int numChannels, Material material)
                  {
        auto input = makeMaterial (material, rate, numChannels, lengthFor (blockSize));
        auto ours = input, theirs = input;

        marrowtone::StateVariableLowPass lowPass;
        inBlocks (ours, blockSize, [&] (juce::AudioBuffer<float>& block, int start, bool reset)
        {
            if (reset)
                lowPass.reset();
            lowPass.setCutOffFrequency (rate, cutoffForPiece (start, blockSize, rate));
            lowPass.process (block.getArrayOfWritePointers(), numChannels, block.getNumSamples());
        });

        PlainLowPass plain;
        plain.prepare ({ rate, (juce::uint32) blockSize, (juce::uint32) numChannels });
        plain.state->type = juce::dsp::StateVariableFilter::Parameters<float>::Type::lowPass;
        inBlocks (theirs, blockSize, [&] (juce::AudioBuffer<float>& block, int start, bool reset)
        {
            if (reset)
                plain.reset();
            plain.state->setCutOffFrequency (rate, cutoffForPiece (start, blockSize, rate));
            juce::dsp::AudioBlock<float> audio (block);
            plain.process (juce::dsp::ProcessContextReplacing<float> (audio));
        });

        expectMatches (flatten (ours), flatten (theirs), describe (rate, blockSize, numChannels, material)); });
}

TEST (NoiseGenerator, SeededHissIsJucesSixBiquadsOnTheSameRandomSequence)
{
    for (const auto rate : rates)
    {
        for (const auto blockSize : blockSizes)
        {
            const auto what = std::to_string ((int) rate) + " Hz, blocks of " + std::to_string (blockSize);
            const auto length = (size_t) lengthFor (blockSize);

            // New generators half way, as every prepareToPlay makes; one
            // alone, and a stereo pair whose filters run side by side.
            for (const juce::int64 seed : { 1234, 987654321 })
            {
                NoiseGenerator single (rate, seed), left (rate, seed + 1), right (rate, seed + 2);
                PlainHiss plainSingle (rate, seed), plainLeft (rate, seed + 1), plainRight (rate, seed + 2);
                std::vector<float> ours[3], theirs[3];
                for (auto* channels : { ours, theirs })
                    for (int k = 0; k < 3; ++k)
                        channels[k].resize (length);

                for (size_t start = 0; start < length; start += (size_t) blockSize)
                {
                    const auto n = (int) std::min ((size_t) blockSize, length - start);
                    single.processBuffer (ours[0].data() + start, n);
                    NoiseGenerator::processPair (left, ours[1].data() + start, right, ours[2].data() + start, n);
                    plainSingle.processBuffer (theirs[0].data() + start, n);
                    plainLeft.processBuffer (theirs[1].data() + start, n);
                    plainRight.processBuffer (theirs[2].data() + start, n);
                }
                for (int k = 0; k < 3; ++k)
                    expectMatches (ours[k], theirs[k], what + ", seed " + std::to_string (seed) + ", generator " + std::to_string (k));
            }
        }
    }
}

namespace
{
// The drive steps 0, 6, 12, 18, 24 dB from block to block, so its ramps run
// between different gains.
float driveForPiece (int start, int blockSize)
{
    return (float) ((start / blockSize) % 5) * 6.0f;
}

// The processor's chain (drive ramp, 4x oversampled saturation, level-driven
// low-pass, wow and flutter, hiss) around a given oversampler, low-pass and
// hiss, so the kernels and the JUCE objects they replaced run the same steps.
template <typename Tone, typename Hiss>
std::vector<float> runChain (juce::AudioBuffer<float> audio, double rate, int blockSize, Tone& tone, std::array<Hiss, 2>& hiss)
{
    const auto numChannels = audio.getNumChannels();
    std::array<std::unique_ptr<WahFlutter>, 2> wahFlutters { std::make_unique<WahFlutter> (rate), std::make_unique<WahFlutter> (rate) };
    juce::AudioBuffer<float> noise (2, blockSize);
    noise.clear();
    auto previousGain = 0.0f;

    inBlocks (audio, blockSize, [&] (juce::AudioBuffer<float>& block, int start, bool)
              {
        const auto n = block.getNumSamples();
        const auto gain = juce::Decibels::decibelsToGain (driveForPiece (start, blockSize));
        block.applyGainRamp (0, n, previousGain, gain);
        previousGain = gain;
        tone.saturate (block);

        auto level = 0.0f;
        for (int channel = 0; channel < numChannels; ++channel)
            level += block.getRMSLevel (channel, 0, n);
        level /= (float) numChannels;
        tone.lowPass (block, juce::jlimit (1.0f, (float) (rate * 0.5 - 1.0), 18000.0f - 18000.0f * level));

        for (int channel = 0; channel < numChannels; ++channel)
            wahFlutters[(size_t) channel]->processSamples (block.getWritePointer (channel), n, 40.0f, 60.0f);
        if constexpr (std::is_same_v<Hiss, NoiseGenerator>)
        {
            if (numChannels == 2)
                NoiseGenerator::processPair (hiss[0], noise.getWritePointer (0), hiss[1], noise.getWritePointer (1), n);
            else
                hiss[0].processBuffer (noise.getWritePointer (0), n);
        }
        else
        {
            for (int channel = 0; channel < numChannels; ++channel)
                hiss[(size_t) channel].processBuffer (noise.getWritePointer (channel), n);
        }
        noise.applyGain (0.1f);
        for (int channel = 0; channel < numChannels; ++channel)
            block.addFrom (channel, 0, noise, channel, 0, n); });
    return flatten (audio);
}

struct KernelTone
{
    KernelTone (double sampleRate, int blockSize) :
        rate (sampleRate),
        oversampler (blockSize)
    {
    }

    void saturate (juce::AudioBuffer<float>& block)
    {
        const auto n = block.getNumSamples();
        auto* frames = oversampler.processSamplesUp (block.getArrayOfReadPointers(), block.getNumChannels(), n);
        marrowtone::saturate (frames, 8 * n);
        oversampler.processSamplesDown (block.getArrayOfWritePointers(), block.getNumChannels(), n);
    }

    void lowPass (juce::AudioBuffer<float>& block, float cutoff)
    {
        filter.setCutOffFrequency (rate, cutoff);
        filter.process (block.getArrayOfWritePointers(), block.getNumChannels(), block.getNumSamples());
    }

    double rate;
    marrowtone::HalfBandOversampler oversampler;
    marrowtone::StateVariableLowPass filter;
};

struct JuceTone
{
    JuceTone (double sampleRate, int blockSize, int numChannels) :
        rate (sampleRate),
        oversampler (makePlainOversampler (blockSize))
    {
        filter.prepare ({ rate, (juce::uint32) blockSize, (juce::uint32) numChannels });
        filter.state->type = juce::dsp::StateVariableFilter::Parameters<float>::Type::lowPass;
    }

    void saturate (juce::AudioBuffer<float>& block)
    {
        juce::dsp::AudioBlock<float> audio (block);
        auto up = oversampler->processSamplesUp (audio);
        for (size_t channel = 0; channel < up.getNumChannels(); ++channel)
            for (size_t i = 0; i < up.getNumSamples(); ++i)
                up.getChannelPointer (channel)[i] = marrowtone::saturate (up.getChannelPointer (channel)[i]);
        oversampler->processSamplesDown (audio);
    }

    void lowPass (juce::AudioBuffer<float>& block, float cutoff)
    {
        filter.state->setCutOffFrequency (rate, cutoff);
        juce::dsp::AudioBlock<float> audio (block);
        filter.process (juce::dsp::ProcessContextReplacing<float> (audio));
    }

    double rate;
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    PlainLowPass filter;
};
} // namespace

TEST (TapeChain, KernelChainWithHissMatchesTheJuceChainItReplaced)
{
    for (const auto rate : rates)
    {
        for (const auto blockSize : blockSizes)
        {
            for (const auto numChannels : channelCounts)
            {
                const auto input = makeMaterial (Material::music, rate, numChannels, lengthFor (blockSize));

                KernelTone kernels (rate, blockSize);
                std::array<NoiseGenerator, 2> hiss { NoiseGenerator (rate, 11), NoiseGenerator (rate, 12) };
                const auto ours = runChain (input, rate, blockSize, kernels, hiss);

                JuceTone juceObjects (rate, blockSize, numChannels);
                std::array<PlainHiss, 2> plainHiss { PlainHiss (rate, 11), PlainHiss (rate, 12) };
                const auto theirs = runChain (input, rate, blockSize, juceObjects, plainHiss);

                expectMatches (ours, theirs, describe (rate, blockSize, numChannels, Material::music));
            }
        }
    }
}

TEST (TapeChain, ProcessorWithSeededHissMatchesTheJuceChainItReplaced)
{
    constexpr juce::uint64 seed = 2024;
    for (const auto rate : rates)
    {
        for (const auto blockSize : blockSizes)
        {
            for (const auto numChannels : channelCounts)
            {
                auto audio = makeMaterial (Material::music, rate, numChannels, lengthFor (blockSize));

                JuceTone juceObjects (rate, blockSize, numChannels);
                std::array<PlainHiss, 2> plainHiss { PlainHiss (rate, (juce::int64) mixHissSeed (seed, 0)),
                                                     PlainHiss (rate, (juce::int64) mixHissSeed (seed, 1)) };
                const auto theirs = runChain (audio, rate, blockSize, juceObjects, plainHiss);

                TapeAudioProcessor processor;
                const auto layout = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
                ASSERT_TRUE (processor.setBusesLayout ({ { layout }, { layout } }));
                processor.setHissSeed (seed);
                setParameter (processor, "wow", 40.0f);
                setParameter (processor, "flutter", 60.0f);
                processor.prepareToPlay (rate, blockSize);
                inBlocks (audio, blockSize, [&] (juce::AudioBuffer<float>& block, int start, bool)
                          {
                    setParameter (processor, "saturation", driveForPiece (start, blockSize));
                    process (processor, block); });

                expectMatches (flatten (audio), theirs, "processor " + describe (rate, blockSize, numChannels, Material::music));
            }
        }
    }
}
