// The five parameters as a CLAP host sees them: stable ids, plain values in
// the parameters' own units (dB, Hz, %) and their text. A host's changes reach
// the processor at once and without locks; the editor and the state tree hear
// of them afterwards, on the main thread.
#pragma once

#include "HostParameterValues.h"
#include "ParameterTable.h"

#include <clap/ext/params.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace marrowtone::clap
{
// The id under which a host stores a parameter: JUCE's 32-bit hash of the
// parameter's ID string with the top bit cleared, the number the VST3 and the
// Audio Unit use too. It follows from the ID alone, so it never changes.
clap_id stableIdOf (const char* parameterId);

class ClapParameters
{
public:
    explicit ClapParameters (juce::AudioProcessorValueTreeState& state);

    // [main-thread] The host-facing queries; false for an unknown id or index.
    uint32_t count() const;
    bool getInfo (uint32_t index, clap_param_info_t& info) const;
    bool getValue (clap_id id, double& value) const;
    bool valueToText (clap_id id, double value, char* display, uint32_t size) const;
    bool textToValue (clap_id id, const char* display, double& value) const;

    // [audio-thread, or main-thread while inactive] Sets the value the
    // processor reads from its next sample on, clamped into the range and
    // snapped to the parameter's step. Refuses unknown ids and NaN.
    bool setFromHost (clap_id id, double plainValue);

    // [main-thread] Brings the state tree and every parameter listener (the
    // editor's knobs) up to the values the host set since the last call.
    void publishHostChanges();

    // The id and plain value of the parameter at a processor index, for
    // changes the plug-in reports to the host; false for other indices.
    bool describeChange (int parameterIndex, float normalisedValue, clap_id& id, double& plainValue) const;
    bool idOfIndex (int parameterIndex, clap_id& id) const;

private:
    struct Entry
    {
        clap_id id;
        juce::RangedAudioParameter* parameter;
        const char* unit;
        bool isStepped;
    };

    // The parameter index of a CLAP id, or -1.
    int indexOf (clap_id id) const;
    const Entry* find (clap_id id) const;

    HostParameterValues values;
    std::array<Entry, parameterTable.size()> entries;
};
} // namespace marrowtone::clap
