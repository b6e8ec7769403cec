/*
 * Loads one built LV2 bundle into a lilv world of its own, reads its metadata and presets, and
 * runs instances of its plug-in. World owns the lilv data and the URID table, and an Instance
 * keeps a reference to its World, so the World must outlive it. Constructing an Instance builds
 * the feature list, instantiates, connects the non-audio ports and activates; render connects the
 * audio ports and runs blocks. Controls live in one array that the ports point at, and saving and
 * restoring state read and write that same array.
 */
#include "Lv2TestHost.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/presets/presets.h>

#include <cstdlib>
#include <cstring>

namespace lv2_test
{
// An empty variable counts as unset. The trailing slash is required: lilv takes a bundle URI only
// as a directory.
std::string bundleFolder()
{
    const char* folder = std::getenv ("MARROWTONE_LV2_FOLDER");
    return std::string (folder != nullptr && *folder != '\0' ? folder : MARROWTONE_LV2_FOLDER) + "/Marrowtone.lv2/";
}

UridMap::UridMap()
{
    // The callbacks are plain C functions, so the handle carries this object's address. A copied
    // UridMap would still call back into the original.
    mapFeature.handle = this;
    mapFeature.map = [] (LV2_URID_Map_Handle self, const char* uri)
    { return static_cast<UridMap*> (self)->map (uri); };
    unmapFeature.handle = this;
    unmapFeature.unmap = [] (LV2_URID_Unmap_Handle self, LV2_URID urid)
    { return static_cast<UridMap*> (self)->unmap (urid); };
}

LV2_URID UridMap::map (const std::string& uri)
{
    // Numbers are position plus one because LV2 reserves 0 for "no URID": the first URI gets 1,
    // the second 2. Entries are never removed, so a URI keeps its number.
    for (size_t i = 0; i < uris.size(); ++i)
        if (uris[i] == uri)
            return (LV2_URID) i + 1;
    uris.push_back (uri);
    return (LV2_URID) uris.size();
}

const char* UridMap::unmap (LV2_URID urid) const
{
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
}

World::World() :
    world (lilv_world_new())
{
    // Only this bundle and the LV2 specifications: a copy installed in the
    // system folders must not stand in for the one under test.
    for (const auto& folder : { std::string (LV2_CORE_BUNDLE), bundleFolder() })
    {
        auto* bundle = lilv_new_file_uri (world, nullptr, folder.c_str());
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);
    }
    // Both calls work from bundles already loaded, so they follow the loop.
    lilv_world_load_specifications (world);
    lilv_world_load_plugin_classes (world);

    auto* pluginUri = uri ("https://quillfen.audio/plugins/marrowtone");
    plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), pluginUri);
    lilv_node_free (pluginUri);

    if (plugin == nullptr)
        return;

    // Loading the bundle reads only its manifest. Each preset's own data has to be loaded as well,
    // before presets() and presetState() can build states from it.
    auto* presetClass = uri (LV2_PRESETS__Preset);
    auto* related = lilv_plugin_get_related (plugin, presetClass);
    LILV_FOREACH (nodes, i, related)
    lilv_world_load_resource (world, lilv_nodes_get (related, i));
    lilv_nodes_free (related);
    lilv_node_free (presetClass);
}

World::~World() { lilv_world_free (world); }

// The caller owns the returned node and must free it.
LilvNode* World::uri (const char* text) const { return lilv_new_uri (world, text); }

std::vector<std::string> World::pluginValues (const char* predicate) const
{
    std::vector<std::string> values;
    auto* node = uri (predicate);
    auto* nodes = lilv_plugin_get_value (plugin, node);
    LILV_FOREACH (nodes, i, nodes)
    values.emplace_back (lilv_node_as_string (lilv_nodes_get (nodes, i)));
    lilv_nodes_free (nodes);
    lilv_node_free (node);
    return values;
}

