// Collects preset names from the plug-in's own preset library, so the
// renderer accepts exactly the names the editor's menu would offer.
#include "PresetCatalogue.h"

#include "PluginProcessor.h"
#include "PresetLibrary.h"

namespace marrowtone::render
{
juce::StringArray availablePresetNames()
{
    juce::StringArray names;

    for (const auto& preset : factoryPresets())
        names.add (preset.name);

    for (const auto& file : listUserPresetFiles())
        names.add (file.getFileNameWithoutExtension());

    return names;
}

juce::String presetFailure (const juce::String& presetName, const juce::String& reason)
{
    return "cannot load preset '" + presetName + "': " + reason;
}

juce::Result checkPreset (const juce::String& name)
{
    if (name.isEmpty())
        return juce::Result::ok();

    if (!availablePresetNames().contains (name, false))
        return juce::Result::fail ("unknown preset '" + name + "' (see --list-presets)");

    // Loaded for real, into a processor of its own: whatever would stop the
    // render's own load stops it here.
    TapeAudioProcessor scratch;
    const auto loaded = scratch.loadPreset (name);
    return loaded.wasOk() ? loaded : juce::Result::fail (presetFailure (name, loaded.getErrorMessage()));
}
} // namespace marrowtone::render
