#include "Lv2State.h"

#include "JuceBase64.h"
#include "Lv2StateKeys.h"
#include "PluginProcessor.h"

#include <lv2/atom/atom.h>

#include <cstring>

namespace marrowtone::lv2
{
namespace
{
// A project state is a few hundred bytes and a preset name part of one.
// Values far beyond that are not ours to read.
constexpr size_t largestProjectState = 1 << 20;
constexpr size_t largestPresetName = largestProjectState;

// The value of a key if it is an atom:String of a plausible size.
const char* retrieveString (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, LV2_URID key,
                            LV2_URID stringType, size_t largestSize, size_t& size)
{
    uint32_t type = 0, flags = 0;
    size = 0;
    const auto* value = static_cast<const char*> (retrieve (handle, key, &size, &type, &flags));
    if (value == nullptr || type != stringType || size == 0 || size > largestSize)
        return nullptr;
    return value;
}

// The text up to its zero byte, if it is UTF-8.
std::optional<juce::String> textOf (const char* value, size_t size)
{
    if (const auto* end = static_cast<const char*> (std::memchr (value, '\0', size)))
        size = (size_t) (end - value);

    if (!juce::CharPointer_UTF8::isValidString (value, (int) size))
        return std::nullopt;
    return juce::String::fromUTF8 (value, (int) size);
}
} // namespace

StateUrids::StateUrids (const LV2_URID_Map& map) :
    atomString (map.map (map.handle, LV2_ATOM__String)),
    presetName (map.map (map.handle, presetNameKey)),
    juceState (map.map (map.handle, juceStateKey))
{
}

LV2_State_Status storeState (TapeAudioProcessor& processor, const StateUrids& urids, bool withParameterValues,
                             LV2_State_Store_Function store, LV2_State_Handle handle)
{
    if (store == nullptr)
        return LV2_STATE_ERR_UNKNOWN;

    const auto storeText = [&] (LV2_URID key, const juce::String& text)
    {
        return store (handle, key, text.toRawUTF8(), text.getNumBytesAsUTF8() + 1, urids.atomString,
                      LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    };

    if (withParameterValues)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return storeText (urids.juceState, block.toBase64Encoding());
    }

    return storeText (urids.presetName, processor.getCurrentPreset());
}

Restored restoreState (TapeAudioProcessor& processor, const StateUrids& urids,
                       LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    if (retrieve == nullptr)
        return Restored::nothing;

    size_t size = 0;
    if (const auto* value = retrieveString (retrieve, handle, urids.presetName, urids.atomString, largestPresetName, size))
    {
        const auto name = textOf (value, size);
        if (!name)
            return Restored::nothing;

        processor.setStoredPreset ({});
        processor.setCurrentPreset (*name);
        return Restored::presetName;
    }

    // A session of the earlier bundle: its block sets the parameters and
    // the name as a project state does in every other format.
    if (const auto* value = retrieveString (retrieve, handle, urids.juceState, urids.atomString, largestProjectState * 2, size))
    {
        const auto block = decodeJuceBase64 (value, size, largestProjectState);
        if (!block)
            return Restored::nothing;

        // A block the processor takes replaces the parameter-state tree.
        const auto treeBefore = processor.parameters.state;
        const auto presetChangesBefore = processor.getCurrentPresetChangeCount();
        processor.setStateInformation (block->data(), (int) block->size());

        if (processor.parameters.state != treeBefore)
            return Restored::sound;
        return processor.getCurrentPresetChangeCount() != presetChangesBefore ? Restored::presetName : Restored::nothing;
    }

    return Restored::nothing;
}
} // namespace marrowtone::lv2
