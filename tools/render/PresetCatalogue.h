// The preset names the renderer accepts, in the order they are listed.
#pragma once

#include <juce_core/juce_core.h>

namespace marrowtone::render
{
// The factory presets in menu order, then the user preset files in the
// order the preset folder lists them.
juce::StringArray availablePresetNames();

// Whether a render with this preset would get the settings it names: the name
// is listed and the preset loads. The message names the preset and the reason,
// so that a batch can be refused before its first file. An empty name is fine.
juce::Result checkPreset (const juce::String& name);

// Why presetName could not be loaded, as the renderer reports it.
juce::String presetFailure (const juce::String& presetName, const juce::String& reason);
} // namespace marrowtone::render
