// The plug-in's 440 x 440 window: the painted cassette face with its turning
// hub wheels, five knobs bound to the parameters, and the preset bar.
#pragma once

#include "ParameterTable.h"
#include "PluginProcessor.h"
#include "PresetBox.h"
#include "UserInterface.h"

#include <array>
#include <memory>

class TapeAudioProcessorEditor : public juce::AudioProcessorEditor,
                                 public juce::Button::Listener,
                                 public juce::Timer
{
public:
    TapeAudioProcessorEditor (TapeAudioProcessor&, juce::AudioProcessorValueTreeState&);
    ~TapeAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void timerCallback() override;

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

    juce::AudioProcessorValueTreeState& valueTreeState;
    std::array<juce::Label, numKnobs> captions;
    std::array<juce::Slider, numKnobs> knobs;
    PresetBox presetBox;
    juce::TextButton saveButton;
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

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TapeAudioProcessorEditor)
};
