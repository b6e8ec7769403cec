// The library's LV2 entry point: the plug-in's descriptor, which hosts reach
// through lv2_descriptor.
#include "Lv2Plugin.h"

#include <lv2/state/state.h>

#include <cstring>

namespace
{
using marrowtone::lv2::Lv2Plugin;

// The handle is the pointer instantiate returned, so the cast back from void* has to name that
// same type.
Lv2Plugin& from (LV2_Handle instance) { return *static_cast<Lv2Plugin*> (instance); }

LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const* features)
{
    // The negated test also refuses NaN, for which a plain sampleRate <= 0.0 would be false.
    if (!(sampleRate > 0.0))
        return nullptr;

    try
    {
        return new Lv2Plugin (sampleRate, features);
    }
    catch (const std::bad_alloc&)
    {
        // A null handle is how LV2 reports a failed instantiation; the exception itself must not
        // travel into the host's C code.
        return nullptr;
    }
}

const LV2_State_Interface stateInterface {
    [] (LV2_Handle instance, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t, const LV2_Feature* const*)
    { return from (instance).store (store, handle); },
    [] (LV2_Handle instance, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, uint32_t, const LV2_Feature* const*)
    { return from (instance).restore (retrieve, handle); },
};

// Without the host's URID map, store and restore refuse; nothing else is
// missing then.
const void* extensionData (const char* uri)
{
    return uri != nullptr && std::strcmp (uri, LV2_STATE__interface) == 0 ? &stateInterface : nullptr;
}

// The entries follow the member order of LV2_Descriptor. The empty one is deactivate: it releases
// nothing, as activate prepares the processor afresh and cleanup deletes the instance.
const LV2_Descriptor descriptor {
    marrowtone::lv2::pluginUri,
    instantiate,
    [] (LV2_Handle instance, uint32_t port, void* data)
    { from (instance).connectPort (port, data); },
    [] (LV2_Handle instance)
    { from (instance).activate(); },
    [] (LV2_Handle instance, uint32_t sampleCount)
    { from (instance).run (sampleCount); },
    [] (LV2_Handle) {},
    [] (LV2_Handle instance)
    { delete &from (instance); },
    extensionData,
};
} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    // Hosts count up from 0 until they get null, so index 1 ends the list.
    return index == 0 ? &descriptor : nullptr;
}
