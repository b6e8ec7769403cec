// The CLAP and the VST3 are the same plug-in to a user: the same latency, the
// same sound, and one project state that either of them saves and the other
// opens. The VST3 is loaded through JUCE's own VST3 hosting.
#include "BuiltBundles.h"
#include "ClapTestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

using namespace clap_test;

namespace
{
class ClapAgainstVst3 : public ClapTest
{
};

constexpr double comparisonRate = 48000.0;
constexpr uint32_t comparisonBlock = 512;

// Returns null unless the bundle holds exactly one plug-in type and it can be created. The error
// text is dropped, so callers must check the pointer before using it.
std::unique_ptr<juce::AudioPluginInstance> loadVst3 (double sampleRate)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, built_bundles::builtVst3PluginFile());
    if (types.size() != 1)
        return {};

    juce::String error;
    return format.createInstanceFromDescription (*types[0], sampleRate, (int) comparisonBlock, error);
}

// The pointer belongs to the plug-in and must not outlive it; null means no parameter has that
// name.
juce::AudioProcessorParameter* vst3Parameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (100) == name)
            return parameter;
    return nullptr;
}

// The signal is not a whole number of blocks; its last block is shorter.
int blockAt (int start, int length)
{
    return std::min ((int) comparisonBlock, length - start);
}

// One parameter setting for both formats: the CLAP is addressed by id and the VST3 by name. The
// value is in the parameter's own units, and the range must match the plug-in's, since the VST3
// helpers scale by it.
struct Setting
{
    clap_id id;
    const char* name;
    double minimum, maximum, value;
};

// The settings of the render comparison: hiss at its floor, where it stays
// near 1e-5 and so far below the differences a wrong drive, filter or delay
// would make.
constexpr Setting renderSettings[] = {
    { ids::noise, "Noise", -80.0, 0.0, -80.0 },
    { ids::saturation, "Saturation", -24.0, 24.0, 9.0 },
    { ids::wow, "Wow", 0.0, 100.0, 40.0 },
    { ids::lowPass, "Low Pass", 8000.0, 22000.0, 9000.0 },
};

// One value per parameter, none of them a default.
constexpr Setting recalledSettings[] = {
    { ids::saturation, "Saturation", -24.0, 24.0, -7.25 },
    { ids::lowPass, "Low Pass", 8000.0, 22000.0, 9876.0 },
    { ids::noise, "Noise", -80.0, 0.0, -55.5 },
    { ids::wow, "Wow", 0.0, 100.0, 61.0 },
    { ids::flutter, "Flutter", 0.0, 100.0, 13.37 },
};

// A VST3 parameter takes a position from 0 to 1, so each value is scaled linearly over its range:
// Saturation 9 in -24 to 24 becomes 33 / 48 = 0.6875.
template <size_t n>
void applyToVst3 (juce::AudioPluginInstance& plugin, const Setting (&settings)[n])
{
    for (const auto& setting : settings)
        if (auto* parameter = vst3Parameter (plugin, setting.name))
            parameter->setValueNotifyingHost ((float) ((setting.value - setting.minimum) / (setting.maximum - setting.minimum)));
}

// The CLAP takes the values in their own units, so nothing is scaled here. Feeding both plug-ins
// from one table keeps their settings equal.
template <size_t n>
InputEvents eventsFor (const Setting (&settings)[n])
{
    InputEvents events;
    for (const auto& setting : settings)
        events.value (0, setting.id, setting.value);
    return events;
}

// The project-state block inside what JUCE's VST3 hosting saves: its
// IComponent state, less the private data JUCE's VST3 wrapper appends.
juce::MemoryBlock processorStateOf (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    juce::MemoryBlock component;
    if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
        return {};
    // The host state is XML in JUCE's binary wrapping, and the component's bytes are base64 text
    // inside it. Every failure on the way returns an empty block, which the caller's size check
    // catches.
    component.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText());
    if (component.getSize() < 9)
        return {};

    // JUCE's binary XML starts with a four-byte marker and a four-byte text length, which is read
    // here from bit 32. The text and a closing zero byte follow, so a text of 200 bytes makes a
    // block of 209. Taking the smaller size keeps a wrong length from growing the block.
    const auto textLength = (size_t) component.getBitRange (32, 32);
    component.setSize (std::min (component.getSize(), 9 + textLength));
    return component;
}

// What a VST3 host would hand back to the plug-in for this project state.
void restoreVst3 (juce::AudioPluginInstance& plugin, const std::vector<uint8_t>& processorState)
{
    // Builds the wrapping that processorStateOf takes apart, with the component state as its only
    // child.
    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement ("IComponent")->addTextElement (juce::MemoryBlock (processorState.data(), processorState.size()).toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (xml, hostState);
    plugin.setStateInformation (hostState.getData(), (int) hostState.getSize());
}

// Scales each position back to the parameter's own units before comparing. A failed ASSERT leaves
// only this helper, not the test that called it.
void expectRecalledValues (juce::AudioPluginInstance& plugin)
{
    for (const auto& setting : recalledSettings)
    {
        auto* parameter = vst3Parameter (plugin, setting.name);
        ASSERT_NE (parameter, nullptr) << setting.name;
        EXPECT_NEAR (setting.minimum + parameter->getValue() * (setting.maximum - setting.minimum), setting.value, 0.006) << setting.name;
    }
}
} // namespace

