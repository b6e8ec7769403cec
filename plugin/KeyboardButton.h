// A text button that Space presses as well as Return, as every button does
// for keyboard users elsewhere.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KeyboardButton : public juce::TextButton
{
public:
    bool keyPressed (const juce::KeyPress& key) override
    {
        if (key == juce::KeyPress (juce::KeyPress::spaceKey))
        {
            triggerClick();
            return true;
        }

        return juce::TextButton::keyPressed (key);
    }
};
