// Knob, combo box and button drawing for the editor's flat look.
#include "UserInterface.h"

using namespace marrowtone;

UserInterface::UserInterface()
{
    const juce::Colour light (palette::light), dark (palette::dark);

    setColour (juce::ComboBox::textColourId, dark);
    setColour (juce::TextButton::textColourOnId, dark);
    setColour (juce::TextButton::textColourOffId, dark);
    setColour (juce::PopupMenu::backgroundColourId, light);
    setColour (juce::PopupMenu::textColourId, dark);
    setColour (juce::PopupMenu::headerTextColourId, dark);
    setColour (juce::PopupMenu::highlightedTextColourId, light);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, dark);
    setColour (juce::TextEditor::textColourId, dark);
    setColour (juce::TextEditor::highlightedTextColourId, light);
    setColour (juce::TextEditor::outlineColourId, dark);
    setColour (juce::Label::textWhenEditingColourId, light);
    setColour (juce::Label::outlineWhenEditingColourId, light);
    setColour (juce::Label::backgroundWhenEditingColourId, dark);
}

UserInterface::~UserInterface() = default;

void UserInterface::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                          bool, bool isDown)
{
    // No hover state on purpose: only a press tints the button.
    const auto bounds = button.getLocalBounds().toFloat();

    g.setColour (juce::Colour (palette::dark));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 0.0f, 1.0f);

    g.setColour (isDown ? juce::Colour (palette::pressedTint) : juce::Colour (palette::dark).withAlpha ((juce::uint8) 0));
    g.fillRoundedRectangle (bounds, 0.0f);
}

void UserInterface::drawComboBox (juce::Graphics& g, int width, int height, bool,
                                  int, int, int, int, juce::ComboBox&)
{
    // Never filled, so the editor's light strip shows through.
    g.setColour (juce::Colour (palette::dark));
    g.drawRoundedRectangle (juce::Rectangle<int> (width, height).toFloat().reduced (0.5f), 0.0f, 1.0f);

    const auto middle = height / 2;
    juce::Path arrow;
    arrow.startNewSubPath ((float) (width - 30 + 3), (float) (middle - 2));
    arrow.lineTo ((float) (width - 20), (float) (middle + 3));
    arrow.lineTo ((float) (width - 10 - 3), (float) (middle - 2));
    g.strokePath (arrow, juce::PathStrokeType (2.0f));
}

void UserInterface::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                      float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                      juce::Slider& slider)
{
    const auto radius = (float) (juce::jmin (width / 2, height / 2) * 0.7);
    const auto centreX = (float) x + (float) width * 0.5f;
    const auto centreY = (float) y + (float) height * 0.5f;

    g.setColour (juce::Colour (palette::light));

    juce::Path ring;
    ring.addPieSegment (centreX - radius, centreY - radius, radius * 2.0f, radius * 2.0f,
                        0.0f, juce::MathConstants<float>::twoPi, 0.9f);
    g.fillPath (ring);

    const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    juce::Path pointer;
    pointer.addRectangle (-1.0f, -radius, 2.0f, radius);
    g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (centreX, centreY));

    // The value box sits on the editor's dark area, so it needs light text and
    // nothing else; setting an unchanged colour is a no-op after the first draw.
    slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0x00000000));
    slider.setColour (juce::Slider::textBoxTextColourId, juce::Colour (palette::light));
    slider.setColour (juce::Slider::textBoxHighlightColourId, juce::Colour (0x00000000));
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
}

void UserInterface::drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& box, juce::Label& label)
{
    // The base draws it in the look's own text colour, faded. A box given a
    // colour of its own (the preset box showing why a name was not saved)
    // shows it in that colour at full strength, so an empty box can say so.
    if (!box.isColourSpecified (juce::ComboBox::textColourId))
        return LookAndFeel_V4::drawComboBoxTextWhenNothingSelected (g, box, label);

    const auto font = fontFallback.fontFor (box.getTextWhenNothingSelected(), LookAndFeel_V4::getLabelFont (label));
    const auto area = getLabelBorderSize (label).subtractedFrom (label.getBounds());

    g.setColour (box.findColour (juce::ComboBox::textColourId));
    g.setFont (font);
    g.drawFittedText (box.getTextWhenNothingSelected(), area, label.getJustificationType(), 1, label.getMinimumHorizontalScale());
}

