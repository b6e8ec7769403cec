// A small LV2 host on lilv, the library jalv, Ardour and Carla read LV2
// with: it reads the built bundle's description as they do, and runs
// instances with the features, ports and state calls a test chooses.
#pragma once

#include <lilv/lilv.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lv2_test
{
// The bundle under test: the build tree's, unless MARROWTONE_LV2_FOLDER names
// another folder holding Marrowtone.lv2 (the packaged one, or the earlier
// JUCE-made one, to see these tests fail on it).
std::string bundleFolder();

class UridMap
{
public:
    UridMap();
    LV2_URID map (const std::string& uri);
    const char* unmap (LV2_URID urid) const;

    LV2_URID_Map mapFeature;
    LV2_URID_Unmap unmapFeature;

private:
    std::vector<std::string> uris;
};

// The world with the bundle loaded, its plug-in and its presets' data.
class World
{
public:
    World();
    ~World();

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    mutable UridMap urids;

    LilvNode* uri (const char* text) const;
    // The values of a plug-in property, as text.
    std::vector<std::string> pluginValues (const char* predicate) const;
    // The factory presets: name, and port values by symbol, in no set order.
    std::map<std::string, std::map<std::string, float>> presets() const;
    // A preset's state as lilv loads it from the bundle, by its name.
    LilvState* presetState (const std::string& name) const;
};

// The features a host offers at instantiation.
struct Features
{
    bool none = false; // a NULL features array, as lv2file passes
    bool urid = true;
    std::optional<int64_t> maxBlockLength;
    uint32_t maxBlockLengthSize = 4; // 8 as Audacity passes it
    bool maxBlockLengthAsLong = false;
};

class Instance
{
public:
    Instance (World& world, double sampleRate, const Features& features = {});
    ~Instance();

    bool valid() const { return instance != nullptr; }

    // Leaves the second input and output unconnected (NULL), as a mono host may.
    void connectMono();
    void setControl (const std::string& symbol, float value);
    float control (const std::string& symbol) const;
    float latency() const { return latencyValue; }

    // Runs the input in blocks of the given length; the output replaces it.
    void render (std::vector<std::vector<float>>& audio, uint32_t blockLength);

    // The state as a host saves it (port values and the plug-in's own), and
    // restores it, setting the ports it names.
    std::string saveState();
    void restoreState (const std::string& turtle);
    void restoreState (LilvState* state);

    const LV2_State_Interface* stateInterface() const;
    LV2_Handle handle() const;
    LV2_URID floatType();

private:
    World& world;
    LilvInstance* instance = nullptr;
    std::vector<LV2_Options_Option> options;
    int64_t optionValue = 0;
    std::vector<LV2_Feature> featureStorage;
    std::vector<const LV2_Feature*> features;
    std::map<std::string, uint32_t> portIndex;
    std::array<float, 16> controls {};
    float latencyValue = -1.0f;
    std::array<std::vector<float>, 4> audioBuffers;
    bool mono = false;
};
} // namespace lv2_test
