// Loads the built VST3 and LV2 bundles through JUCE's own plug-in hosting and
// checks what a DAW sees: identity, parameters, layouts, latency (reported and
// heard), rendered audio (against the offline renderer) and a project-state
// round trip. The package checks run the same tests on the bundles taken out
// of the Debian package, named by MARROWTONE_VST3_BUNDLE and
// MARROWTONE_LV2_FOLDER in the environment.
#include "DelayMeasurement.h"
#include "ParameterTable.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

enum class Format
{
    vst3,
    lv2
};

std::string formatName (const testing::TestParamInfo<Format>& info)
{
    return info.param == Format::vst3 ? "VST3" : "LV2";
}

juce::String bundlePath (const char* variable, const char* builtPath)
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable (variable, {});
    return fromEnvironment.isNotEmpty() ? fromEnvironment : juce::String (builtPath);
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (Format format, double sampleRate = rate)
{
    juce::VST3PluginFormat vst3;
    juce::LV2PluginFormat lv2;
    juce::AudioPluginFormat& pluginFormat = format == Format::vst3 ? static_cast<juce::AudioPluginFormat&> (vst3) : lv2;

    juce::OwnedArray<juce::PluginDescription> types;
    if (format == Format::vst3)
        pluginFormat.findAllTypesForFile (types, bundlePath ("MARROWTONE_VST3_BUNDLE", MARROWTONE_VST3_BUNDLE));
    else
    {
        pluginFormat.searchPathsForPlugins (juce::FileSearchPath (bundlePath ("MARROWTONE_LV2_FOLDER", MARROWTONE_LV2_FOLDER)),
                                            true, false);
        pluginFormat.findAllTypesForFile (types, MARROWTONE_LV2_URI);
    }

    if (types.size() != 1)
        return {};

    juce::String error;
    auto instance = pluginFormat.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (100) == name)
            return parameter;
    return nullptr;
}

void setPlainValue (juce::AudioPluginInstance& plugin, const marrowtone::ParameterDefinition& definition, float value)
{
    auto* parameter = findParameter (plugin, definition.name);
    ASSERT_NE (parameter, nullptr) << definition.name;
    parameter->setValueNotifyingHost ((value - definition.minimum) / (definition.maximum - definition.minimum));
}

float plainValue (juce::AudioPluginInstance& plugin, const marrowtone::ParameterDefinition& definition)
{
    auto* parameter = findParameter (plugin, definition.name);
    return parameter == nullptr ? std::nanf ("") : definition.minimum + parameter->getValue() * (definition.maximum - definition.minimum);
}

const marrowtone::ParameterDefinition& definitionOf (marrowtone::ParameterIndex index)
{
    return marrowtone::parameterTable[(size_t) index];
}

// LV2 plug-ins hear parameter changes and report their values only while
// they run, so tests that set or read parameters let a block pass.
void processSilence (juce::AudioPluginInstance& plugin)
{
    juce::AudioBuffer<float> silence (2, blockSize);
    silence.clear();
    juce::MidiBuffer midi;
    plugin.processBlock (silence, midi);
}

class HostedPlugin : public testing::TestWithParam<Format>
{
};
} // namespace

TEST_P (HostedPlugin, ShowsItsIdentityParametersAndLayouts)
{
    auto plugin = loadPlugin (GetParam());
    ASSERT_NE (plugin, nullptr);

    const auto description = plugin->getPluginDescription();
    EXPECT_EQ (description.name, "Marrowtone");
    EXPECT_EQ (description.manufacturerName, "Quillfen");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_FALSE (plugin->acceptsMidi());

    // VST3 carries our version and parameter order; LV2 has neither notion
    // (its hosts order parameters themselves), so there we look them up by name.
    if (GetParam() == Format::vst3)
    {
        EXPECT_EQ (description.version, "1.4.1");
        for (size_t i = 0; i < marrowtone::parameterTable.size(); ++i)
            EXPECT_EQ (plugin->getParameters()[(int) i]->getName (100), marrowtone::parameterTable[i].name);
    }

    for (const auto& expected : marrowtone::parameterTable)
    {
        auto* parameter = findParameter (*plugin, expected.name);
        ASSERT_NE (parameter, nullptr) << expected.name;
        EXPECT_NEAR (parameter->getDefaultValue(),
                     (expected.defaultValue - expected.minimum) / (expected.maximum - expected.minimum), 1.0e-6)
            << expected.name;
    }

    juce::AudioProcessor::BusesLayout mono, monoToStereo;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    monoToStereo.inputBuses.add (juce::AudioChannelSet::mono());
    monoToStereo.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
    if (GetParam() == Format::vst3) // LV2 bundles publish one fixed layout
    {
        EXPECT_TRUE (plugin->checkBusesLayoutSupported (mono));
        EXPECT_FALSE (plugin->checkBusesLayoutSupported (monoToStereo));
    }
}

