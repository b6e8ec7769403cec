// The factory function every JUCE plug-in wrapper calls to create an instance.
// The Standalone app creates its one instance before its window, which is the
// moment to take the desktop's scale; in a host, the host gives the scale.
#include "DesktopScale.h"
#include "PluginProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    if (juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_Standalone)
        marrowtone::followDesktopScale();

    return new TapeAudioProcessor();
}
