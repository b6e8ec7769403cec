// A parameter's knob as keyboard and screen-reader users reach it: a tab
// stop that follows the common slider keys, and a slider in the
// accessibility tree named after its parameter, whose value reads in units.
#pragma once

#include "KnobSteps.h"
#include "ParameterTable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class Knob : public juce::Slider
{
public:
    Knob (const marrowtone::ParameterDefinition&, const marrowtone::KnobSteps&);

    // The value as it is spoken: "3.5 dB", "12000 Hz", "40 %".
    juce::String getSpokenValue() const;

    bool keyPressed (const juce::KeyPress&) override;
    void lookAndFeelChanged() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    void stepBy (double step);
    void changeTo (double newValue);

    const marrowtone::ParameterDefinition& parameter;
    const marrowtone::KnobSteps& steps;
    bool typingFromKeyboard = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
