/*
 * Acts as an LV2 host in miniature: it opens a built library, runs the first plug-in it exports on
 * buffers held here, and opens that plug-in's editor. PluginInstance's controls array joins the
 * two sides: float writes from the editor land there, and the plug-in meets them at the next
 * run(). URIDs are plain numbers handed out by a UridMap, so the instance, its saved state and its
 * editor need to share one map. The library and map must outlive the instance, and the instance
 * its editor, because the later objects hold references to the earlier ones.
 */
#include "Lv2UiTestHost.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/instance-access/instance-access.h>

#include <cstring>
#include <dlfcn.h>

namespace lv2_test
{
// A failed dlopen or a missing entry symbol leaves plugin or ui null, which isLoaded() shows.
// Check that before building a PluginInstance or an EditorHost, since both call through these
// pointers.
Lv2Library::Lv2Library (const std::string& bundlePath, const std::string& libraryPath) :
    bundle (bundlePath)
{
    // RTLD_NOW makes an unresolved function fail here and not at its first call; RTLD_LOCAL keeps
    // the library's symbols from resolving those of libraries loaded later.
    handle = dlopen (libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return;

    using PluginEntry = const LV2_Descriptor* (*) (uint32_t);
    using UiEntry = const LV2UI_Descriptor* (*) (uint32_t);
    if (auto* entry = reinterpret_cast<PluginEntry> (dlsym (handle, "lv2_descriptor")))
        plugin = entry (0);
    if (auto* entry = reinterpret_cast<UiEntry> (dlsym (handle, "lv2ui_descriptor")))
        ui = entry (0);
}

Lv2Library::~Lv2Library()
{
    // The descriptors point into the loaded library, so no instance or editor may still be in use
    // here.
    if (handle != nullptr)
        dlclose (handle);
}

LV2_URID UridMap::map (const char* uri)
{
    // The size is taken before the insertion, so the first URI gets 1, the second 2, and 0 stays
    // free as LV2's "no URID". For a known URI emplace inserts nothing and returns the old entry
    // with its old number.
    const auto [it, added] = ids.emplace (uri, (LV2_URID) ids.size() + 1);
    return it->second;
}

PluginInstance::PluginInstance (const Lv2Library& libraryToUse, UridMap& uridsToUse) :
    library (libraryToUse),
    urids (uridsToUse)
{
    // The block lengths, as jalv and Ardour pass them.
    const int32_t length = (int32_t) blockLength;
    // The entry with a zero key and a null value ends the array. The options point at the local
    // length, which lives through the instantiate call below.
    const LV2_Options_Option options[] {
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (length), urids.map (LV2_ATOM__Int), &length },
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__nominalBlockLength), sizeof (length), urids.map (LV2_ATOM__Int), &length },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    const LV2_Feature map { LV2_URID__map, &urids.feature };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
    const LV2_Feature* features[] { &map, &optionsFeature, nullptr };
    handle = library.plugin->instantiate (library.plugin, 48000.0, library.bundle.c_str(), features);
    if (handle == nullptr)
        return;

    // The parameters' defaults, as a host sets a new instance's ports.
    controls[ports::saturation] = 0.0f;
    controls[ports::lowPass] = 18000.0f;
    controls[ports::noise] = -20.0f;
    controls[ports::wow] = 2.0f;
    controls[ports::flutter] = 2.0f;
    // The plug-in keeps the addresses it is given here, so the buffers are members and not locals.
    // Ports 0 to 3 take 256 floats each; ports 4 to 9, latency included, take one float each from
    // controls.
    for (uint32_t port = 0; port < 4; ++port)
        library.plugin->connect_port (handle, port, audio[port].data());
    for (uint32_t port = ports::saturation; port < ports::count; ++port)
        library.plugin->connect_port (handle, port, &controls[port]);
    library.plugin->activate (handle);
    run();
}

PluginInstance::~PluginInstance()
{
    if (handle == nullptr)
        return;
    library.plugin->deactivate (handle);
    library.plugin->cleanup (handle);
}

void PluginInstance::run() { library.plugin->run (handle, blockLength); }

