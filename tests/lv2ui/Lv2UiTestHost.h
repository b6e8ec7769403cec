// A small LV2 host of our own for the editor, with neither lilv nor suil: it
// loads the built library with dlopen, runs an instance of the plug-in on
// its ports, and opens the editor in an X11 window it owns, offering what
// the test asks for (the plug-in instance, a scale, touch). It records what
// the editor tells it: port writes and touches in order, and sizes asked for.
#pragma once

#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lv2_test
{
// The plug-in's port indices, written out so that a moved port fails here.
namespace ports
{
constexpr uint32_t saturation = 4, lowPass = 5, noise = 6, wow = 7, flutter = 8, latency = 9, count = 10;
}

class Lv2Library
{
public:
    Lv2Library (const std::string& bundlePath, const std::string& libraryPath);
    ~Lv2Library();

    bool isLoaded() const { return plugin != nullptr && ui != nullptr; }

    const std::string bundle;
    const LV2_Descriptor* plugin = nullptr;
    const LV2UI_Descriptor* ui = nullptr;

private:
    void* handle = nullptr;
};

class UridMap
{
public:
    LV2_URID map (const char* uri);
    LV2_URID_Map feature { this, [] (LV2_URID_Map_Handle h, const char* uri)
                           { return static_cast<UridMap*> (h)->map (uri); } };

private:
    std::map<std::string, LV2_URID> ids;
};

// One running plug-in instance with its ports, as a host keeps them.
class PluginInstance
{
public:
    PluginInstance (const Lv2Library& library, UridMap& urids);
    ~PluginInstance();

    // One block through the plug-in: it reads its control ports.
    void run();

    // The plug-in's state as a host saves it: key URI, type URI and bytes.
    struct StoredValue
    {
        std::string key, type;
        std::vector<char> bytes;
    };
    std::vector<StoredValue> saveState();
    bool restoreState (const std::vector<StoredValue>& state);

    LV2_Handle handle = nullptr;
    std::array<float, ports::count> controls {};

private:
    static constexpr uint32_t blockLength = 256;

    const Lv2Library& library;
    UridMap& urids;
    std::array<std::array<float, blockLength>, 4> audio {};
};

// What the editor told the host, in order.
struct EditorMessage
{
    enum Kind
    {
        write,
        touchBegin,
        touchEnd
    } kind;
    uint32_t port;
    float value; // for writes
};

class EditorHost
{
public:
    struct Offer
    {
        unsigned long parentWindow = 0;
        bool instanceAccess = true;
        std::optional<float> scale;
        bool touch = true;
    };

    // The editor of a running instance: its writes go to the instance's
    // ports, and it reaches the instance itself only with instanceAccess.
    EditorHost (const Lv2Library& library, UridMap& urids, PluginInstance& instance, const Offer& offer);
    ~EditorHost();

    bool isOpen() const { return ui != nullptr; }
    unsigned long widget() const { return (unsigned long) editorWidget; }

    void idle();
    // The host shows a port's value to the editor, as after its own change.
    void showPort (uint32_t port, float value);
    // The host's own scale changes, through the options interface.
    bool giveScale (float scale);

    std::vector<EditorMessage> messages;
    std::vector<std::pair<int, int>> sizesAsked;

private:
    const Lv2Library& library;
    UridMap& urids;
    PluginInstance& instance;
    LV2UI_Handle ui = nullptr;
    LV2UI_Widget editorWidget = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
    float scale = 1.0f;
    LV2UI_Resize resize;
    LV2UI_Touch touch;
};
} // namespace lv2_test