// What a DAW's delay compensation relies on: the latency the host reads,
// which the VST3 wrapper announces from the message thread once activated
// and LV2 through its latency port once run, matches the delay of a 1 kHz
// tone at -40 dBFS at default settings without the wobble (and the hiss at
// its floor, so that it cannot blur the phase).
TEST_P (HostedPlugin, ReportsTheLatencyItsOutputHasAtEveryRate)
{
    const std::pair<double, int> cases[] = { { 44100.0, 531 }, { 48000.0, 578 }, { 96000.0, 1154 }, { 192000.0, 2308 } };

    for (const auto& [hostRate, expectedLatency] : cases)
    {
        auto plugin = loadPlugin (GetParam(), hostRate);
        ASSERT_NE (plugin, nullptr);
        setPlainValue (*plugin, definitionOf (marrowtone::wowIndex), 0.0f);
        setPlainValue (*plugin, definitionOf (marrowtone::flutterIndex), 0.0f);
        setPlainValue (*plugin, definitionOf (marrowtone::noiseIndex), -80.0f);
        plugin->prepareToPlay (hostRate, blockSize);
        processSilence (*plugin);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

        EXPECT_EQ (plugin->getLatencySamples(), expectedLatency) << hostRate;
        EXPECT_NEAR (measuredDelayInSamples (*plugin, hostRate, blockSize, 1000.0, 0.01f), plugin->getLatencySamples(), 0.5)
            << hostRate;
        plugin->releaseResources();
    }
}

namespace
{
juce::File writeTestSignal (const juce::File& file)
{
    juce::AudioBuffer<float> signal (2, (int) rate * 2);
    for (int i = 0; i < signal.getNumSamples(); ++i)
    {
        const auto t = i / rate;
        signal.setSample (0, i, (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * t)));
        signal.setSample (1, i, (float) (0.3 * std::sin (juce::MathConstants<double>::twoPi * 3000.0 * t)));
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 24, {}, 0));
    writer->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples());
    return file;
}

juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return buffer;
}
} // namespace

TEST_P (HostedPlugin, RendersWhatTheOfflineRendererRenders)
{
    const juce::TemporaryFile input (".wav"), output (".wav");
    writeTestSignal (input.getFile());

    // The hiss is random per instance; at -80 dB it stays near 1e-5, far below
    // the tolerance, while a wrong drive, filter or delay would not.
    juce::ChildProcess renderer;
    ASSERT_TRUE (renderer.start (juce::StringArray { MARROWTONE_RENDER_TOOL, input.getFile().getFullPathName(),
                                                     output.getFile().getFullPathName(), "--set", "noise=-80",
                                                     "--set", "saturation=9", "--set", "wow=40", "--set", "lowPass=9000",
                                                     "--block", juce::String (blockSize) }));
    const auto rendererOutput = renderer.readAllProcessOutput();
    ASSERT_EQ (renderer.getExitCode(), 0u) << rendererOutput;
    const auto expected = readWav (output.getFile());
    ASSERT_EQ (expected.getNumChannels(), 2);

    auto plugin = loadPlugin (GetParam());
    ASSERT_NE (plugin, nullptr);
    setPlainValue (*plugin, definitionOf (marrowtone::noiseIndex), -80.0f);
    setPlainValue (*plugin, definitionOf (marrowtone::saturationIndex), 9.0f);
    setPlainValue (*plugin, definitionOf (marrowtone::wowIndex), 40.0f);
    setPlainValue (*plugin, definitionOf (marrowtone::lowPassIndex), 9000.0f);
    plugin->prepareToPlay (rate, blockSize);

    auto hosted = readWav (input.getFile());
    juce::MidiBuffer midi;
    for (int start = 0; start < hosted.getNumSamples(); start += blockSize)
    {
        juce::AudioBuffer<float> block (hosted.getArrayOfWritePointers(), 2, start, juce::jmin (blockSize, hosted.getNumSamples() - start));
        plugin->processBlock (block, midi);
    }

    ASSERT_EQ (hosted.getNumSamples(), expected.getNumSamples());
    float worst = 0.0f, loudest = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < hosted.getNumSamples(); ++i)
        {
            worst = juce::jmax (worst, std::abs (hosted.getSample (c, i) - expected.getSample (c, i)));
            loudest = juce::jmax (loudest, std::abs (expected.getSample (c, i)));
        }
    EXPECT_LT (worst, 1.0e-3f);
    EXPECT_GT (loudest, 0.1f);
}

TEST_P (HostedPlugin, ProjectStateRecallsEveryParameterInASecondInstance)
{
    auto first = loadPlugin (GetParam());
    ASSERT_NE (first, nullptr);
    const float values[] = { -7.25f, 9876.0f, -55.5f, 61.0f, 13.37f };
    for (size_t i = 0; i < marrowtone::parameterTable.size(); ++i)
        setPlainValue (*first, marrowtone::parameterTable[i], values[i]);

    first->prepareToPlay (rate, blockSize);
    processSilence (*first);

    juce::MemoryBlock state;
    first->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto second = loadPlugin (GetParam());
    ASSERT_NE (second, nullptr);
    second->prepareToPlay (rate, blockSize);
    second->setStateInformation (state.getData(), (int) state.getSize());
    processSilence (*second);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    for (size_t i = 0; i < marrowtone::parameterTable.size(); ++i)
        EXPECT_NEAR (plainValue (*second, marrowtone::parameterTable[i]), values[i], 0.006f) << marrowtone::parameterTable[i].id;
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, testing::Values (Format::vst3, Format::lv2), formatName);
