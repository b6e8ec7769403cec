// The plug-in's 440 x 440 window: the painted cassette face with its turning
// hub wheels, five knobs bound to the parameters, and the preset bar.
#pragma once

#include "KeyboardButton.h"
#include "Knob.h"
#include "ParameterTable.h"
#include "PluginProcessor.h"
#include "PresetBox.h"
#include "UserInterface.h"

#include <array>
#include <functional>
#include <memory>
#include <utility>

class TapeAudioProcessorEditor : public juce::AudioProcessorEditor,
                                 public juce::Button::Listener,
                                 public juce::Timer,
                                 private juce::KeyListener
{
public:
    TapeAudioProcessorEditor (TapeAudioProcessor&, juce::AudioProcessorValueTreeState&);
    ~TapeAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void timerCallback() override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void parentHierarchyChanged() override;

    // Speaks a message to a screen reader through the platform's bridge;
    // tests listen here, since Linux has no bridge to hear it on.
    std::function<void (const juce::String&)> announce = [] (const juce::String& message)
    { juce::AccessibilityHandler::postAnnouncement (message, juce::AccessibilityHandler::AnnouncementPriority::high); };

private:
    static constexpr auto numKnobs = marrowtone::parameterTable.size();
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    enum class MenuSection
    {
        factory,
        user
    };

    void populatePresets();
    void presetChosen (const juce::String& name, MenuSection section);
    void presetChanged();
    void saveClicked();
    void askToReplace (const juce::String& name);
    void savePreset (const juce::String& name);
    void showCurrentPreset();
    void showPresetWarning (const juce::String& reason);
    void clearPresetWarning();
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    juce::Component* focusedControl() const;

    template <size_t... index>
    static std::array<Knob, numKnobs> makeKnobs (std::index_sequence<index...>)
    {
        return { Knob (marrowtone::parameterTable[index], marrowtone::knobSteps[index])... };
    }

    juce::AudioProcessorValueTreeState& valueTreeState;
    std::array<juce::Label, numKnobs> captions;
    std::array<Knob, numKnobs> knobs = makeKnobs (std::make_index_sequence<numKnobs>());
    PresetBox presetBox;
    KeyboardButton saveButton;
    std::array<std::unique_ptr<SliderAttachment>, numKnobs> attachments;
    TapeAudioProcessor& tapeProcessor;
    int frameCounter = 0;
    const float rotationStep = juce::MathConstants<float>::pi / 100.0f;
    UserInterface userInterface;
    std::unique_ptr<juce::Drawable> logo;
    juce::TooltipWindow tooltipWindow { this };
    int shownPresetChange = -1; // none yet: the box shows the name first at construction
    juce::String refusedPresetText;
    std::unique_ptr<juce::AlertWindow> replaceQuestion;
    // The focus is drawn only while the user moves it with Tab; a mouse
    // press hides it again.
    bool showsKeyboardFocus = false;
    juce::Component::SafePointer<juce::Component> windowWatchedForTab;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TapeAudioProcessorEditor)
};
