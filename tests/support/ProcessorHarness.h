// Small helpers for running a TapeAudioProcessor on real buffers the way a
// host does: set parameters by ID through the host-facing parameter objects,
// prepare, and process.
#pragma once

#include "PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

inline void setParameter (TapeAudioProcessor& processor, const juce::String& id, float plainValue)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

inline float parameterValue (TapeAudioProcessor& processor, const juce::String& id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

// Mono or stereo in and out, as a host asks for it; false if refused.
inline bool setLayout (TapeAudioProcessor& processor, int channels)
{
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    return processor.setBusesLayout (layout);
}

// Wow, flutter and hiss out of the way: what remains is drive, saturation,
// low-pass and the plain delay of the two centred lines.
inline void quietTapeMotionAndHiss (TapeAudioProcessor& processor)
{
    setParameter (processor, "wow", 0.0f);
    setParameter (processor, "flutter", 0.0f);
    setParameter (processor, "noise", -80.0f);
}

// The hiss at -80 dB differs between instances by less than this.
constexpr float hissDifference = 2.0e-4f;

inline void process (TapeAudioProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

// A sine of the given frequency and peak level, the same on every channel.
inline juce::AudioBuffer<float> makeSine (int channels, int samples, double sampleRate, double hz, float level)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, level * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / sampleRate));
    return buffer;
}

// Renders the buffer in place in host blocks of the given size.
inline void renderInBlocks (TapeAudioProcessor& processor, juce::AudioBuffer<float>& buffer, int blockSize)
{
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                        juce::jmin (blockSize, buffer.getNumSamples() - start));
        process (processor, block);
    }
}

// A tone with a click every 997 samples, so that both what is delayed and
// what is filtered shows in the output.
inline juce::AudioBuffer<float> toneWithClicks (int channels, int samples, double sampleRate)
{
    auto buffer = makeSine (channels, samples, sampleRate, 330.0, 0.4f);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; i += 997)
            buffer.setSample (c, i, 0.9f);
    return buffer;
}
