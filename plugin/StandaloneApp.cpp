// The Standalone app: JUCE's own window and audio wrapper around the
// processor, set up as JUCE's stock app does, with the audio device chosen
// for a Linux studio (StandaloneAudioSetup.h) before the window opens.
#include "StandaloneAudioSetup.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace marrowtone
{
class StandaloneApp final : public juce::JUCEApplication
{
public:
    StandaloneApp()
    {
        // Where JUCE's stock app keeps its settings, so that an update finds
        // the user's audio setup, window position and session where they were.
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
#endif
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override { }

    void initialise (const juce::String&) override
    {
        auto* settings = appProperties.getUserSettings();
        chooseJackOnFirstStart (*settings);

        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            settings,
            false);
        auto& holder = *mainWindow->pluginHolder;
        liveInput = std::make_unique<LiveInputOnJack> (holder.deviceManager, holder.getMuteInputValue());
        mainWindow->setVisible (true);
    }

    void shutdown() override
    {
        // The input setting goes back to the user's own before the window
        // saves it.
        liveInput = nullptr;
        mainWindow = nullptr;
        appProperties.saveIfNeeded();
    }

    // The session is saved first, as JUCE's stock app does; open menus and
    // dialogs are closed before the app quits.
    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, []
                                         {
                                             if (auto* app = juce::JUCEApplicationBase::getInstance())
                                                 app->systemRequestedQuit(); });
        }
        else
        {
            quit();
        }
    }

private:
    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    std::unique_ptr<LiveInputOnJack> liveInput;
};
} // namespace marrowtone

JUCE_CREATE_APPLICATION_DEFINE (marrowtone::StandaloneApp)
