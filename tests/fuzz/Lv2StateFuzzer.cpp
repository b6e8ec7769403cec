// Feeds arbitrary values to the LV2 wrapper's state restore, as a host hands
// back what a session file holds: the first byte picks the key and the atom
// type, the rest is the value. A value the restore turns down changes
// nothing; any value leaves a usable processor whose state reads back.
#include "FuzzSupport.h"
#include "Lv2State.h"
#include "Lv2StateKeys.h"

#include <lv2/atom/atom.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> uris;

LV2_URID mapUri (LV2_URID_Map_Handle, const char* uri)
{
    for (size_t i = 0; i < uris.size(); ++i)
        if (uris[i] == uri)
            return (LV2_URID) i + 1;
    uris.emplace_back (uri);
    return (LV2_URID) uris.size();
}

LV2_URID_Map map { nullptr, mapUri };
juce::String refusedMarker;

struct Value
{
    LV2_URID key, type;
    const std::uint8_t* data;
    std::size_t size;
};

const void* retrieve (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
{
    const auto& value = *static_cast<const Value*> (handle);
    if (key != value.key)
        return nullptr;
    *size = value.size;
    *type = value.type;
    *flags = LV2_STATE_IS_POD;
    return value.data;
}

// A store that keeps the one value written, for the round trip.
struct Stored
{
    LV2_URID key = 0, type = 0;
    std::vector<std::uint8_t> bytes;
};

LV2_State_Status store (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t)
{
    auto& stored = *static_cast<Stored*> (handle);
    stored.key = key;
    stored.type = type;
    stored.bytes.assign (static_cast<const std::uint8_t*> (value), static_cast<const std::uint8_t*> (value) + size);
    return LV2_STATE_SUCCESS;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzing::startJuceInScratchHome();
    refusedMarker = "unread " + juce::Uuid().toString();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using namespace marrowtone::lv2;
    static TapeAudioProcessor processor;
    static const StateUrids urids (map);

    if (size == 0)
        return -1;

    const LV2_URID keys[] = { urids.presetName, urids.juceState, mapUri (nullptr, juceProgramKey) };
    const LV2_URID types[] = { urids.atomString, mapUri (nullptr, LV2_ATOM__Int), mapUri (nullptr, LV2_ATOM__Chunk) };
    const Value value { keys[data[0] % 3], types[(data[0] / 3) % 3], data + 1, size - 1 };

    processor.setCurrentPreset (refusedMarker);
    const auto valuesBefore = fuzzing::parameterValues (processor);
    const auto treeBefore = processor.parameters.state;

    const auto restored = restoreState (processor, urids, retrieve, const_cast<Value*> (&value));

    if (restored == Restored::nothing)
    {
        fuzzing::require (processor.getCurrentPreset() == refusedMarker);
        fuzzing::require (fuzzing::parameterValues (processor) == valuesBefore);
        fuzzing::require (processor.parameters.state == treeBefore);
    }

    fuzzing::requireUsableProcessor (processor);

    // What the instance stores now restores the same name and values.
    for (const auto withValues : { false, true })
    {
        Stored stored;
        fuzzing::require (storeState (processor, urids, withValues, store, &stored) == LV2_STATE_SUCCESS);
        const auto name = processor.getCurrentPreset();
        const auto values = fuzzing::parameterValues (processor);
        const Value again { stored.key, stored.type, stored.bytes.data(), stored.bytes.size() };
        fuzzing::require (restoreState (processor, urids, retrieve, const_cast<Value*> (&again)) != Restored::nothing);
        fuzzing::require (processor.getCurrentPreset() == name);
        fuzzing::require (fuzzing::parameterValues (processor) == values);
    }
    return 0;
}
