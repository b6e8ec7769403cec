// Loads the built VST3 and LV2 bundles through JUCE's own plug-in hosting and
// checks what a DAW sees: identity, parameters, layouts, latency (reported and
// heard), rendered audio (against the offline renderer) and a project-state
// round trip. The package checks run the same tests on the bundles taken out
// of the Debian package, named by MARROWTONE_VST3_BUNDLE and
// MARROWTONE_LV2_FOLDER in the environment.
#include "BuiltBundles.h"
#include "DelayMeasurement.h"
#include "ParameterTable.h"
#include "SignalAnalysis.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

// The VST3 interfaces themselves, to stop and start processing as a host does.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY
#include <map>

#if JUCE_LINUX
#include "ImageSharpness.h"
#include "X11Screenshot.h"
#elif JUCE_WINDOWS
#include <windows.h>
#endif

using namespace built_bundles;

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

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (Format format, double sampleRate = rate)
{
    std::unique_ptr<juce::AudioPluginFormat> pluginFormat;
    juce::OwnedArray<juce::PluginDescription> types;
    if (format == Format::vst3)
    {
        pluginFormat = std::make_unique<juce::VST3PluginFormat>();
        pluginFormat->findAllTypesForFile (types, builtVst3PluginFile());
    }
#if JUCE_PLUGINHOST_LV2
    else
    {
        pluginFormat = std::make_unique<juce::LV2PluginFormat>();
        pluginFormat->searchPathsForPlugins (juce::FileSearchPath (bundlePath ("MARROWTONE_LV2_FOLDER", MARROWTONE_LV2_FOLDER)),
                                             true, false);
        pluginFormat->findAllTypesForFile (types, MARROWTONE_LV2_URI);
    }
#endif

    if (types.size() != 1)
        return {};

    juce::String error;
    auto instance = pluginFormat->createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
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

// Runs the message loop until condition holds. A plug-in tells its host of
// a new latency or restored values through messages, some sent on its own
// timers; a loaded machine delivers them late, so the wait has no fixed
// length, only a cap for what never comes.
template <typename Condition>
void dispatchMessagesUntil (Condition condition)
{
    const auto start = juce::Time::getMillisecondCounter();
    while (!condition() && juce::Time::getMillisecondCounter() - start < 30000)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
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

    // Both carry our parameter order (the LV2 as its control ports' order);
    // only the VST3 carries our version as JUCE reads it.
    if (GetParam() == Format::vst3)
    {
        EXPECT_EQ (description.version, "1.4.1");
    }
    ASSERT_GE (plugin->getParameters().size(), (int) marrowtone::parameterTable.size());
    for (size_t i = 0; i < marrowtone::parameterTable.size(); ++i)
        EXPECT_EQ (plugin->getParameters()[(int) i]->getName (100), marrowtone::parameterTable[i].name);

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
        plugin->prepareToPlay (hostRate, blockSize);
        setPlainValue (*plugin, definitionOf (marrowtone::wowIndex), 0.0f);
        setPlainValue (*plugin, definitionOf (marrowtone::flutterIndex), 0.0f);
        setPlainValue (*plugin, definitionOf (marrowtone::noiseIndex), -80.0f);
        processSilence (*plugin);
        dispatchMessagesUntil ([&]
                               { return plugin->getLatencySamples() == expectedLatency; });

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
    const auto signal = makeTwoToneSignal (rate);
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

// The settings of the render comparisons, applied to a hosted plug-in that
// then processes the buffer in place in host-sized blocks. As in a DAW, the
// plug-in is prepared first: JUCE's LV2 hosting builds a new instance in
// prepareToPlay from the control ports' values, which parameter changes
// reach only when a block is processed.
void renderWithComparisonSettings (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer)
{
    plugin.prepareToPlay (rate, blockSize);
    setPlainValue (plugin, definitionOf (marrowtone::noiseIndex), -80.0f);
    setPlainValue (plugin, definitionOf (marrowtone::saturationIndex), 9.0f);
    setPlainValue (plugin, definitionOf (marrowtone::wowIndex), 40.0f);
    setPlainValue (plugin, definitionOf (marrowtone::lowPassIndex), 9000.0f);

    juce::MidiBuffer midi;
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, juce::jmin (blockSize, buffer.getNumSamples() - start));
        plugin.processBlock (block, midi);
    }
}
} // namespace

