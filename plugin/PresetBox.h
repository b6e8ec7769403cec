// The editor's preset box: a combo box whose list is brought up to date
// every time its menu opens, so it shows the preset folder as it is now
// (presets saved by another window or instance, or deleted meanwhile).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class PresetBox : public juce::ComboBox
{
public:
    std::function<void()> onMenuOpening;

    void showPopup() override
    {
        if (onMenuOpening != nullptr)
            onMenuOpening();

        juce::ComboBox::showPopup();
    }
};
