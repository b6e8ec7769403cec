#include "StandaloneAudioSetup.h"

namespace marrowtone
{
namespace
{
// The names JUCE's Standalone wrapper and its device manager keep the audio
// setup under.
const juce::String audioSetupKey { "audioSetup" };
const juce::String jackTypeName { "JACK" };
} // namespace

bool chooseJackOnFirstStart (juce::PropertySet& settings)
{
    if (settings.getXmlValue (audioSetupKey) != nullptr)
        return false;

    // JUCE's own JACK type, as the window's device manager will have it: it
    // loads libjack and lists the clients of a server that answers, if any.
    const std::unique_ptr<juce::AudioIODeviceType> jack (juce::AudioIODeviceType::createAudioIODeviceType_JACK());
    if (jack == nullptr)
        return false;

    jack->scanForDevices();
    const auto playbackClients = jack->getDeviceNames (false);
    const auto captureClients = jack->getDeviceNames (true);
    if (playbackClients.isEmpty())
        return false;

    // JUCE gives the app one input port per port of the client named here,
    // and connects the channels enabled: none, so the ports are there to patch.
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", jackTypeName);
    setup.setAttribute ("audioOutputDeviceName", playbackClients[jack->getDefaultDeviceIndex (false)]);
    setup.setAttribute ("audioInputDeviceName", captureClients[jack->getDefaultDeviceIndex (true)]);
    setup.setAttribute ("audioDeviceInChans", "0");
    settings.setValue (audioSetupKey, &setup);
    return true;
}

LiveInputOnJack::LiveInputOnJack (juce::AudioDeviceManager& devicesToFollow, const juce::Value& muteInputSetting) :
    devices (devicesToFollow),
    muteInput (muteInputSetting)
{
    devices.addChangeListener (this);
    followTheDeviceType();
}

LiveInputOnJack::~LiveInputOnJack()
{
    devices.removeChangeListener (this);

    if (onJack)
        muteInput = mutedElsewhere;
}

void LiveInputOnJack::changeListenerCallback (juce::ChangeBroadcaster*) { followTheDeviceType(); }

void LiveInputOnJack::followTheDeviceType()
{
    const auto nowOnJack = devices.getCurrentAudioDeviceType() == jackTypeName;
    if (nowOnJack == onJack)
        return;

    onJack = nowOnJack;
    if (onJack)
    {
        mutedElsewhere = (bool) muteInput.getValue();
        muteInput = false;
    }
    else
    {
        muteInput = mutedElsewhere;
    }
}
} // namespace marrowtone
