// The library's entry point and its factory of one plug-in.
#include "ClapDescriptor.h"
#include "ClapPlugin.h"

#include <clap/entry.h>
#include <clap/plugin-factory.h>

#include <cstring>

namespace
{
using marrowtone::clap::descriptor;

const clap_plugin_t* createPlugin (const clap_plugin_factory_t*, const clap_host_t* host, const char* pluginId)
{
    if (host == nullptr || pluginId == nullptr || !clap_version_is_compatible (host->clap_version)
        || std::strcmp (pluginId, descriptor().id) != 0)
        return nullptr;

    return (new marrowtone::clap::ClapPlugin (*host))->clapPlugin();
}

const clap_plugin_factory_t factory {
    [] (const clap_plugin_factory_t*) -> uint32_t
    { return 1; },
    [] (const clap_plugin_factory_t*, uint32_t index) -> const clap_plugin_descriptor_t*
    { return index == 0 ? &descriptor() : nullptr; },
    createPlugin,
};

// Nothing to set up at load time: JUCE starts with the first instance, on
// the host's main thread.
bool initialise (const char*) { return true; }
void deinitialise() { }

const void* getFactory (const char* factoryId)
{
    return factoryId != nullptr && std::strcmp (factoryId, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr;
}
} // namespace

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry { CLAP_VERSION_INIT, initialise, deinitialise, getFactory };
