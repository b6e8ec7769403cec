// The names of the parameter tree's children and their properties, which
// JUCE's parameter-state object writes and presets and project states share.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace marrowtone
{
inline const juce::Identifier parameterType { "PARAM" };
inline const juce::Identifier idProperty { "id" };
inline const juce::Identifier valueProperty { "value" };
} // namespace marrowtone