TEST_P (HostedPlugin, RendersWhatTheOfflineRendererRenders)
{
    const juce::TemporaryFile input (".wav"), output (".wav");
    writeTestSignal (input.getFile());

    // The hiss is random per instance; at -80 dB it stays near 1e-5, far below
    // the tolerance, while a wrong drive, filter or delay would not. Raw, as
    // this host plays a fresh instance: uncompensated and fading in.
    juce::ChildProcess renderer;
    ASSERT_TRUE (renderer.start (juce::StringArray { bundlePath ("MARROWTONE_RENDER_TOOL", MARROWTONE_RENDER_TOOL), input.getFile().getFullPathName(),
                                                     output.getFile().getFullPathName(), "--raw", "--set", "noise=-80",
                                                     "--set", "saturation=9", "--set", "wow=40", "--set", "lowPass=9000",
                                                     "--block", juce::String (blockSize) }));
    const auto rendererOutput = renderer.readAllProcessOutput();
    ASSERT_EQ (renderer.getExitCode(), 0u) << rendererOutput;
    const auto expected = readWav (output.getFile());
    ASSERT_EQ (expected.getNumChannels(), 2);

    auto plugin = loadPlugin (GetParam());
    ASSERT_NE (plugin, nullptr);
    auto hosted = readWav (input.getFile());
    renderWithComparisonSettings (*plugin, hosted);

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

namespace
{
// One value per parameter, in table order, none of them a default.
constexpr float recalledValues[] = { -7.25f, 9876.0f, -55.5f, 61.0f, 13.37f };

// The state a host saves from an instance set to recalledValues.
juce::MemoryBlock stateWithRecalledValues (juce::AudioPluginInstance& plugin)
{
    plugin.prepareToPlay (rate, blockSize);
    for (size_t i = 0; i < marrowtone::parameterTable.size(); ++i)
        setPlainValue (plugin, marrowtone::parameterTable[i], recalledValues[i]);
    processSilence (plugin);

    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return state;
}

// Restores a state as a host reopening a project does, and checks that every
// parameter is back at its recalled value.
void expectRecalledValuesAfterRestoring (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state)
{
    plugin.prepareToPlay (rate, blockSize);
    plugin.setStateInformation (state.getData(), (int) state.getSize());
    processSilence (plugin);
    const auto recalled = [&]
    {
        for (size_t i = 0; i < marrowtone::parameterTable.size(); ++i)
            if (std::abs (plainValue (plugin, marrowtone::parameterTable[i]) - recalledValues[i]) > 0.006f)
                return false;
        return true;
    };
    dispatchMessagesUntil (recalled);

    for (size_t i = 0; i < marrowtone::parameterTable.size(); ++i)
        EXPECT_NEAR (plainValue (plugin, marrowtone::parameterTable[i]), recalledValues[i], 0.006f) << marrowtone::parameterTable[i].id;
}
} // namespace

TEST_P (HostedPlugin, ProjectStateRecallsEveryParameterInASecondInstance)
{
    auto first = loadPlugin (GetParam());
    ASSERT_NE (first, nullptr);
    const auto state = stateWithRecalledValues (*first);
    ASSERT_GT (state.getSize(), 0u);

    auto second = loadPlugin (GetParam());
    ASSERT_NE (second, nullptr);
    expectRecalledValuesAfterRestoring (*second, state);
}

// A VST3 host stops processing on a seek, a loop or a stop, without
// deactivating (which would prepare the plug-in afresh): the plug-in must
// empty its tape there, or the old position plays at the new one.
TEST (HostedVst3, StoppingProcessingEmptiesTheTape)
{
    const auto firstSilentBlock = [] (bool playFirst)
    {
        auto plugin = loadPlugin (Format::vst3);
        EXPECT_NE (plugin, nullptr);
        if (plugin == nullptr)
            return -1.0;

        plugin->prepareToPlay (rate, blockSize);
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer (2, blockSize);

        if (playFirst)
        {
            for (int block = 0; block < 20; ++block)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < blockSize; ++i)
                        buffer.setSample (c, i, 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * (block * blockSize + i) / rate));
                plugin->processBlock (buffer, midi);
            }

            struct ComponentOfVst3 : juce::ExtensionsVisitor
            {
                void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
                Steinberg::Vst::IComponent* component = nullptr;
            } visitor;
            plugin->getExtensions (visitor);
            Steinberg::FUnknownPtr<Steinberg::Vst::IAudioProcessor> processing (visitor.component);
            EXPECT_TRUE (processing != nullptr);
            if (processing != nullptr)
            {
                processing->setProcessing (false);
                processing->setProcessing (true);
            }
        }

        buffer.clear();
        plugin->processBlock (buffer, midi);
        return rmsOf (buffer.getReadPointer (0), (size_t) blockSize);
    };

    const auto hiss = firstSilentBlock (false);
    ASSERT_GT (hiss, 0.0);
    EXPECT_LT (firstSilentBlock (true), 2.0 * hiss);
}

