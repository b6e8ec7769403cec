// The editor's preset box: a combo box whose list is brought up to date
// every time its menu opens, so it shows the preset folder as it is now
// (presets saved by another window or instance, or deleted meanwhile).
// From the keyboard its text is typed in place and its menu opens with
// Down, Alt+Down, F4 or Space; a screen reader finds it as "Preset".
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class PresetBox : public juce::ComboBox,
                  private juce::KeyListener
{
public:
    PresetBox();

    std::function<void()> onMenuOpening;

    void showPopup() override;
    bool keyPressed (const juce::KeyPress&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void lookAndFeelChanged() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    bool keyPressed (const juce::KeyPress&, juce::Component* origin) override;
    static bool opensTheMenu (const juce::KeyPress&);
    void watchNameField();
    juce::Label* nameField() const;

    // A click opens the name for typing while the button is down or on its
    // release; any other opening came from the keyboard.
    bool clicked = false;
    bool typingFromKeyboard = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBox)
};
