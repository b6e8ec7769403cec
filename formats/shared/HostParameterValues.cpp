#include "HostParameterValues.h"

#include "ParameterTreeNames.h"

#include <cmath>

namespace marrowtone
{
HostParameterValues::HostParameterValues (juce::AudioProcessorValueTreeState& stateToUse) :
    state (stateToUse)
{
    for (size_t i = 0; i < entries.size(); ++i)
    {
        entries[i].parameter = state.getParameter (parameterTable[i].id);
        entries[i].processorValue = state.getRawParameterValue (parameterTable[i].id);
    }
}

bool HostParameterValues::setFromHost (int parameterIndex, double plainValue)
{
    if (parameterIndex < 0 || parameterIndex >= (int) entries.size() || std::isnan (plainValue))
        return false;

    // The range clamps the value and the parameter snaps it to its step; the
    // processor reads it the way the parameter-state object would have
    // stored it.
    auto& entry = entries[(size_t) parameterIndex];
    auto& parameter = *entry.parameter;
    parameter.setValue (parameter.convertTo0to1 ((float) plainValue));
    entry.processorValue->store (parameter.convertFrom0to1 (parameter.getValue()));
    entry.changedByHost.store (true);
    return true;
}

void HostParameterValues::publishHostChanges()
{
    for (auto& entry : entries)
    {
        if (!entry.changedByHost.exchange (false))
            continue;

        // The parameter-state object would skip this change, as its stored
        // value is already the new one; the tree is written here instead.
        const auto value = entry.processorValue->load();
        auto child = state.state.getChildWithProperty (idProperty, entry.parameter->paramID);
        if (child.isValid())
            child.setProperty (valueProperty, value, nullptr);

        entry.parameter->sendValueChangedMessageToListeners (entry.parameter->getValue());
    }
}

juce::RangedAudioParameter& HostParameterValues::parameter (int parameterIndex) const
{
    return *entries[(size_t) parameterIndex].parameter;
}

float HostParameterValues::playingValue (int parameterIndex) const
{
    return entries[(size_t) parameterIndex].processorValue->load();
}
} // namespace marrowtone
