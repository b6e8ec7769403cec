// The object the host creates: parameters, identity, the audio path and the
// project state. The signal blocks are built by prepareToPlay only.
#pragma once

#include "StateVariableLowPass.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>
#include <mutex>
#include <optional>

namespace marrowtone
{
class HalfBandOversampler;
class NoiseGenerator;
class WahFlutter;
} // namespace marrowtone

class TapeAudioProcessor : public juce::AudioProcessor
{
public:
    TapeAudioProcessor();
    ~TapeAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    // Hosts call this on a seek, a loop or a stop: nothing of the audio before
    // it may sound after it. Clears every state in place, on the audio thread.
    void reset() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Sets every parameter from the factory preset or user preset file of that
    // name; unknown or unreadable names change nothing and say why.
    juce::Result loadPreset (juce::String presetName);

    // The name of the current preset. Hosts may save the project state off the
    // message thread while the preset menu renames it, hence the lock.
    juce::String getCurrentPreset() const;
    void setCurrentPreset (const juce::String& name);

    // The user preset whose file holds the current settings as they were
    // loaded or saved; a typed name and a name restored with a project are
    // not one.
    // Saving over it needs no question, saving over any other file does.
    juce::String getStoredPreset() const;
    void setStoredPreset (const juce::String& name);

    // Goes up with every setCurrentPreset, so an open editor can tell that a
    // host restored a project (or undid one) and show the name it brought.
    int getCurrentPresetChangeCount() const;

    // For offline renders only, never reached by a host: from the next
    // prepareToPlay on, the hiss is a fixed function of seed (each channel its
    // own). Without it every preparation draws fresh random hiss.
    void setHissSeed (std::optional<juce::uint64> seed);

    juce::AudioProcessorValueTreeState parameters;

private:
    void processChunk (juce::AudioBuffer<float>& buffer);

    mutable std::mutex currentPresetLock;
    juce::String currentPreset;
    juce::String storedPreset;
    int currentPresetChangeCount = 0;

    std::unique_ptr<marrowtone::HalfBandOversampler> oversampling;
    std::array<std::unique_ptr<marrowtone::NoiseGenerator>, 2> noiseGenerators;
    std::optional<juce::uint64> hissSeed;
    // One for both channels: they wobble together.
    std::unique_ptr<marrowtone::WahFlutter> wahFlutter;
    // JUCE's state-variable low-pass (12 dB/oct, resonance 1/sqrt(2)), the
    // filter the tape stage is voiced on, with the channels side by side.
    marrowtone::StateVariableLowPass lowPassFilter;

    std::atomic<float>* saturationParameter = nullptr;
    std::atomic<float>* noiseParameter = nullptr;
    std::atomic<float>* lowPassParameter = nullptr;
    std::atomic<float>* wowParameter = nullptr;
    std::atomic<float>* flutterParameter = nullptr;

    float previousSaturationGain = 0.0f;
    double sampleRate = 44100.0;
    int preparedBlockSize = 0;
    int preparedChannels = 0;
    juce::AudioBuffer<float> noiseBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TapeAudioProcessor)
};
