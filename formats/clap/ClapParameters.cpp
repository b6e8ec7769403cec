/*
 * Translates between a CLAP host's ids, plain values and text and the processor's parameters,
 * which work with indices and normalised values. The constructor builds one entry per row of the
 * parameter table, and lookups by id lead to an entry or its index. Host changes go into the
 * shared HostParameterValues first and reach listeners only when publishHostChanges runs.
 */
#include "ClapParameters.h"

#include <cmath>
#include <cstring>

namespace marrowtone::clap
{
namespace
{
void copyText (const juce::String& text, char* destination, uint32_t size)
{
    // Without room for even the terminating zero, nothing may be written.
    if (size == 0)
        return;

    text.copyToUTF8 (destination, size);
}

// What a person types into a host's value box: a number, optionally followed
// by the unit value_to_text printed.
bool looksLikeANumber (const juce::String& text)
{
    return text.isNotEmpty() && juce::String ("+-.0123456789").containsChar (text[0]);
}
} // namespace

clap_id stableIdOf (const char* parameterId)
{
    // With the top bit cleared, an id can't equal CLAP_INVALID_ID, which has all 32 bits set.
    return (clap_id) juce::String (parameterId).hashCode() & 0x7fffffffu;
}

ClapParameters::ClapParameters (juce::AudioProcessorValueTreeState& state) :
    values (state)
{
    // Entries keep the table's order, so an entry's position is also the index that values and the
    // processor's change reports use.
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& definition = parameterTable[i];
        auto& entry = entries[i];
        entry.id = stableIdOf (definition.id);
        entry.parameter = &values.parameter ((int) i);
        entry.unit = definition.suffix;
        entry.isStepped = definition.isInteger;
    }
}

int ClapParameters::indexOf (clap_id id) const
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].id == id)
            return (int) i;
    return -1;
}

const ClapParameters::Entry* ClapParameters::find (clap_id id) const
{
    const auto index = indexOf (id);
    return index < 0 ? nullptr : &entries[(size_t) index];
}

uint32_t ClapParameters::count() const { return (uint32_t) entries.size(); }

bool ClapParameters::getInfo (uint32_t index, clap_param_info_t& info) const
{
    if (index >= entries.size())
        return false;

    const auto& entry = entries[index];
    const auto& range = entry.parameter->getNormalisableRange();
    info = {};
    info.id = entry.id;
    info.flags = (clap_param_info_flags) CLAP_PARAM_IS_AUTOMATABLE | (entry.isStepped ? (clap_param_info_flags) CLAP_PARAM_IS_STEPPED : 0u);
    info.cookie = nullptr;
    copyText (entry.parameter->getName (CLAP_NAME_SIZE), info.name, sizeof (info.name));
    info.module[0] = '\0';
    info.min_value = range.start;
    info.max_value = range.end;
    // The parameter holds its default normalised, while the host expects plain units: on a linear
    // range from 0 to 100, 0.25 is reported as 25.
    info.default_value = entry.parameter->convertFrom0to1 (entry.parameter->getDefaultValue());
    return true;
}

bool ClapParameters::getValue (clap_id id, double& value) const
{
    const auto index = indexOf (id);
    if (index < 0)
        return false;

    // Read from the store that setFromHost writes, because listeners may not have heard of the
    // latest change yet.
    value = values.playingValue (index);
    return true;
}

bool ClapParameters::valueToText (clap_id id, double value, char* display, uint32_t size) const
{
    const auto* entry = find (id);
    if (entry == nullptr || display == nullptr || std::isnan (value))
        return false;

    const auto normalised = entry->parameter->convertTo0to1 ((float) value);
    copyText (entry->parameter->getText (normalised, 0) + " " + entry->unit, display, size);
    return true;
}

bool ClapParameters::textToValue (clap_id id, const char* display, double& value) const
{
    const auto* entry = find (id);
    if (entry == nullptr || display == nullptr)
        return false;

    auto text = juce::String::fromUTF8 (display).trim();
    // "50 %" becomes "50", and a bare number passes unchanged. strlen counts bytes and
    // dropLastCharacters counts characters, which agree as long as units are plain ASCII.
    if (text.endsWithIgnoreCase (entry->unit))
        text = text.dropLastCharacters ((int) std::strlen (entry->unit)).trimEnd();

    // Judged by the first character: "-3" and ".5" go on to the parser, while "loud" or a unit
    // alone is refused.
    if (!looksLikeANumber (text))
        return false;

    value = entry->parameter->convertFrom0to1 (entry->parameter->getValueForText (text));
    return true;
}

bool ClapParameters::setFromHost (clap_id id, double plainValue)
{
    // An unknown id is passed on as index -1, which leaves the refusal to values.
    return values.setFromHost (indexOf (id), plainValue);
}

void ClapParameters::publishHostChanges()
{
    values.publishHostChanges();
}

bool ClapParameters::idOfIndex (int parameterIndex, clap_id& id) const
{
    if (parameterIndex < 0 || parameterIndex >= (int) entries.size())
        return false;

    id = entries[(size_t) parameterIndex].id;
    return true;
}

bool ClapParameters::describeChange (int parameterIndex, float normalisedValue, clap_id& id, double& plainValue) const
{
    // On failure neither output has been touched.
    if (!idOfIndex (parameterIndex, id))
        return false;

    plainValue = entries[(size_t) parameterIndex].parameter->convertFrom0to1 (normalisedValue);
    return true;
}
} // namespace marrowtone::clap