std::vector<PluginInstance::StoredValue> PluginInstance::saveState()
{
    struct Saving
    {
        PluginInstance* self;
        std::vector<StoredValue> values;
        std::map<LV2_URID, std::string> names;
    } saving { this, {}, {} };

    const auto* state = static_cast<const LV2_State_Interface*> (library.plugin->extension_data (LV2_STATE__interface));
    if (state == nullptr)
        return {};
    // A lambda without captures converts to the C callback type, so the results travel through the
    // handle. The bytes are copied because LV2 promises them only for the length of this call; key
    // and type are kept as decimal URIDs.
    const auto store = [] (LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t) -> LV2_State_Status
    {
        auto& s = *static_cast<Saving*> (h);
        const auto* bytes = static_cast<const char*> (value);
        s.values.push_back ({ std::to_string (key), std::to_string (type), std::vector<char> (bytes, bytes + size) });
        return LV2_STATE_SUCCESS;
    };
    const LV2_Feature map { LV2_URID__map, &urids.feature };
    const LV2_Feature* features[] { &map, nullptr };
    state->save (handle, store, &saving, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
    return saving.values;
}

bool PluginInstance::restoreState (const std::vector<StoredValue>& values)
{
    const auto* state = static_cast<const LV2_State_Interface*> (library.plugin->extension_data (LV2_STATE__interface));
    if (state == nullptr)
        return false;
    // Looks the key up by its decimal text, the form saveState() wrote. The returned pointer leads
    // into the caller's vector, which stays unchanged during restore; null tells the plug-in that
    // the key was not stored.
    const auto retrieve = [] (LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void*
    {
        for (const auto& value : *static_cast<const std::vector<StoredValue>*> (h))
            if (value.key == std::to_string (key))
            {
                *size = value.bytes.size();
                *type = (uint32_t) std::stoul (value.type);
                *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
                return value.bytes.data();
            }
        return nullptr;
    };
    const LV2_Feature map { LV2_URID__map, &urids.feature };
    const LV2_Feature* features[] { &map, nullptr };
    return state->restore (handle, retrieve, const_cast<std::vector<StoredValue>*> (&values), 0, features) == LV2_STATE_SUCCESS;
}

EditorHost::EditorHost (const Lv2Library& libraryToUse, UridMap& uridsToUse, PluginInstance& instanceToUse, const Offer& offer) :
    library (libraryToUse),
    urids (uridsToUse),
    instance (instanceToUse),
    scale (offer.scale.value_or (1.0f))
{
    // The editor may call resize and touch long after this constructor, so both structs are
    // members and carry this as their handle.
    resize = { this, [] (LV2UI_Feature_Handle h, int width, int height)
               {
                   static_cast<EditorHost*> (h)->sizesAsked.emplace_back (width, height);
                   return 0;
               } };
    touch = { this, [] (LV2UI_Feature_Handle h, uint32_t port, bool grabbed)
              { static_cast<EditorHost*> (h)->messages.push_back ({ grabbed ? EditorMessage::touchBegin : EditorMessage::touchEnd, port, 0.0f }); } };

    const LV2_Options_Option options[] {
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_UI__scaleFactor), sizeof (float), urids.map (LV2_ATOM__Float), &scale },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    std::vector<LV2_Feature> features {
        { LV2_UI__parent, reinterpret_cast<void*> (offer.parentWindow) },
        { LV2_UI__idleInterface, nullptr },
        { LV2_UI__resize, &resize },
        { LV2_URID__map, &urids.feature },
    };
    if (offer.scale.has_value())
        features.push_back ({ LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) });
    if (offer.touch)
        features.push_back ({ LV2_UI__touch, &touch });
    if (offer.instanceAccess)
        features.push_back ({ LV2_INSTANCE_ACCESS_URI, instance.handle });
    // Pointers are taken only once features is complete: another push_back could move its elements
    // and leave the list dangling. The null at the end marks where the list stops.
    std::vector<const LV2_Feature*> list;
    for (const auto& feature : features)
        list.push_back (&feature);
    list.push_back (nullptr);

    const auto write = [] (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
    {
        auto& self = *static_cast<EditorHost*> (controller);
        // Protocol 0 means a plain float in LV2. Anything else is dropped without a message.
        if (protocol != 0 || size != sizeof (float))
            return;
        float value;
        std::memcpy (&value, buffer, sizeof (value));
        self.messages.push_back ({ EditorMessage::write, port, value });
        // The message is recorded first, whatever the port: a write to port 12 shows up in
        // messages but cannot land outside the ten controls.
        if (port < ports::count)
            self.instance.controls[port] = value;
    };
    ui = library.ui->instantiate (library.ui, "https://quillfen.audio/plugins/marrowtone", library.bundle.c_str(), write, this, &editorWidget, list.data());
    if (ui == nullptr)
        return;
    idleInterface = static_cast<const LV2UI_Idle_Interface*> (library.ui->extension_data (LV2_UI__idleInterface));

    // As hosts do once the editor is open: every parameter port's value.
    for (uint32_t port = ports::saturation; port < ports::latency; ++port)
        library.ui->port_event (ui, port, sizeof (float), 0, &instance.controls[port]);
}

EditorHost::~EditorHost()
{
    // Runs before the members are destroyed, so callbacks made during cleanup still find messages
    // and sizesAsked alive.
    if (ui != nullptr)
        library.ui->cleanup (ui);
}

void EditorHost::idle()
{
    if (idleInterface != nullptr)
        idleInterface->idle (ui);
}

// Needs an open editor and a port below ports::count. The control is set too, so the plug-in and
// the editor agree after the next run().
void EditorHost::showPort (uint32_t port, float value)
{
    instance.controls[port] = value;
    library.ui->port_event (ui, port, sizeof (float), 0, &value);
}

bool EditorHost::giveScale (float newScale)
{
    const auto* options = static_cast<const LV2_Options_Interface*> (library.ui->extension_data (LV2_OPTIONS__interface));
    if (options == nullptr)
        return false;
    // The option below points at the member, so it must hold the new value before set is called.
    // Without an options interface the old scale stays.
    scale = newScale;
    const LV2_Options_Option given[] {
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_UI__scaleFactor), sizeof (float), urids.map (LV2_ATOM__Float), &scale },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    return options->set (ui, given) == LV2_OPTIONS_SUCCESS;
}
} // namespace lv2_test