// Windows builds have no LV2.
#if JUCE_PLUGINHOST_LV2
INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, testing::Values (Format::vst3, Format::lv2), formatName);
#else
INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, testing::Values (Format::vst3), formatName);
#endif

namespace
{
#if JUCE_LINUX
struct XWindowArea
{
    Window window = 0;
    int width = 0, height = 0;
};

// The largest window below the host's own, the deepest of those as large:
// the plug-in's own, embedded in it (through a window of JUCE's hosting that
// may be of another colour depth, whose picture the X server leaves
// undefined).
XWindowArea largestWindowBelow (Display* display, Window window)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    XWindowArea largest;
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return largest;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, children[i], &attributes) && attributes.map_state == IsViewable)
            for (const auto& candidate : { XWindowArea { children[i], attributes.width, attributes.height }, largestWindowBelow (display, children[i]) })
                if (candidate.width * candidate.height >= largest.width * largest.height && candidate.window != 0)
                    largest = candidate;
    }
    if (children != nullptr)
        XFree (children);
    return largest;
}
#elif JUCE_WINDOWS
BOOL CALLBACK keepLargestChild (HWND child, LPARAM largestSoFar)
{
    auto& largest = *reinterpret_cast<juce::Rectangle<int>*> (largestSoFar);
    RECT client {};
    if (IsWindowVisible (child) && GetClientRect (child, &client)
        && client.right * client.bottom > largest.getWidth() * largest.getHeight())
        largest = { client.right, client.bottom };
    return TRUE;
}
#endif

// The plug-in's own window inside the host's, and its size in physical
// pixels.
struct PluginWindow
{
    juce::Rectangle<int> size;
#if JUCE_LINUX
    Window window = 0;
#endif
};

#if JUCE_LINUX
// The test's own connection to the X server, to see the plug-in's window as
// the screen shows it.
struct XConnection
{
    XConnection() : display (XOpenDisplay (nullptr)) {}
    ~XConnection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
    Display* const display;
};

PluginWindow pluginWindowOf (juce::Component& hostWindow, Display* display)
{
    PluginWindow found;
    auto* const peer = hostWindow.getPeer();
    if (peer == nullptr || display == nullptr)
        return found;
    XSync (display, False);
    const auto plugin = largestWindowBelow (display, (Window) peer->getNativeHandle());
    found.size = { plugin.width, plugin.height };
    found.window = plugin.window;
    return found;
}

// One pixel of the plug-in's window as the screen shows it (time spent
// reading a whole picture is time the host's message loop stands still).
juce::uint32 pixelOf (Display* display, const PluginWindow& plugin, int x, int y)
{
    return plugin.window != 0 && plugin.size.contains (x, y) ? screenPixel (display, plugin.window, x, y) : 0;
}
#elif JUCE_WINDOWS
PluginWindow pluginWindowOf (juce::Component& hostWindow)
{
    PluginWindow found;
    if (auto* const peer = hostWindow.getPeer())
        EnumChildWindows ((HWND) peer->getNativeHandle(), keepLargestChild, reinterpret_cast<LPARAM> (&found.size));
    return found;
}
#endif

class HostedEditor : public testing::TestWithParam<Format>
{
protected:
#if JUCE_LINUX
    // Like the toolkits hosts are built on, the host survives X errors: JUCE
    // asks for window-manager properties that a bare X server lacks.
    static int ignoreXErrors (Display*, XErrorEvent*) { return 0; }
    static void SetUpTestSuite() { XSetErrorHandler (ignoreXErrors); }
#endif
};
} // namespace

