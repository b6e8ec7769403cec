// Proves the renderer hands the processor exactly what a host would: the
// file's layout, the preset then the --set values, the chosen rate and block
// size; that raw it writes exactly what a fresh processor makes of those
// blocks, and that by default a click stays where it was in a file of any
// length.
#include "ProcessorHarness.h"
#include "ProcessorSetup.h"
#include "RenderFolder.h"
#include "Renderer.h"

#include "ParameterTable.h"
#include "PresetLibrary.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace marrowtone::render;

namespace
{
constexpr juce::uint64 hissSeed = 1234;

RenderOptions optionsFor (const RenderFolder& folder, int blockSize)
{
    RenderOptions options;
    options.inputPath = folder.file ("in.wav").getFullPathName();
    options.outputPath = folder.file ("out.wav").getFullPathName();
    options.blockSize = blockSize;
    return options;
}

// What a host without delay compensation hears from a fresh processor fed
// the same blocks, seeded as the renderer seeds it.
juce::AudioBuffer<float> processDirectly (juce::AudioBuffer<float> audio, double sampleRate, int blockSize)
{
    TapeAudioProcessor processor;
    const auto set = audio.getNumChannels() == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    processor.setBusesLayout ({ { set }, { set } });
    setParameter (processor, "noise", -30.0f);
    setParameter (processor, "saturation", 12.0f);
    setParameter (processor, "lowPass", 9000.0f);
    processor.setHissSeed (hissSeed);
    processor.prepareToPlay (sampleRate, blockSize);
    renderInBlocks (processor, audio, blockSize);
    return audio;
}
} // namespace

TEST (Renderer, RawWritesByteForByteWhatAFreshProcessorMakesOfHostSizedBlocks)
{
    struct Case
    {
        int channels;
        int samples;
        int blockSize;
    };

    // Lengths that are not whole blocks, and a block longer than the file.
    for (const auto& testCase : { Case { 1, 22050 + 37, 100 }, Case { 2, 30000, 512 }, Case { 2, 3000, 8192 } })
    {
        SCOPED_TRACE (juce::String (testCase.channels) + " channels, block " + juce::String (testCase.blockSize));
        constexpr double sampleRate = 44100.0;
        RenderFolder folder;
        const auto input = makeSine (testCase.channels, testCase.samples, sampleRate, 441.0, 0.5f);
        folder.writeWav ("in.wav", input, sampleRate);

        auto options = optionsFor (folder, testCase.blockSize);
        options.raw = true;
        options.seed = hissSeed;
        options.settings = { { marrowtone::noiseIndex, -30.0f },
                             { marrowtone::saturationIndex, 12.0f },
                             { marrowtone::lowPassIndex, 9000.0f } };
        const auto result = renderFile (options);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

        folder.writeWav ("expected.wav", processDirectly (input, sampleRate, testCase.blockSize), sampleRate, 24);
        EXPECT_EQ (folder.bytesOf ("out.wav"), folder.bytesOf ("expected.wav"));
        EXPECT_EQ (folder.fileNames(), juce::StringArray ("expected.wav", "in.wav", "out.wav"));

        // Not two silent files: the tone went through, faded in and 12 ms late.
        double writtenRate = 0.0;
        int bitDepth = 0;
        const auto written = folder.readWav ("out.wav", writtenRate, bitDepth);
        ASSERT_EQ (written.getNumSamples(), testCase.samples);
        EXPECT_EQ (bitDepth, 24);
        EXPECT_LT (written.getMagnitude (0, 500), 0.05f);
        EXPECT_GT (written.getMagnitude (0, testCase.samples), 0.3f);
    }
}

TEST (Renderer, AClickComesOutWhereItWentInWhateverTheFileLength)
{
    struct Case
    {
        int channels;
        int samples;
        int blockSize;
        int click;
    };

    // At 48 kHz the plug-in delays by 578 samples: files shorter than that,
    // a click on the first and on the last sample, a block longer than the
    // file and its delay together.
    constexpr double sampleRate = 48000.0;
    for (const auto& testCase : { Case { 1, 1, 64, 0 }, Case { 2, 100, 512, 40 }, Case { 2, 3000, 8192, 2999 },
                                  Case { 1, 22087, 100, 22086 }, Case { 2, 5000, 512, 0 } })
    {
        SCOPED_TRACE (juce::String (testCase.samples) + " samples, click at " + juce::String (testCase.click)
                      + ", block " + juce::String (testCase.blockSize));
        RenderFolder folder;
        juce::AudioBuffer<float> input (testCase.channels, testCase.samples);
        input.clear();
        for (int channel = 0; channel < testCase.channels; ++channel)
            input.setSample (channel, testCase.click, 0.5f);
        folder.writeWav ("in.wav", input, sampleRate);

        auto options = optionsFor (folder, testCase.blockSize);
        options.settings = { { marrowtone::noiseIndex, -80.0f },
                             { marrowtone::wowIndex, 0.0f },
                             { marrowtone::flutterIndex, 0.0f } };
        const auto result = renderFile (options);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

        double writtenRate = 0.0;
        int bitDepth = 0;
        const auto written = folder.readWav ("out.wav", writtenRate, bitDepth);
        ASSERT_EQ (written.getNumChannels(), testCase.channels);
        ASSERT_EQ (written.getNumSamples(), testCase.samples);

        for (int channel = 0; channel < testCase.channels; ++channel)
        {
            const auto* samples = written.getReadPointer (channel);
            const auto peak = std::max_element (samples, samples + testCase.samples,
                                                [] (float a, float b)
                                                { return std::abs (a) < std::abs (b); });
            EXPECT_EQ (peak - samples, testCase.click);
            // At full drive, not faded in: a click of 0.5 leaves the filters
            // at about 0.28.
            EXPECT_GT (std::abs (*peak), 0.2f);
        }
    }
}

