// Where the host checks find the plug-ins they load: the build tree's own,
// unless the environment names others (the bundles taken out of the Debian
// package, or the Windows build's under Wine).
#pragma once

#include <juce_core/juce_core.h>

namespace built_bundles
{
inline juce::String bundlePath (const char* variable, const char* builtPath)
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable (variable, {});
    return fromEnvironment.isNotEmpty() ? fromEnvironment : juce::String (builtPath);
}

// What to give JUCE's VST3 hosting: the bundle on Linux, but on Windows
// JUCE 7.0.5 opens only the library inside it.
inline juce::String vst3PluginFile (const juce::String& bundle)
{
#ifdef _WIN32
    return juce::File (bundle).getChildFile ("Contents/x86_64-win/Marrowtone.vst3").getFullPathName();
#else
    return bundle;
#endif
}

inline juce::String builtVst3PluginFile()
{
    return vst3PluginFile (bundlePath ("MARROWTONE_VST3_BUNDLE", MARROWTONE_VST3_BUNDLE));
}
} // namespace built_bundles
