// Proves what a host sees of the plug-in besides its parameters: name,
// version, buses, accepted layouts, programs, MIDI flags, tail and latency.
#include "DelayMeasurement.h"
#include "PluginProcessor.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

TEST (ProcessorIdentity, ReportsItsNameVersionAndEffectKind)
{
    TapeAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Marrowtone");
    EXPECT_EQ (JucePlugin_VersionCode, 0x10401);
    EXPECT_STREQ (JucePlugin_VersionString, "1.4.1");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.hasEditor());

    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
}

TEST (ProcessorIdentity, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set input, output;
        bool accepted;
    };
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::mono(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::stereo(), Set::disabled(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
    };

    TapeAudioProcessor processor;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted)
            << c.input.getDescription() << " -> " << c.output.getDescription();
    }

    EXPECT_FALSE (processor.canAddBus (true));
    EXPECT_FALSE (processor.canRemoveBus (false));
}

TEST (ProcessorIdentity, OffersOneUnnamedProgramThatCannotBeChanged)
{
    TapeAudioProcessor processor;
    processor.setCurrentPreset ("usr_Mine");
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "Renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "");
    EXPECT_EQ (processor.getProgramName (7), "");

    // The host's program calls are not the preset menu: the preset name the
    // project saves stays the user's.
    EXPECT_EQ (processor.getCurrentPreset(), "usr_Mine");
}

TEST (ProcessorIdentity, LoadingAPresetLeavesThePresetNameToTheMenu)
{
    TapeAudioProcessor processor;
    processor.setCurrentPreset ("usr_Mine");
    processor.loadPreset ("LoFi");
    EXPECT_EQ (processor.parameters.getRawParameterValue ("lowPass")->load(), 12000.0f);
    EXPECT_EQ (processor.getCurrentPreset(), "usr_Mine");
}

namespace
{
struct LatencyListener : juce::AudioProcessorListener
{
    int latencyNotifications = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            ++latencyNotifications;
    }
};
} // namespace

// A host shifts the wet track back by the reported latency; anything left
// over combs a parallel blend with the dry track. Measured on a tone at
// -40 dBFS (the low-pass closes, and delays a little more, as the level
// rises) at default settings without the wobble, and with the hiss, which
// delays nothing, at its floor so that it cannot blur the phase.
TEST (ProcessorIdentity, ReportedLatencyLinesTheOutputUpWithTheDryTrack)
{
    const std::pair<double, int> cases[] = { { 44100.0, 531 }, { 48000.0, 578 }, { 96000.0, 1154 }, { 192000.0, 2308 } };

    for (const auto& [rate, expectedLatency] : cases)
    {
        for (const auto& [hz, tolerance] : { std::pair { 1000.0, 0.5 }, { 100.0, 1.0 }, { 5000.0, 1.0 } })
        {
            TapeAudioProcessor processor;
            setParameter (processor, "wow", 0.0f);
            setParameter (processor, "flutter", 0.0f);
            setParameter (processor, "noise", -80.0f);
            processor.prepareToPlay (rate, 512);
            EXPECT_EQ (processor.getLatencySamples(), expectedLatency) << rate;

            const auto delay = measuredDelayInSamples (processor, rate, 512, hz, 0.01f);
            EXPECT_NEAR (delay, processor.getLatencySamples(), tolerance) << rate << " Hz rate, " << hz << " Hz tone";
        }
    }
}

TEST (ProcessorIdentity, PreparingAgainAtTheSameRateSendsNoNewLatencyNotification)
{
    TapeAudioProcessor processor;
    LatencyListener listener;
    processor.addListener (&listener);

    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (listener.latencyNotifications, 1);
    processor.prepareToPlay (48000.0, 256);
    EXPECT_EQ (listener.latencyNotifications, 1);
    processor.prepareToPlay (96000.0, 256);
    EXPECT_EQ (listener.latencyNotifications, 2);

    processor.removeListener (&listener);
}
