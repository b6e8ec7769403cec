/*
 * Gives hosts the fixed record that names the plug-in and lists its features, built on the first
 * call and shared by later ones.
 */
#include "ClapDescriptor.h"

#include <juce_core/juce_core.h>

namespace marrowtone::clap
{
const clap_plugin_descriptor_t& descriptor()
{
    // A mono track goes through the stereo ports (see ClapPlugin), hence
    // both features.
    static const char* features[] = { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_DISTORTION,
                                      CLAP_PLUGIN_FEATURE_STEREO, CLAP_PLUGIN_FEATURE_MONO, nullptr };

    // Filled by position, so the order must follow clap_plugin_descriptor_t. Static storage keeps
    // the returned reference valid after the call.
    static const clap_plugin_descriptor_t marrowtone {
        CLAP_VERSION_INIT,
        JUCE_STRINGIFY (JucePlugin_CFBundleIdentifier),
        JucePlugin_Name,
        JucePlugin_Manufacturer,
        JucePlugin_ManufacturerWebsite,
        "",
        "",
        JucePlugin_VersionString,
        "A worn cassette tape: driven saturation, tape bandwidth, wow, flutter and hiss",
        features,
    };
    return marrowtone;
}
} // namespace marrowtone::clap
