// The values a host sets, on its audio thread, for the processor to play:
// shared by the plug-in formats we wrap ourselves (CLAP and LV2), so that a
// value is clamped, snapped and published the same way in both.
#pragma once

#include "ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace marrowtone
{
class HostParameterValues
{
public:
    explicit HostParameterValues (juce::AudioProcessorValueTreeState& state);

    // [audio-thread, or main-thread while the audio is stopped] Sets the value
    // the processor reads from its next sample on, clamped into the range and
    // snapped to the parameter's step; allocates nothing. Refuses indices
    // outside the parameter table and NaN.
    bool setFromHost (int parameterIndex, double plainValue);

    // [main-thread] Brings the state tree and every parameter listener (the
    // editor's knobs) up to the values the host set since the last call.
    void publishHostChanges();

    juce::RangedAudioParameter& parameter (int parameterIndex) const;

    // The value the processor plays, in the parameter's own units.
    float playingValue (int parameterIndex) const;

private:
    struct Entry
    {
        juce::RangedAudioParameter* parameter = nullptr;
        std::atomic<float>* processorValue = nullptr;
        std::atomic<bool> changedByHost { false };
    };

    juce::AudioProcessorValueTreeState& state;
    std::array<Entry, parameterTable.size()> entries;
};
} // namespace marrowtone