namespace
{
// Only the preset box holds text a user may write in any script; the knobs'
// captions and value boxes keep the editor's own typeface.
bool holdsAPresetName (juce::Label& label) { return dynamic_cast<juce::ComboBox*> (label.getParentComponent()) != nullptr; }
} // namespace

juce::Font UserInterface::getLabelFont (juce::Label& label)
{
    const auto font = LookAndFeel_V4::getLabelFont (label);
    return holdsAPresetName (label) ? fontFallback.fontFor (label.getText(), font) : font;
}

void UserInterface::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // A name in one font is drawn as the base draws it; one that mixes
    // scripts no single font has (Japanese and emoji, say) piece by piece.
    const auto font = LookAndFeel_V4::getLabelFont (label);

    if (label.isBeingEdited() || !holdsAPresetName (label) || fontFallback.runsOf (label.getText(), font).size() < 2)
        return LookAndFeel_V4::drawLabel (g, label);

    const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
    drawName (g, label.getText(), font, getLabelBorderSize (label).subtractedFrom (label.getLocalBounds()),
              label.getJustificationType());
    g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    g.drawRect (label.getLocalBounds());
}

float UserInterface::nameWidth (const juce::String& name, const juce::Font& font)
{
    auto width = 0.0f;

    for (const auto& run : fontFallback.runsOf (name, font))
        width += run.font.getStringWidthFloat (run.text);

    return width;
}

// Keeps the start and the end of a name that is too wide, joined by an
// ellipsis: preset names often differ only in their last words.
juce::String UserInterface::shortenedInTheMiddle (const juce::String& name, const juce::Font& font, int width)
{
    if (nameWidth (name, font) <= (float) width)
        return name;

    const auto joined = [&name] (int kept)
    { return name.substring (0, kept - kept / 2) + juce::String::charToString (0x2026) + name.getLastCharacters (kept / 2); };

    int fitting = 0, tooMany = name.length();

    while (tooMany - fitting > 1)
    {
        const auto middle = (fitting + tooMany) / 2;
        (nameWidth (joined (middle), font) <= (float) width ? fitting : tooMany) = middle;
    }

    return joined (fitting);
}

// On one line, each piece in a font that has its characters; a name too
// wide for the area is shortened in the middle rather than squeezed or cut
// off at its end, where names differ most.
void UserInterface::drawName (juce::Graphics& g, const juce::String& name, const juce::Font& font,
                              juce::Rectangle<int> area, juce::Justification justification)
{
    juce::GlyphArrangement glyphs;
    auto x = 0.0f;

    for (const auto& run : fontFallback.runsOf (shortenedInTheMiddle (name, font, area.getWidth()), font))
    {
        glyphs.addLineOfText (run.font, run.text, x, 0.0f);
        x += run.font.getStringWidthFloat (run.text);
    }

    const auto bounds = area.toFloat();
    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(),
                          justification);
    glyphs.draw (g);
}

juce::Font UserInterface::menuFont (float itemHeight)
{
    auto font = getPopupMenuFont();
    font.setHeight (juce::jmin (font.getHeight(), itemHeight / 1.3f));
    return font;
}

void UserInterface::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                               int& idealWidth, int& idealHeight)
{
    LookAndFeel_V4::getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);

    if (isSeparator)
        return;

    const auto font = menuFont ((float) (standardMenuItemHeight > 0 ? standardMenuItemHeight : idealHeight));
    idealWidth = juce::jmin (juce::roundToInt (nameWidth (text, font)) + idealHeight * 2, widestMenuItem);
}

void UserInterface::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                       bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                       const juce::String& text, const juce::String& shortcutKeyText,
                                       const juce::Drawable* icon, const juce::Colour* textColour)
{
    // The preset menu has plain items only; any other kind keeps the base look.
    if (isSeparator || hasSubMenu || icon != nullptr || shortcutKeyText.isNotEmpty())
        return LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu,
                                                  text, shortcutKeyText, icon, textColour);

    auto r = area.reduced (1);

    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        const auto colour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
        g.setColour (colour.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    }

    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);
    const auto font = menuFont ((float) r.getHeight());
    const auto tickArea = r.removeFromLeft (juce::roundToInt ((float) r.getHeight() / 1.3f)).toFloat();

    if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (tickArea.reduced (tickArea.getWidth() / 5, 0), true));
    }

    r.removeFromRight (3);
    drawName (g, text, font, r, juce::Justification::centredLeft);
}