// A host on a scaled screen sets its scale on the editor it opens, and sets
// it again when the window moves to a screen of another scale (JUCE's
// hosting hands it to the VST3 as setContentScaleFactor, to the LV2 as the
// ui:scaleFactor option). The plug-in's window is then 440 x scale physical
// pixels, drawn at that resolution: the first knob at 2 has the fine detail
// its picture at 1, enlarged, lacks.
TEST_P (HostedEditor, FillsThePhysicalPixelsOfTheScaleTheHostSetsDrawnAtThatResolution)
{
    // Opened at 2, then moved to screens at 1 and 1.5.
    const struct
    {
        float scale;
        int side;
    } scales[] = { { 2.0f, 880 }, { 1.0f, 440 }, { 1.5f, 660 } };

    auto plugin = loadPlugin (GetParam());
    ASSERT_NE (plugin, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
#if JUCE_LINUX
    XConnection x;
    ASSERT_NE (x.display, nullptr);
    const auto findWindow = [&] { return pluginWindowOf (*editor, x.display); };
#else
    const auto findWindow = [&] { return pluginWindowOf (*editor); };
#endif
    std::map<float, juce::Image> firstKnob;
    for (const auto& row : scales)
    {
        SCOPED_TRACE ("scale " + std::to_string (row.scale));
        editor->setScaleFactor (row.scale);
        if (!editor->isOnDesktop())
        {
            editor->addToDesktop (0);
            editor->setVisible (true);
        }
        PluginWindow window;
        dispatchMessagesUntil ([&]
                               {
                                   window = findWindow();
                                   return window.size.getWidth() == row.side && window.size.getHeight() == row.side; });
        EXPECT_EQ (window.size.getWidth(), row.side);
        EXPECT_EQ (window.size.getHeight(), row.side);

#if JUCE_LINUX
        // Painted after the window takes its size: the roller dark, the body
        // orange where they are at this scale.
        const auto at = [&] (int x1, int y1) { return pixelOf (x.display, window, juce::roundToInt (x1 * row.scale), juce::roundToInt (y1 * row.scale)); };
        dispatchMessagesUntil ([&]
                               {
                                   window = findWindow();
                                   return at (65, 285) == 0xff222222 && at (20, 50) == 0xffe2883a; });
        const auto name = "hosted-" + juce::String (formatName ({ GetParam(), 0 })) + "-editor-at-" + juce::String (row.scale);
        const auto picture = screenshot (x.display, window.window, window.size.getWidth(), window.size.getHeight(), name);
        EXPECT_EQ (picture.getPixelAt (juce::roundToInt (65 * row.scale), juce::roundToInt (285 * row.scale)).getARGB(), 0xff222222)
            << "the roller";
        EXPECT_EQ (picture.getPixelAt (juce::roundToInt (135 * row.scale), juce::roundToInt (175 * row.scale)).getARGB(), 0xffe2883a)
            << "centre of the left tape pack";
        firstKnob[row.scale] = picture.getClippedImage ((juce::Rectangle<float> (20, 365, 48, 48) * row.scale).toNearestInt());
#endif
    }

#if JUCE_LINUX
    EXPECT_GT (detailGain (firstKnob[2.0f], firstKnob[1.0f]), 1.6) << "the knob at scale 2 against the one at 1 enlarged";
#endif
}

#if JUCE_PLUGINHOST_LV2
INSTANTIATE_TEST_SUITE_P (Formats, HostedEditor, testing::Values (Format::vst3, Format::lv2), formatName);
#else
INSTANTIATE_TEST_SUITE_P (Formats, HostedEditor, testing::Values (Format::vst3), formatName);
#endif

// A project saved on Windows must open on Linux and the other way round, as
// must one saved on an x86-64 machine on an ARM one, and all builds must
// sound the same. tools/run-windows-tests.sh and tools/run-arm64-tests.sh
// run the host checks of two builds (under Wine or qemu) on one exchange
// folder, named by MARROWTONE_EXCHANGE_FOLDER: each build saves a state and
// a render there under its own platform's name, and opens those of every
// other platform it finds.
namespace
{
constexpr auto thisPlatform = MARROWTONE_PLATFORM;

juce::File exchangeFolder()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("MARROWTONE_EXCHANGE_FOLDER", {}));
}

