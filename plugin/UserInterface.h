// The editor's flat two-colour look: thin light or dark outlines, square
// corners, no gradients. Every control of the editor inherits it.
#pragma once

#include "FontFallback.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace marrowtone::palette
{
inline constexpr juce::uint32 light = 0xffe5e5e5;
inline constexpr juce::uint32 dark = 0xff222222;
inline constexpr juce::uint32 body = 0xffe2883a;
inline constexpr juce::uint32 pressedTint = 0x3f222222;
// The preset name's text when it could not be saved.
inline constexpr juce::uint32 warning = 0xffb3261e;
} // namespace marrowtone::palette

class UserInterface : public juce::LookAndFeel_V4
{
public:
    UserInterface();
    ~UserInterface() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isHighlighted, bool isDown) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;

    void drawComboBoxTextWhenNothingSelected (juce::Graphics&, juce::ComboBox&, juce::Label&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;

    // The preset box's text and its editor in fonts that draw the name.
    juce::Font getLabelFont (juce::Label&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;

    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;

    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    // A menu item's width, padding included, is capped here: wider than the
    // preset box, yet opened below the box the menu stays inside the editor.
    static constexpr int widestMenuItem = 320;

private:
    juce::Font menuFont (float itemHeight);
    float nameWidth (const juce::String& name, const juce::Font&);
    juce::String shortenedInTheMiddle (const juce::String& name, const juce::Font&, int width);
    void drawName (juce::Graphics&, const juce::String& name, const juce::Font&, juce::Rectangle<int> area,
                   juce::Justification);

    FontFallback fontFallback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserInterface)
};
