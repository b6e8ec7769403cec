// The LV2 UI's entry point: the descriptor of the X11 editor, what it reads
// of the host's features, and the extensions it offers the host (the idle
// call that runs it, and the options through which a host gives a new
// scale). Every host call comes on the host's UI thread.
#include "Lv2Editor.h"
#include "Lv2Options.h"

#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <memory>
#include <optional>

namespace marrowtone::lv2
{
namespace
{
// The URIDs the scale option is named and typed with.
struct ScaleUrids
{
    explicit ScaleUrids (const LV2_URID_Map& map) :
        scaleFactor (map.map (map.handle, LV2_UI__scaleFactor)),
        atomFloat (map.map (map.handle, LV2_ATOM__Float)),
        atomDouble (map.map (map.handle, LV2_ATOM__Double))
    {
    }

    // The scale an option gives, as a float or a double.
    std::optional<double> scaleOf (const LV2_Options_Option& option) const
    {
        if (option.key != scaleFactor || option.value == nullptr)
            return std::nullopt;
        if (option.type == atomFloat && option.size == sizeof (float))
        {
            float value;
            std::memcpy (&value, option.value, sizeof (value));
            return value;
        }
        if (option.type == atomDouble && option.size == sizeof (double))
        {
            double value;
            std::memcpy (&value, option.value, sizeof (value));
            return value;
        }
        return std::nullopt;
    }

    LV2_URID scaleFactor, atomFloat, atomDouble;
};

// One UI instance as the host holds it.
struct Lv2UiInstance
{
    std::optional<ScaleUrids> urids;
    // Given to hosts that ask for the scale through the options interface.
    float reportedScale = 1.0f;
    std::unique_ptr<Lv2Editor> editor;
};

Lv2UiInstance& uiInstanceOf (LV2UI_Handle handle) { return *static_cast<Lv2UiInstance*> (handle); }

LV2UI_Handle instantiateEditor (const LV2UI_Descriptor*, const char* plugin, const char*, LV2UI_Write_Function write,
                                LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    // Without a window to live in there is no editor. A host that offers no
    // idle call would leave it frozen on Linux; the description requires one.
    const auto parent = findFeature (features, LV2_UI__parent);
    if (plugin == nullptr || std::strcmp (plugin, pluginUri) != 0 || widget == nullptr || parent == nullptr)
        return nullptr;

    auto instance = std::make_unique<Lv2UiInstance>();

    Lv2EditorHost host;
    host.parentWindow = const_cast<void*> (parent);
    host.write = write;
    host.controller = controller;
    host.resize = static_cast<const LV2UI_Resize*> (findFeature (features, LV2_UI__resize));
    host.touch = static_cast<const LV2UI_Touch*> (findFeature (features, LV2_UI__touch));
    if (auto* const playing = const_cast<void*> (findFeature (features, LV2_INSTANCE_ACCESS_URI)))
        host.instance = &instanceViewOf (playing);

    if (const auto* const map = static_cast<const LV2_URID_Map*> (findFeature (features, LV2_URID__map)); map != nullptr && map->map != nullptr)
    {
        instance->urids.emplace (*map);
        const auto* options = static_cast<const LV2_Options_Option*> (findFeature (features, LV2_OPTIONS__options));
        for (; options != nullptr && options->key != 0; ++options)
            if (const auto scale = instance->urids->scaleOf (*options))
                host.scale = scale;
    }

    instance->editor = std::make_unique<Lv2Editor> (host);
    if (!instance->editor->isOpen())
        return nullptr;

    *widget = instance->editor->widget();
    return instance.release();
}

void cleanupEditor (LV2UI_Handle handle) { delete &uiInstanceOf (handle); }

void editorPortEvent (LV2UI_Handle handle, uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer)
{
    uiInstanceOf (handle).editor->portEvent (port, bufferSize, format, buffer);
}

int editorIdle (LV2UI_Handle handle)
{
    uiInstanceOf (handle).editor->idle();
    return 0;
}

uint32_t getEditorOptions (LV2_Handle handle, LV2_Options_Option* options)
{
    auto& instance = uiInstanceOf (handle);
    uint32_t status = LV2_OPTIONS_SUCCESS;
    for (; options != nullptr && options->key != 0; ++options)
    {
        const auto scale = instance.editor->scale();
        if (!instance.urids.has_value() || options->key != instance.urids->scaleFactor || !scale.has_value())
        {
            status |= LV2_OPTIONS_ERR_BAD_KEY;
            continue;
        }
        instance.reportedScale = (float) *scale;
        options->size = sizeof (float);
        options->type = instance.urids->atomFloat;
        options->value = &instance.reportedScale;
    }
    return status;
}

uint32_t setEditorOptions (LV2_Handle handle, const LV2_Options_Option* options)
{
    auto& instance = uiInstanceOf (handle);
    uint32_t status = LV2_OPTIONS_SUCCESS;
    for (; options != nullptr && options->key != 0; ++options)
    {
        if (!instance.urids.has_value() || options->key != instance.urids->scaleFactor)
            status |= LV2_OPTIONS_ERR_BAD_KEY;
        else if (const auto scale = instance.urids->scaleOf (*options); !scale.has_value() || !instance.editor->setScale (*scale))
            status |= LV2_OPTIONS_ERR_BAD_VALUE;
    }
    return status;
}

const void* editorExtensionData (const char* uri)
{
    static const LV2UI_Idle_Interface idleInterface { editorIdle };
    static const LV2_Options_Interface optionsInterface { getEditorOptions, setEditorOptions };

    if (uri == nullptr)
        return nullptr;
    if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
        return &idleInterface;
    if (std::strcmp (uri, LV2_OPTIONS__interface) == 0)
        return &optionsInterface;
    return nullptr;
}
} // namespace
} // namespace marrowtone::lv2

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    using namespace marrowtone::lv2;
    static const LV2UI_Descriptor descriptor { uiUri, instantiateEditor, cleanupEditor, editorPortEvent, editorExtensionData };
    return index == 0 ? &descriptor : nullptr;
}