juce::File exchangeFile (const juce::String& platform, const char* kind)
{
    return exchangeFolder().getChildFile (juce::String (kind) + "-" + platform);
}

juce::StringArray otherPlatformsInExchange()
{
    juce::StringArray platforms;
    for (const auto& state : exchangeFolder().findChildFiles (juce::File::findFiles, false, "state-*"))
        if (const auto platform = state.getFileName().fromFirstOccurrenceOf ("state-", false, false); platform != thisPlatform)
            platforms.add (platform);
    return platforms;
}

bool exchangeFolderGiven()
{
    return juce::SystemStats::getEnvironmentVariable ("MARROWTONE_EXCHANGE_FOLDER", {}).isNotEmpty();
}

} // namespace

TEST (CrossPlatform, SavesAStateAndARenderForTheOtherPlatforms)
{
    if (!exchangeFolderGiven())
        GTEST_SKIP() << "MARROWTONE_EXCHANGE_FOLDER is not set";

    auto plugin = loadPlugin (Format::vst3);
    ASSERT_NE (plugin, nullptr);
    const auto state = stateWithRecalledValues (*plugin);
    ASSERT_GT (state.getSize(), 0u);
    ASSERT_TRUE (exchangeFile (thisPlatform, "state").replaceWithData (state.getData(), state.getSize()));

    auto rendering = loadPlugin (Format::vst3);
    ASSERT_NE (rendering, nullptr);
    auto rendered = makeTwoToneSignal (rate);
    renderWithComparisonSettings (*rendering, rendered);
    juce::MemoryOutputStream floats;
    for (int c = 0; c < 2; ++c)
        floats.write (rendered.getReadPointer (c), sizeof (float) * (size_t) rendered.getNumSamples());
    ASSERT_TRUE (exchangeFile (thisPlatform, "render").replaceWithData (floats.getData(), floats.getDataSize()));
}

TEST (CrossPlatform, OpensTheStatesAndMatchesTheRendersOfTheOtherPlatforms)
{
    if (!exchangeFolderGiven())
        GTEST_SKIP() << "MARROWTONE_EXCHANGE_FOLDER is not set";

    const auto others = otherPlatformsInExchange();
    ASSERT_FALSE (others.isEmpty()) << "no state saved by another platform's build in " << exchangeFolder().getFullPathName();

    for (const auto& otherPlatform : others)
    {
        SCOPED_TRACE ("the " + otherPlatform.toStdString() + " build's state and render");
        juce::MemoryBlock state;
        ASSERT_TRUE (exchangeFile (otherPlatform, "state").loadFileAsData (state));
        auto plugin = loadPlugin (Format::vst3);
        ASSERT_NE (plugin, nullptr);
        expectRecalledValuesAfterRestoring (*plugin, state);

        juce::MemoryBlock theirs;
        ASSERT_TRUE (exchangeFile (otherPlatform, "render").loadFileAsData (theirs)) << "no render";
        auto ours = makeTwoToneSignal (rate);
        ASSERT_EQ (theirs.getSize(), sizeof (float) * 2 * (size_t) ours.getNumSamples());
        auto rendering = loadPlugin (Format::vst3);
        ASSERT_NE (rendering, nullptr);
        renderWithComparisonSettings (*rendering, ours);

        // The hiss (-80 dB) differs from instance to instance, so the two renders
        // are compared as a listener would: same waveform, same level.
        for (int c = 0; c < 2; ++c)
        {
            const auto* other = static_cast<const float*> (theirs.getData()) + (size_t) c * (size_t) ours.getNumSamples();
            const auto* mine = ours.getReadPointer (c);
            const auto length = (size_t) ours.getNumSamples();
            EXPECT_GT (rmsOf (mine, length), 0.05) << "channel " << c;
            EXPECT_GT (correlationOf (mine, other, length), 0.99999) << "channel " << c;
            EXPECT_NEAR (juce::Decibels::gainToDecibels (rmsOf (mine, length) / rmsOf (other, length)), 0.0, 0.01)
                << "channel " << c;
        }
    }
}