std::map<std::string, std::map<std::string, float>> World::presets() const
{
    std::map<std::string, std::map<std::string, float>> result;
    auto* presetClass = uri (LV2_PRESETS__Preset);
    auto* label = uri ("http://www.w3.org/2000/01/rdf-schema#label");
    auto* related = lilv_plugin_get_related (plugin, presetClass);
    LILV_FOREACH (nodes, i, related)
    {
        const auto* preset = lilv_nodes_get (related, i);
        auto* names = lilv_world_find_nodes (world, preset, label, nullptr);
        // A preset without exactly one label goes under the empty name. Presets with equal names
        // share one map, where later values overwrite earlier ones.
        const std::string name = lilv_nodes_size (names) == 1 ? lilv_node_as_string (lilv_nodes_get_first (names)) : "";
        lilv_nodes_free (names);

        struct Values
        {
            std::map<std::string, float>& into;
            LV2_URID floatType;
        } values { result[name], urids.map (LV2_ATOM__Float) };
        // A preset whose state does not load still appears in the result, with no values, because
        // result[name] has already created its entry.
        if (auto* state = lilv_state_new_from_world (world, &urids.mapFeature, preset))
        {
            // Only atom:Float counts: some hosts take no other type.
            lilv_state_emit_port_values (
                state, [] (const char* symbol, void* userData, const void* value, uint32_t size, uint32_t type)
                {
                    auto& to = *static_cast<Values*> (userData);
                    if (size == sizeof (float) && type == to.floatType)
                        to.into[symbol] = *static_cast<const float*> (value); },
                &values);
            lilv_state_free (state);
        }
    }
    lilv_nodes_free (related);
    lilv_node_free (label);
    lilv_node_free (presetClass);
    return result;
}

LilvState* World::presetState (const std::string& name) const
{
    // The loop runs to its end so that every node is freed, and the null check keeps the first
    // match. The result is null for an unknown name; otherwise the caller frees it.
    LilvState* found = nullptr;
    auto* presetClass = uri (LV2_PRESETS__Preset);
    auto* label = uri ("http://www.w3.org/2000/01/rdf-schema#label");
    auto* related = lilv_plugin_get_related (plugin, presetClass);
    LILV_FOREACH (nodes, i, related)
    {
        const auto* preset = lilv_nodes_get (related, i);
        auto* names = lilv_world_find_nodes (world, preset, label, nullptr);
        if (found == nullptr && lilv_nodes_size (names) == 1 && name == lilv_node_as_string (lilv_nodes_get_first (names)))
            found = lilv_state_new_from_world (world, &urids.mapFeature, preset);
        lilv_nodes_free (names);
    }
    lilv_nodes_free (related);
    lilv_node_free (label);
    lilv_node_free (presetClass);
    return found;
}

Instance::Instance (World& worldToUse, double sampleRate, const Features& wanted) :
    world (worldToUse)
{
    if (world.plugin == nullptr)
        return;

    auto& urids = world.urids;
    if (wanted.maxBlockLength)
    {
        // The option holds a pointer, so the value sits in a member rather than a local. Size and
        // type are set independently, which lets a test announce atom:Int with 8 bytes.
        optionValue = *wanted.maxBlockLength;
        const auto type = urids.map (wanted.maxBlockLengthAsLong ? LV2_ATOM__Long : LV2_ATOM__Int);
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), wanted.maxBlockLengthSize, type, &optionValue });
    }
    // A zeroed entry ends the option array.
    options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });

    if (wanted.urid)
    {
        featureStorage.push_back ({ LV2_URID__map, &urids.mapFeature });
        featureStorage.push_back ({ LV2_URID__unmap, &urids.unmapFeature });
    }
    // Addresses are taken only once each vector is complete, since a later push_back could move
    // its elements and leave these pointers dangling.
    featureStorage.push_back ({ LV2_OPTIONS__options, options.data() });
    for (auto& feature : featureStorage)
        features.push_back (&feature);
    features.push_back (nullptr);

    instance = lilv_plugin_instantiate (world.plugin, sampleRate, wanted.none ? nullptr : features.data());
    if (instance == nullptr)
        return;

    for (uint32_t i = 0; i < lilv_plugin_get_num_ports (world.plugin); ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (world.plugin, i);
        portIndex[lilv_node_as_string (lilv_port_get_symbol (world.plugin, port))] = i;
    }

    // Every control input starts at its default, as hosts do.
    std::vector<float> defaults (lilv_plugin_get_num_ports (world.plugin), 0.0f);
    lilv_plugin_get_port_ranges_float (world.plugin, nullptr, nullptr, defaults.data());
    // The array is indexed by port number, so audio ports and latency occupy slots here too,
    // though they are never connected to them.
    for (const auto& [symbol, index] : portIndex)
        if (index < controls.size())
            controls[index] = defaults[index];

    for (const auto& [symbol, index] : portIndex)
    {
        // Latency gets its own variable, and ports starting with "audio_" wait for render.
        if (symbol == "latency")
            lilv_instance_connect_port (instance, index, &latencyValue);
        else if (symbol.rfind ("audio_", 0) != 0)
            lilv_instance_connect_port (instance, index, &controls[index]);
    }
    lilv_instance_activate (instance);
}

