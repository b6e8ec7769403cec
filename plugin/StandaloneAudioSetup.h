// The Standalone app's audio on a Linux studio machine. Left to itself, JUCE's
// wrapper opens the first ALSA device on a first start, which a running JACK
// server (PipeWire's included) holds or fights over, and mutes the input
// until the user finds Settings. Here a first start with a JACK server goes to
// JACK, and on JACK the input is live.
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_data_structures/juce_data_structures.h>

namespace marrowtone
{
// Call before the app's window opens, with the settings it will read. With no
// audio setup saved yet and a JACK server answering, saves one for JACK: the
// app's outputs connected to the server's first playback client, its inputs
// connected to nothing, since only the user knows what is to be processed.
// The window then opens on JACK without touching ALSA, and the choice is kept
// as if the user had made it. Returns whether it chose JACK.
bool chooseJackOnFirstStart (juce::PropertySet& settings);

// JUCE mutes the app's input by default lest a sound card's microphone feed
// its own speakers. On JACK nothing reaches the inputs but what the user
// patches there, so while the app runs on JACK its input is live, and the
// user's own setting is kept for the other device types: it is what the
// wrapper finds, and saves, whenever the app is not on JACK.
class LiveInputOnJack final : private juce::ChangeListener
{
public:
    // muteInput: the wrapper's setting, which also shows or hides its notice.
    LiveInputOnJack (juce::AudioDeviceManager& devices, const juce::Value& muteInput);
    ~LiveInputOnJack() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void followTheDeviceType();

    juce::AudioDeviceManager& devices;
    juce::Value muteInput;
    bool onJack = false;
    bool mutedElsewhere = true;

    JUCE_DECLARE_NON_COPYABLE (LiveInputOnJack)
};
} // namespace marrowtone
