// The keys of the LV2 state: ours, and the two the earlier JUCE-made bundle
// wrote, which sessions saved with it still carry.
#pragma once

namespace marrowtone::lv2
{
// The preset name, an atom:String. The parameter values are not state: the
// control ports carry them, and every LV2 host saves port values beside the
// state.
inline constexpr const char* presetNameKey = "https://quillfen.audio/plugins/marrowtone:PresetName";

// JUCE's whole project-state block as an atom:String, in JUCE's own base64
// form ("<size>.<characters>").
inline constexpr const char* juceStateKey = "https://quillfen.audio/plugins/marrowtone:StateString";

// An atom:Int naming a JUCE program; the earlier bundle's one preset held
// only this, and it changed nothing.
inline constexpr const char* juceProgramKey = "https://quillfen.audio/plugins/marrowtone:Program";
} // namespace marrowtone::lv2
