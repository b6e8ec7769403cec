// Picks a system font for text the editor's typeface cannot draw, such as a
// preset named in Japanese, so it shows as letters rather than empty boxes.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

class FontFallback
{
public:
    FontFallback();
    ~FontFallback();

    // The font itself when it can draw every character of the text; otherwise
    // the same size and style in an installed family that can draw the first
    // character it lacks. Where the system offers no font matching (outside
    // Linux) the font is returned unchanged.
    juce::Font fontFor (const juce::String& text, const juce::Font& font);

private:
    struct Fontconfig;
    std::unique_ptr<Fontconfig> fontconfig;

    JUCE_DECLARE_NON_COPYABLE (FontFallback)
};