TEST_F (ClapAgainstVst3, ReportsTheVst3sLatencyAtEveryRate)
{
    for (const auto sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        auto vst3 = loadVst3 (sampleRate);
        ASSERT_NE (vst3, nullptr);
        vst3->prepareToPlay (sampleRate, (int) comparisonBlock);
        // Lets the message thread handle whatever preparing the plug-in has posted before the
        // latency is read.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

        ClapInstance clap (*library, host);
        // CLAP allows the latency to be asked for only once the plug-in is being activated or is
        // active, so this has to come first.
        ASSERT_TRUE (clap.activate (sampleRate, comparisonBlock));
        EXPECT_EQ ((int) clap.latency->get (clap.plugin), vst3->getLatencySamples()) << sampleRate;
        vst3->releaseResources();
    }
}

TEST_F (ClapAgainstVst3, RendersWhatTheVst3Renders)
{
    auto vst3 = loadVst3 (comparisonRate);
    ASSERT_NE (vst3, nullptr);
    applyToVst3 (*vst3, renderSettings);
    vst3->prepareToPlay (comparisonRate, (int) comparisonBlock);
    auto expected = makeTwoToneSignal (comparisonRate);
    juce::MidiBuffer midi;
    for (int start = 0; start < expected.getNumSamples(); start += (int) comparisonBlock)
    {
        // This buffer refers to the samples of expected rather than copying them, so processBlock
        // replaces the input with the VST3's output in place.
        juce::AudioBuffer<float> block (expected.getArrayOfWritePointers(), 2, start, blockAt (start, expected.getNumSamples()));
        vst3->processBlock (block, midi);
    }

    ClapInstance clap (*library, host);
    ASSERT_TRUE (clap.isValid());
    // The settings go in before activation, as they went into the VST3 before prepareToPlay, so
    // both start their first block with them.
    clap.flush (eventsFor (renderSettings));
    ASSERT_TRUE (clap.activate (comparisonRate, comparisonBlock));
    // The signal is made afresh because expected now holds the VST3's output. Both renders use the
    // same block boundaries.
    const auto input = makeTwoToneSignal (comparisonRate);
    juce::AudioBuffer<float> rendered (2, input.getNumSamples());
    for (int start = 0; start < input.getNumSamples(); start += (int) comparisonBlock)
    {
        const float* in[] = { input.getReadPointer (0, start), input.getReadPointer (1, start) };
        float* out[] = { rendered.getWritePointer (0, start), rendered.getWritePointer (1, start) };
        ASSERT_EQ (clap.process (in, out, 2, (uint32_t) blockAt (start, input.getNumSamples())), CLAP_PROCESS_CONTINUE);
    }

    // Same waveform and level; the two instances' hiss differs, far below.
    const auto length = (size_t) input.getNumSamples();
    for (int channel = 0; channel < 2; ++channel)
    {
        const auto* ours = rendered.getReadPointer (channel);
        const auto* theirs = expected.getReadPointer (channel);
        // Rules out two silent renders passing as equal. Correlation ignores a constant gain, so
        // the level is compared separately: 0.01 dB allows a ratio about 0.1 % off.
        EXPECT_GT (rmsOf (ours, length), 0.05) << "channel " << channel;
        EXPECT_GT (correlationOf (ours, theirs, length), 0.99999) << "channel " << channel;
        EXPECT_NEAR (juce::Decibels::gainToDecibels (rmsOf (ours, length) / rmsOf (theirs, length)), 0.0, 0.01) << "channel " << channel;
    }
}

TEST_F (ClapAgainstVst3, SavesTheVst3sProjectStateBytesAndOpensStatesEitherWay)
{
    auto vst3 = loadVst3 (comparisonRate);
    ASSERT_NE (vst3, nullptr);
    applyToVst3 (*vst3, recalledSettings);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    const auto vst3State = processorStateOf (*vst3);
    // Nine bytes are the header and closing zero alone, so a usable state has to be longer.
    ASSERT_GT (vst3State.getSize(), 9u);

    ClapInstance clap (*library, host);
    ASSERT_TRUE (clap.isValid());
    clap.flush (eventsFor (recalledSettings));
    const auto clapState = clap.save (3);
    // The blocks must match byte for byte, so even a different attribute order or number format in
    // the XML fails here.
    EXPECT_EQ (juce::MemoryBlock (clapState.data(), clapState.size()), vst3State);

    // VST3 to CLAP.
    ClapInstance opened (*library, host);
    ASSERT_TRUE (opened.load (std::vector<uint8_t> (static_cast<const uint8_t*> (vst3State.getData()),
                                                    static_cast<const uint8_t*> (vst3State.getData()) + vst3State.getSize()),
                              2));
    // The CLAP reports values in their own units, so they are compared without scaling.
    for (const auto& setting : recalledSettings)
        EXPECT_NEAR (opened.value (setting.id), setting.value, 1.0e-5) << setting.name;

    // CLAP to VST3.
    auto reopened = loadVst3 (comparisonRate);
    // A fresh instance is used because the first VST3 already holds these values and would pass
    // without restoring anything.
    ASSERT_NE (reopened, nullptr);
    restoreVst3 (*reopened, clapState);
    // Gives the message thread time to finish the restore before the parameters are read.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    expectRecalledValues (*reopened);
}