TEST (Renderer, AnEmptyFileGivesAnEmptyFile)
{
    for (const auto raw : { false, true })
    {
        RenderFolder folder;
        folder.writeWav ("in.wav", juce::AudioBuffer<float> (2, 0), 48000.0);
        auto options = optionsFor (folder, 512);
        options.raw = raw;
        ASSERT_TRUE (renderFile (options).wasOk());

        double writtenRate = 0.0;
        int bitDepth = 0;
        const auto written = folder.readWav ("out.wav", writtenRate, bitDepth);
        EXPECT_EQ (written.getNumChannels(), 2);
        EXPECT_EQ (written.getNumSamples(), 0);
        EXPECT_EQ (writtenRate, 48000.0);
    }
}

TEST (Renderer, FailureLeavesAnExistingOutputUntouched)
{
    RenderFolder folder;
    folder.file ("in.wav").replaceWithText ("not audio at all");
    folder.file ("out.wav").replaceWithText ("an older render");

    const auto result = renderFile (optionsFor (folder, 512));

    EXPECT_TRUE (result.failed());
    EXPECT_EQ (folder.file ("out.wav").loadFileAsString(), "an older render");
    EXPECT_EQ (folder.fileNames().size(), 2);
}

TEST (ProcessorSetup, LayoutFollowsTheFileAndPreparesAtTheChosenRateAndBlock)
{
    for (const auto channels : { 1, 2 })
    {
        TapeAudioProcessor processor;
        RenderOptions options;
        options.blockSize = 333;

        ASSERT_TRUE (setUpProcessor (processor, options, channels, 96000.0).wasOk());

        EXPECT_EQ (processor.getTotalNumInputChannels(), channels);
        EXPECT_EQ (processor.getTotalNumOutputChannels(), channels);
        EXPECT_EQ (processor.getSampleRate(), 96000.0);
        EXPECT_EQ (processor.getBlockSize(), 333);
        EXPECT_TRUE (processor.isNonRealtime());
        EXPECT_EQ (processor.getLatencySamples(), 1154); // as reported at 96 kHz
    }
}

TEST (ProcessorSetup, SettingsOverrideThePresetTheyFollow)
{
    const auto options = [] (const marrowtone::FactoryPreset& preset)
    {
        RenderOptions result;
        result.presetName = preset.name;
        result.settings = { { marrowtone::wowIndex, 77.0f }, { marrowtone::lowPassIndex, 12345.6f } };
        return result;
    };

    // A preset that moves every parameter this test reads away from its
    // default, and has other values than the settings, so neither a skipped
    // preset nor settings applied before it can pass.
    const auto& presets = marrowtone::factoryPresets();
    const auto differs = [] (float value, marrowtone::ParameterIndex index)
    { return value != marrowtone::parameterTable[(size_t) index].defaultValue; };
    const auto preset = std::find_if (presets.begin(), presets.end(), [&] (const marrowtone::FactoryPreset& p)
                                      { return differs (p.saturation, marrowtone::saturationIndex) && differs (p.noise, marrowtone::noiseIndex)
                                            && differs (p.flutter, marrowtone::flutterIndex) && p.wow != 77.0f && p.lowPass != 12346.0f; });
    ASSERT_NE (preset, presets.end());

    TapeAudioProcessor processor;
    ASSERT_TRUE (setUpProcessor (processor, options (*preset), 2, 48000.0).wasOk());

    EXPECT_FLOAT_EQ (parameterValue (processor, "wow"), 77.0f);
    EXPECT_FLOAT_EQ (parameterValue (processor, "lowPass"), 12346.0f); // snapped like host automation
    EXPECT_FLOAT_EQ (parameterValue (processor, "saturation"), preset->saturation);
    EXPECT_FLOAT_EQ (parameterValue (processor, "noise"), preset->noise);
    EXPECT_FLOAT_EQ (parameterValue (processor, "flutter"), preset->flutter);
}