Instance::~Instance()
{
    if (instance != nullptr)
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }
}

// Takes effect at the next render, which reconnects the audio ports.
void Instance::connectMono() { mono = true; }

// An unknown symbol throws std::out_of_range. The port points at this slot, so the plug-in sees
// the value at its next run.
void Instance::setControl (const std::string& symbol, float value) { controls[portIndex.at (symbol)] = value; }

float Instance::control (const std::string& symbol) const { return controls[portIndex.at (symbol)]; }

void Instance::render (std::vector<std::vector<float>>& audio, uint32_t blockLength)
{
    const auto length = (uint32_t) audio[0].size();
    // Assigning may reallocate, hence the reconnection on every call. A channel the caller does
    // not supply is silent at the input.
    for (auto& buffer : audioBuffers)
        buffer.assign (blockLength, 0.0f);

    const char* symbols[] = { "audio_in_1", "audio_in_2", "audio_out_1", "audio_out_2" };
    for (size_t b = 0; b < 4; ++b)
        lilv_instance_connect_port (instance, portIndex.at (symbols[b]),
                                    mono && (b == 1 || b == 3) ? nullptr : audioBuffers[b].data());

    for (uint32_t start = 0; start < length; start += blockLength)
    {
        // The last block may be shorter: 1000 samples in blocks of 512 run as 512, then 488.
        const auto count = std::min (blockLength, length - start);
        for (size_t c = 0; c < audio.size(); ++c)
            std::copy_n (audio[c].data() + start, count, audioBuffers[c].data());
        lilv_instance_run (instance, count);
        // Buffers 0 and 1 are inputs, 2 and 3 outputs, so channel c comes back from c + 2.
        for (size_t c = 0; c < audio.size(); ++c)
            std::copy_n (audioBuffers[c + 2].data(), count, audio[c].data() + start);
    }
}

namespace
{
const void* portValue (const char* symbol, void* userData, uint32_t* size, uint32_t* type)
{
    auto& self = *static_cast<Instance*> (userData);
    // Static because the pointer is read after this function returns; the next call overwrites it.
    static float value;
    // The exception for an unknown symbol must not travel through lilv's C code, so it becomes
    // null, meaning no value.
    try
    {
        value = self.control (symbol);
    }
    catch (const std::out_of_range&)
    {
        return nullptr;
    }
    *size = sizeof (float);
    *type = self.floatType();
    return &value;
}
} // namespace

std::string Instance::saveState()
{
    auto* state = lilv_state_new_from_instance (world.plugin, instance, &world.urids.mapFeature, nullptr, nullptr, nullptr,
                                                nullptr, portValue, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
    auto* text = lilv_state_to_string (world.world, &world.urids.mapFeature, &world.urids.unmapFeature, state,
                                       "urn:marrowtone:test-state", nullptr);
    // Copied before lilv's text is freed; empty if no text was produced.
    std::string result = text != nullptr ? text : "";
    lilv_free (text);
    lilv_state_free (state);
    return result;
}

void Instance::restoreState (LilvState* state)
{
    // A local struct may reach Instance's private members, which a free callback could not.
    // Symbols are checked with count first, because operator[] would add an unknown one as port 0.
    struct Setter
    {
        static void set (const char* symbol, void* userData, const void* value, uint32_t size, uint32_t type)
        {
            auto& self = *static_cast<Instance*> (userData);
            if (size == sizeof (float) && type == self.floatType() && self.portIndex.count (symbol) != 0
                && self.portIndex[symbol] < self.controls.size())
                self.controls[self.portIndex[symbol]] = *static_cast<const float*> (value);
        }
    };
    lilv_state_restore (state, instance, Setter::set, this, 0, nullptr);
}

void Instance::restoreState (const std::string& turtle)
{
    // Text that yields no state leaves the instance as it was.
    auto* state = lilv_state_new_from_string (world.world, &world.urids.mapFeature, turtle.c_str());
    if (state != nullptr)
        restoreState (state);
    lilv_state_free (state);
}

const LV2_State_Interface* Instance::stateInterface() const
{
    // Null if the plug-in does not offer the interface. Its functions take handle() as their first
    // argument.
    return static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
}

// Uses the World's table, so the number matches the types lilv reports for values mapped through
// it.
LV2_URID Instance::floatType() { return world.urids.map (LV2_ATOM__Float); }

LV2_Handle Instance::handle() const { return lilv_instance_get_handle (instance); }
} // namespace lv2_test
