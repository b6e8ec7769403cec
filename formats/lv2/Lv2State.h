// The LV2 state of an instance: the preset name under a key of ours, and the
// whole project state of sessions saved with the earlier JUCE-made bundle.
#pragma once

#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

class TapeAudioProcessor;

namespace marrowtone::lv2
{
struct StateUrids
{
    explicit StateUrids (const LV2_URID_Map& map);

    LV2_URID atomString, presetName, juceState;
};

// Stores the preset name. The parameter values are not stored, as the
// control ports carry them and the host saves those beside the state; only
// while some playing values are not on the ports (a restored session of the
// earlier bundle that no editor has put on them) the whole project state is
// stored too, in the earlier bundle's form, which restores as it does.
LV2_State_Status storeState (TapeAudioProcessor& processor, const StateUrids& urids, bool withParameterValues,
                             LV2_State_Store_Function store, LV2_State_Handle handle);

enum class Restored
{
    nothing,    // nothing usable: the instance is as it was
    presetName, // only the name; the ports keep the sound
    sound       // an earlier bundle's state set the parameters themselves
};

// Applies what the host hands back. A value of the wrong type, damaged,
// empty or implausibly large changes nothing.
Restored restoreState (TapeAudioProcessor& processor, const StateUrids& urids,
                       LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);
} // namespace marrowtone::lv2
