// Proves the tone-stage and hiss kernels compute JUCE's own filters, each
// built here from design parameters of its own: the 4x half-band oversampler
// against juce::dsp::Oversampling, the low-pass against
// juce::dsp::StateVariableFilter as its cutoff moves, and the pipelined biquad
// cascade against juce::IIRFilters one after another; each within -120 dB of
// its peak, on music, impulses, full-scale noise and silence, at four rates
// and four block sizes, in mono and stereo (across a reset mid-stream where
// the kernel has one). Then the real processor, whose channels run side by
// side in every kernel, gives a stereo channel exactly what it gives mono.
#include "DemoMusic.h"
#include "HalfBandOversampler.h"
#include "NoiseGenerator.h"
#include "PipelinedBiquadCascade.h"
#include "ProcessorHarness.h"
#include "SaturationCurve.h"
#include "StateVariableLowPass.h"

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

// Exactly the same samples; names the first that differs.
::testing::AssertionResult sameSamples (const std::vector<float>& actual, const std::vector<float>& expected)
{
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " samples against " << expected.size();
    for (size_t n = 0; n < expected.size(); ++n)
        if (actual[n] != expected[n])
            return ::testing::AssertionFailure() << "sample " << n << ": " << actual[n] << " against " << expected[n];
    return ::testing::AssertionSuccess();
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

// JUCE has deprecated the filter our kernel replaced. It stays the reference
// here, so its constructor, the one deprecated call, is made in this place
// alone, with the deprecation warning silenced.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
struct ReplacedStateVariableFilter : juce::dsp::StateVariableFilter::Filter<float>
{
    explicit ReplacedStateVariableFilter (ParametersPtr parameters) : Filter (std::move (parameters)) {}
};
#pragma GCC diagnostic pop

using PlainLowPass = juce::dsp::ProcessorDuplicator<ReplacedStateVariableFilter,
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
            marrowtone::saturateFrames (frames, 4 * n, numChannels);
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
                for (size_t i = 0; i < up.getNumSamples(); ++i)
                    up.setSample ((int) channel, (int) i, marrowtone::saturate (up.getSample ((int) channel, (int) i)));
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

namespace
{
// Biquads of every kind the cascade may hold, from a gentle shelf to a narrow
// peak and corners near the top of the band; a cascade of n sections takes
// the first n. Corners are held below 0.45 of the rate, where the designs
// are stable.
struct Section
{
    enum class Kind
    {
        lowPass,
        highPass,
        peak,
        lowShelf,
        highShelf
    } kind;
    double hz, q, gainDb;
};

const Section sections[] {
    { Section::Kind::highPass, 25.0, 0.5, 0.0 },
    { Section::Kind::peak, 450.0, 6.0, 9.0 },
    { Section::Kind::lowShelf, 180.0, 0.7, -6.0 },
    { Section::Kind::peak, 2500.0, 0.2, -14.0 },
    { Section::Kind::highShelf, 6000.0, 0.4, -20.0 },
    { Section::Kind::lowPass, 15000.0, 1.2, 0.0 },
    { Section::Kind::peak, 9000.0, 12.0, 4.0 },
    { Section::Kind::highShelf, 20000.0, 2.0, 3.0 },
};

juce::IIRCoefficients design (const Section& section, double rate)
{
    const auto hz = juce::jmin (section.hz, rate * 0.45);
    const auto gain = (float) juce::Decibels::decibelsToGain (section.gainDb);
    switch (section.kind)
    {
        case Section::Kind::lowPass:
            return juce::IIRCoefficients::makeLowPass (rate, hz, section.q);
        case Section::Kind::highPass:
            return juce::IIRCoefficients::makeHighPass (rate, hz, section.q);
        case Section::Kind::peak:
            return juce::IIRCoefficients::makePeakFilter (rate, hz, section.q, gain);
        case Section::Kind::lowShelf:
            return juce::IIRCoefficients::makeLowShelf (rate, hz, section.q, gain);
        case Section::Kind::highShelf:
            return juce::IIRCoefficients::makeHighShelf (rate, hz, section.q, gain);
    }
    return {};
}

// The cascade of numSections, one per channel (side by side in stereo),
// against that many juce::IIRFilters run one after another on each channel.
template <int numSections>
void expectCascadeFiltersLikeJucesBiquads()
{
    forEveryCase ([] (double rate, int blockSize, int numChannels, Material material)
                  {
        auto input = makeMaterial (material, rate, numChannels, lengthFor (blockSize));
        auto ours = input, theirs = input;

        std::array<marrowtone::PipelinedBiquadCascade<numSections>, 2> cascades;
        std::array<std::array<juce::IIRFilter, (size_t) numSections>, 2> plain;
        for (size_t channel = 0; channel < 2; ++channel)
        {
            for (size_t s = 0; s < (size_t) numSections; ++s)
            {
                cascades[channel].addSection (design (sections[s], rate));
                plain[channel][s].setCoefficients (design (sections[s], rate));
            }
        }

        inBlocks (ours, blockSize, [&] (juce::AudioBuffer<float>& block, int, bool)
        {
            if (numChannels == 2)
                marrowtone::PipelinedBiquadCascade<numSections>::template processSideBySide<2> (
                    { &cascades[0], &cascades[1] }, { block.getWritePointer (0), block.getWritePointer (1) }, block.getNumSamples());
            else
                cascades[0].process (block.getWritePointer (0), block.getNumSamples());
        });
        inBlocks (theirs, blockSize, [&] (juce::AudioBuffer<float>& block, int, bool)
        {
            for (int channel = 0; channel < numChannels; ++channel)
                for (auto& filter : plain[(size_t) channel])
                    filter.processSamples (block.getWritePointer (channel), block.getNumSamples());
        });

        expectMatches (flatten (ours), flatten (theirs),
                       std::to_string (numSections) + " sections, " + describe (rate, blockSize, numChannels, material)); });
}
} // namespace

TEST (PipelinedBiquadCascade, FiltersLikeJucesBiquadsOneAfterAnother)
{
    expectCascadeFiltersLikeJucesBiquads<1>();
    expectCascadeFiltersLikeJucesBiquads<6>();
    expectCascadeFiltersLikeJucesBiquads<8>();
}

TEST (NoiseGenerator, APairSideBySideGivesEachGeneratorItsOwnHiss)
{
    for (const auto rate : rates)
    {
        for (const auto blockSize : blockSizes)
        {
            const auto length = (size_t) lengthFor (blockSize);
            marrowtone::NoiseGenerator left (rate, 5), right (rate, 6), leftAlone (rate, 5), rightAlone (rate, 6);
            std::vector<float> pair[2], alone[2];
            for (auto* channels : { pair, alone })
                for (int k = 0; k < 2; ++k)
                    channels[k].resize (length);

            for (size_t start = 0; start < length; start += (size_t) blockSize)
            {
                const auto n = (int) std::min ((size_t) blockSize, length - start);
                marrowtone::NoiseGenerator::processPair (left, pair[0].data() + start, right, pair[1].data() + start, n);
                leftAlone.processBuffer (alone[0].data() + start, n);
                rightAlone.processBuffer (alone[1].data() + start, n);
            }

            EXPECT_TRUE (sameSamples (pair[0], alone[0])) << rate << " Hz, blocks of " << blockSize;
            EXPECT_TRUE (sameSamples (pair[1], alone[1])) << rate << " Hz, blocks of " << blockSize;
        }
    }
}

TEST (TapeChain, ProcessorGivesAStereoChannelExactlyWhatItGivesMono)
{
    // Seeded, so channel 0 hisses the same in both layouts; both channels of
    // the stereo input are equal, so its mean level, and with it the
    // low-pass cutoff, is that of the mono input. The drive changes every
    // block, so its ramps run between different gains.
    constexpr juce::uint64 seed = 2024;
    for (const auto rate : rates)
    {
        for (const auto blockSize : blockSizes)
        {
            // Long enough for the music to come through the 12 ms of delay.
            const auto length = juce::jmax (lengthFor (blockSize), (int) (rate * 0.03));
            const auto music = makeMaterial (Material::music, rate, 1, length);
            juce::AudioBuffer<float> stereo (2, music.getNumSamples());
            stereo.copyFrom (0, 0, music, 0, 0, music.getNumSamples());
            stereo.copyFrom (1, 0, music, 0, 0, music.getNumSamples());
            auto mono = music;

            for (auto* buffer : { &stereo, &mono })
            {
                TapeAudioProcessor processor;
                const auto layout = buffer->getNumChannels() == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
                ASSERT_TRUE (processor.setBusesLayout ({ { layout }, { layout } }));
                processor.setHissSeed (seed);
                setParameter (processor, "wow", 40.0f);
                setParameter (processor, "flutter", 60.0f);
                setParameter (processor, "noise", -30.0f);
                processor.prepareToPlay (rate, blockSize);
                inBlocks (*buffer, blockSize, [&] (juce::AudioBuffer<float>& block, int start, bool)
                          {
                    setParameter (processor, "saturation", (float) ((start / blockSize) % 5) * 6.0f);
                    process (processor, block); });
            }

            const std::vector<float> left (stereo.getReadPointer (0), stereo.getReadPointer (0) + stereo.getNumSamples());
            EXPECT_TRUE (sameSamples (left, flatten (mono))) << describe (rate, blockSize, 1, Material::music);
            EXPECT_GT (mono.getRMSLevel (0, 0, mono.getNumSamples()), 0.05f) << describe (rate, blockSize, 1, Material::music);
        }
    }
}
