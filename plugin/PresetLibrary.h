// Factory presets embedded in the plug-in and user preset files in the
// per-user preset folder. Everything here runs on the message thread.
#pragma once

#include "FactoryPresetTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace marrowtone
{
// The type of the parameter-state tree, of every preset tree and of the
// project state's root element.
inline constexpr const char* stateTreeType = "Tape";

// The extension of every preset file, embedded or in the preset folder.
inline constexpr const char* presetFileExtension = ".mtpreset";

// A factory preset with its embedded value-tree stream.
struct FactoryPreset : FactoryPresetDefinition
{
    const char* data;
    int size;
};

// The fifteen factory presets in menu order (menu item IDs 1 to 15).
const std::array<FactoryPreset, 15>& factoryPresets();

// The tree a factory preset's resource holds: the parameter-state tree's
// layout with the preset's values, children ordered by parameter ID.
juce::ValueTree makeFactoryPresetTree (const FactoryPreset& preset);

// Makes newState the parameter-state tree. A parameter the new tree does not
// name keeps its value and gets a child of its own after the tree's children;
// left to the framework it would fall back to its default.
void replaceParameterState (juce::AudioProcessorValueTreeState& state, juce::ValueTree newState);

// <user application data>/Application Support/Quillfen/Tape, created with
// its parents when missing (failures are ignored). Temporary files that an
// interrupted save left there are removed.
juce::File preparePresetFolder();

// The prefix of every preset saved from the editor; it keeps user presets
// apart from the factory names.
inline constexpr const char* userPresetPrefix = "usr_";

// A name can be loaded or saved only if its file stays directly inside the
// preset folder: not empty, not "." or "..", no path separators (/ \ :), no
// leading "~" (a home folder to the file API), no control characters, and a
// file name of at most 255 bytes.
bool isSafePresetName (const juce::String& name);

// The name a text typed into the preset box is saved under: trimmed of
// spaces, with "usr_" in front unless it already starts with it.
juce::String userPresetNameFor (const juce::String& typed);

// Why a name made by userPresetNameFor cannot be saved, as a few words for
// the editor to show; empty when it can. Beyond what isSafePresetName
// refuses, a saved name must be portable: none of * ? " < > |, and the part
// after "usr_" neither empty nor starting with a dot.
juce::String presetNameProblem (const juce::String& name);

// The user preset files in the folder, sorted by name the way people read
// them: case-insensitively, accented letters with their base letters ("Éclair"
// beside "eclair"), with numbers in numeric order ("Take 2" before "Take 10").
// Files whose names could not be loaded back are left out.
juce::Array<juce::File> listUserPresetFiles();

// Whether sorting puts preset name a before b, as listUserPresetFiles does.
bool comesBeforeInPresetList (const juce::String& a, const juce::String& b);

// Factory names first (byte-exact), then a user preset file of that name.
// A failure changes nothing and says why in a few words ("the file is
// damaged"), for the editor to show.
juce::Result loadPreset (juce::AudioProcessorValueTreeState& state, const juce::String& name);

// Only the user preset file of that name, also where a factory preset has
// the same name: the menu lists such a file among the user presets.
juce::Result loadUserPreset (juce::AudioProcessorValueTreeState& state, const juce::String& name);

// Whether saving under the name would replace something in the folder now.
bool userPresetExists (const juce::String& name);

// Writes the current parameter-state tree to <name>.mtpreset, replacing an
// older file only once the new one is completely written.
bool saveUserPreset (juce::AudioProcessorValueTreeState& state, const juce::String& name);
} // namespace marrowtone
