// Picks a system font for text the editor's typeface cannot draw, such as a
// preset named in Japanese, so it shows as letters rather than empty boxes.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

class FontFallback
{
public:
    FontFallback();
    ~FontFallback();

    struct Run
    {
        juce::String text;
        juce::Font font;
    };

    // The text in pieces that one font each can draw: characters the font has
    // stay in it, any other takes the same size and style in an installed
    // family that has that character (or stays when none has). Where the
    // system offers no font matching (outside Linux) it is one piece.
    std::vector<Run> runsOf (const juce::String& text, const juce::Font& font);

    // One font for all of the text, for a field that takes only one: the
    // family of the first character the font lacks, or the font itself.
    juce::Font fontFor (const juce::String& text, const juce::Font& font);

private:
    juce::String familyInsteadOf (const juce::String& family, juce::juce_wchar character);

    struct Fontconfig;
    std::unique_ptr<Fontconfig> fontconfig;

    JUCE_DECLARE_NON_COPYABLE (FontFallback)
};
