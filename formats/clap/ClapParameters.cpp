#include "ClapParameters.h"

#include <cmath>
#include <cstring>

namespace marrowtone::clap
{
namespace
{
void copyText (const juce::String& text, char* destination, uint32_t size)
{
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
    return (clap_id) juce::String (parameterId).hashCode() & 0x7fffffffu;
}

ClapParameters::ClapParameters (juce::AudioProcessorValueTreeState& stateToUse) :
    state (stateToUse)
{
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& definition = parameterTable[i];
        auto& entry = entries[i];
        entry.id = stableIdOf (definition.id);
        entry.parameter = state.getParameter (definition.id);
        entry.processorValue = state.getRawParameterValue (definition.id);
        entry.unit = definition.suffix;
        entry.isStepped = definition.isInteger;
    }
}

const ClapParameters::Entry* ClapParameters::find (clap_id id) const
{
    for (const auto& entry : entries)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

ClapParameters::Entry* ClapParameters::find (clap_id id)
{
    return const_cast<Entry*> (std::as_const (*this).find (id));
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
    info.default_value = entry.parameter->convertFrom0to1 (entry.parameter->getDefaultValue());
    return true;
}

bool ClapParameters::getValue (clap_id id, double& value) const
{
    const auto* entry = find (id);
    if (entry == nullptr)
        return false;

    value = entry->processorValue->load();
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
    if (text.endsWithIgnoreCase (entry->unit))
        text = text.dropLastCharacters ((int) std::strlen (entry->unit)).trimEnd();

    if (!looksLikeANumber (text))
        return false;

    value = entry->parameter->convertFrom0to1 (entry->parameter->getValueForText (text));
    return true;
}

bool ClapParameters::setFromHost (clap_id id, double plainValue)
{
    auto* entry = find (id);
    if (entry == nullptr || std::isnan (plainValue))
        return false;

    // The range clamps the value and the parameter snaps it to its step; the
    // processor reads it the way the parameter-state object would have
    // stored it.
    auto& parameter = *entry->parameter;
    parameter.setValue (parameter.convertTo0to1 ((float) plainValue));
    entry->processorValue->store (parameter.convertFrom0to1 (parameter.getValue()));
    entry->changedByHost.store (true);
    return true;
}

void ClapParameters::publishHostChanges()
{
    for (auto& entry : entries)
    {
        if (!entry.changedByHost.exchange (false))
            continue;

        // The parameter-state object would skip this change, as its stored
        // value is already the new one; the tree is written here instead.
        const auto value = entry.processorValue->load();
        auto child = state.state.getChildWithProperty ("id", entry.parameter->paramID);
        if (child.isValid())
            child.setProperty ("value", value, nullptr);

        entry.parameter->sendValueChangedMessageToListeners (entry.parameter->getValue());
    }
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
    if (!idOfIndex (parameterIndex, id))
        return false;

    plainValue = entries[(size_t) parameterIndex].parameter->convertFrom0to1 (normalisedValue);
    return true;
}
} // namespace marrowtone::clap
