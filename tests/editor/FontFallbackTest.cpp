// Proves that preset names in any script show as letters, not empty boxes,
// in the preset box, its text field and its menu, drawn in an installed font
// that has them, while Latin and Cyrillic names keep the editor's own
// typeface; and that a very long name is shortened in the middle in the
// menu instead of making the menu as wide as the screen.
#include "../presets/PresetTestSupport.h"
#include "OnScreenEditor.h"
#include "PersonInput.h"

#if JUCE_LINUX
#include <fontconfig/fontconfig.h>
#endif

namespace
{
constexpr juce::juce_wchar katakanaTe = 0x30c6, katakanaPu = 0x30d7;
constexpr juce::juce_wchar guitar = 0x1f3b8, musicalKeyboard = 0x1f3b9;
constexpr juce::juce_wchar ellipsis = 0x2026;

juce::String text (std::initializer_list<juce::juce_wchar> characters)
{
    juce::String s;
    for (auto c : characters)
        s += juce::String::charToString (c);
    return s;
}

// The installed families that have the character, asked of fontconfig
// directly, not through the editor's code: whether this machine can show
// the character at all.
juce::StringArray familiesWith (juce::juce_wchar character)
{
    juce::StringArray families;
#if JUCE_LINUX
    FcInit();
    auto* pattern = FcPatternCreate();
    auto* characters = FcCharSetCreate();
    FcCharSetAddChar (characters, (FcChar32) character);
    FcPatternAddCharSet (pattern, FC_CHARSET, characters);
    auto* properties = FcObjectSetBuild (FC_FAMILY, nullptr);

    if (auto* fonts = FcFontList (nullptr, pattern, properties))
    {
        for (int i = 0; i < fonts->nfont; ++i)
        {
            FcChar8* name = nullptr;
            for (int n = 0; FcPatternGetString (fonts->fonts[i], FC_FAMILY, n, &name) == FcResultMatch; ++n)
                families.addIfNotAlreadyThere (juce::String::fromUTF8 ((const char*) name));
        }

        FcFontSetDestroy (fonts);
    }

    FcObjectSetDestroy (properties);
    FcCharSetDestroy (characters);
    FcPatternDestroy (pattern);
#else
    juce::ignoreUnused (character);
#endif
    return families;
}

juce::String noFontMessage (juce::juce_wchar character)
{
    return "no installed font that fontconfig knows draws U+" + juce::String::toHexString ((int) character).toUpperCase()
        + " (tools/install-dependencies.sh installs fonts-vlgothic and fonts-symbola; fontconfig is Linux only)";
}

// The typeface JUCE draws with when a font names none: the editor's own.
juce::String editorTypeface() { return juce::Font (16.0f).getTypefacePtr()->getName(); }

struct DrawnGlyph
{
    juce::juce_wchar character;
    juce::String typeface;
};

#if JUCE_LINUX
// JUCE's typefaces on Linux number their glyphs by character, so the text
// drawn can be read back from the glyphs.
constexpr bool glyphsAreCharacters = true;
#else
constexpr bool glyphsAreCharacters = false;
#endif
constexpr const char* glyphsAreNotCharacters = "the drawn text is read back from glyph numbers, which are characters only in JUCE's Linux typefaces";

// A software renderer that also notes each glyph it draws and the typeface
// it is drawn in.
class GlyphRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    GlyphRecorder (const juce::Image& image, std::vector<DrawnGlyph>& glyphsToFill) :
        LowLevelGraphicsSoftwareRenderer (image),
        glyphs (glyphsToFill)
    {
    }

    void drawGlyph (int glyphNumber, const juce::AffineTransform& transform) override
    {
        glyphs.push_back ({ (juce::juce_wchar) glyphNumber, getFont().getTypefacePtr()->getName() });
        LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, transform);
    }

private:
    std::vector<DrawnGlyph>& glyphs;
};

struct Drawing
{
    juce::Image image;
    std::vector<DrawnGlyph> glyphs;

    juce::String text() const
    {
        juce::String drawn;
        for (const auto& glyph : glyphs)
            drawn += juce::String::charToString (glyph.character);
        return drawn;
    }

    juce::String typefaceOf (juce::juce_wchar character) const
    {
        for (const auto& glyph : glyphs)
            if (glyph.character == character)
                return glyph.typeface;
        return "(not drawn)";
    }
};

template <typename Paint>
Drawing draw (int width, int height, Paint&& paint)
{
    Drawing drawing { juce::Image (juce::Image::ARGB, width, height, true), {} };
    drawing.image.clear (drawing.image.getBounds(), juce::Colour (0xffe5e5e5));
    GlyphRecorder recorder (drawing.image, drawing.glyphs);
    juce::Graphics g (recorder);
    paint (g);
    return drawing;
}

Drawing drawingOf (juce::Component& component)
{
    return draw (component.getWidth(), component.getHeight(), [&] (juce::Graphics& g)
                 { component.paintEntireComponent (g, false); });
}

Drawing presetBoxShowing (EditorHarness& harness, const juce::String& name)
{
    harness.presetBox().setText (name, juce::dontSendNotification);
    return drawingOf (harness.presetBox());
}

// One item of the preset menu, drawn by the editor's look-and-feel at the
// size the preset box's menu gives its items.
Drawing menuItemShowing (EditorHarness& harness, const juce::String& name, int width = 210)
{
    return draw (width, 28, [&] (juce::Graphics& g)
                 { harness.editor->getLookAndFeel().drawPopupMenuItem (g, { width, 28 }, false, true, false, false, false,
                                                                       name, {}, nullptr, nullptr); });
}

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return count;
}

struct ScriptCase
{
    const char* script;
    juce::juce_wchar first, second; // two different letters of that script
};

const ScriptCase otherScripts[] { { "Japanese", katakanaTe, katakanaPu }, { "emoji", guitar, musicalKeyboard } };
} // namespace

// An empty box (the font's missing-glyph shape) looks the same for every
// letter, so two different letters drawing differently shows real glyphs.
TEST (EditorFontFallback, NamesInOtherScriptsShowAsTheirLettersInThePresetBoxAndTheMenu)
{
    EditorHarness harness;

    for (const auto& c : otherScripts)
    {
        const auto families = familiesWith (c.first);
        if (families.isEmpty() || familiesWith (c.second).isEmpty())
        {
            std::cout << c.script << " not checked: " << noFontMessage (c.first) << std::endl;
            continue;
        }

        SCOPED_TRACE (c.script);
        const auto first = "usr_" + text ({ c.first }), second = "usr_" + text ({ c.second });

        const auto firstInBox = presetBoxShowing (harness, first);
        const auto secondInBox = presetBoxShowing (harness, second);
        EXPECT_GT (differingPixels (firstInBox.image, secondInBox.image), 20);
        EXPECT_TRUE (families.contains (firstInBox.typefaceOf (c.first))) << firstInBox.typefaceOf (c.first);
        EXPECT_EQ (firstInBox.typefaceOf ('u'), editorTypeface());

        const auto firstInMenu = menuItemShowing (harness, first);
        const auto secondInMenu = menuItemShowing (harness, second);
        EXPECT_GT (differingPixels (firstInMenu.image, secondInMenu.image), 20);
        EXPECT_TRUE (families.contains (firstInMenu.typefaceOf (c.first))) << firstInMenu.typefaceOf (c.first);
        EXPECT_EQ (firstInMenu.typefaceOf ('u'), editorTypeface());
        EXPECT_EQ (firstInMenu.text(), first);
    }

    if (familiesWith (katakanaTe).isEmpty() && familiesWith (guitar).isEmpty())
        GTEST_SKIP() << noFontMessage (katakanaTe);
}

// No installed font has both katakana and emoji: each character is drawn
// in a font of its own.
TEST (EditorFontFallback, ANameMixingScriptsShowsEveryCharacterInAFontThatHasIt)
{
    const auto japanese = familiesWith (katakanaTe), emoji = familiesWith (guitar);
    if (japanese.isEmpty() || emoji.isEmpty())
        GTEST_SKIP() << noFontMessage (japanese.isEmpty() ? katakanaTe : guitar);

    EditorHarness harness;
    const auto name = "usr_" + text ({ katakanaTe, guitar });

    for (const auto& drawing : { presetBoxShowing (harness, name), menuItemShowing (harness, name) })
    {
        EXPECT_EQ (drawing.text(), name);
        EXPECT_EQ (drawing.typefaceOf ('u'), editorTypeface());
        EXPECT_TRUE (japanese.contains (drawing.typefaceOf (katakanaTe))) << drawing.typefaceOf (katakanaTe);
        EXPECT_TRUE (emoji.contains (drawing.typefaceOf (guitar))) << drawing.typefaceOf (guitar);
    }
}

TEST (EditorFontFallback, EditingAJapaneseNameShowsItsLettersInTheTextField)
{
    const auto families = familiesWith (katakanaTe);
    if (families.isEmpty())
        GTEST_SKIP() << noFontMessage (katakanaTe);

    const auto name = "usr_" + text ({ katakanaTe, 0x30fc, katakanaPu });
    OnScreenEditor screen (name);
    auto& boxLabel = *childrenOfType<juce::Label> (screen.presetBox()).at (0);
    ASSERT_EQ (boxLabel.getText(), name);

    person::press (boxLabel);
    ASSERT_TRUE (boxLabel.isBeingEdited());
    auto* field = boxLabel.getCurrentTextEditor();
    ASSERT_NE (field, nullptr);

    const auto drawing = drawingOf (*field);
    EXPECT_EQ (drawing.text(), name);
    EXPECT_TRUE (families.contains (drawing.typefaceOf (katakanaTe))) << drawing.typefaceOf (katakanaTe);

    person::key (boxLabel, juce::KeyPress (juce::KeyPress::escapeKey));
}

TEST (EditorFontFallback, LatinAndCyrillicNamesKeepTheEditorsTypeface)
{
    if (!glyphsAreCharacters)
        GTEST_SKIP() << glyphsAreNotCharacters;

    EditorHarness harness;

    for (const auto* name : { "usr_Vocal", "usr_Пресет", "Éclair über Straße" })
    {
        const auto shown = juce::String::fromUTF8 (name);
        SCOPED_TRACE (shown);

        for (const auto& drawing : { presetBoxShowing (harness, shown), menuItemShowing (harness, shown) })
        {
            EXPECT_EQ (drawing.text().removeCharacters (" "), shown.removeCharacters (" "));
            for (const auto& glyph : drawing.glyphs)
                EXPECT_EQ (glyph.typeface, editorTypeface()) << juce::String::charToString (glyph.character);
        }
    }
}

class EditorLongPresetName : public PresetFolderTest
{
};

TEST_F (EditorLongPresetName, IsShortenedInTheMiddleAndTheMenuStaysNarrow)
{
    juce::String longName ("usr_Very long name");
    while (longName.length() < 229)
        longName << " and more";
    longName = longName.substring (0, 229) + " end of it.";
    ASSERT_EQ (longName.length(), 240);

    {
        TapeAudioProcessor writer;
        ASSERT_TRUE (marrowtone::saveUserPreset (writer.parameters, longName));
    }

    OnScreenEditor screen;
    auto& box = screen.presetBox();
    ASSERT_EQ (box.getItemText (box.getNumItems() - 1), longName);

    ignoreXErrorsAsHostsDo();
    box.showPopup();
    auto* menu = juce::Component::getCurrentlyModalComponent();
    ASSERT_NE (menu, nullptr);

    // Items are at most 320 pixels wide, plus the menu's border; the
    // preset box is 210.
    EXPECT_GE (menu->getWidth(), 210);
    EXPECT_LE (menu->getWidth(), 330);

    if (!glyphsAreCharacters)
    {
        juce::PopupMenu::dismissAllActiveMenus();
        GTEST_SKIP() << glyphsAreNotCharacters;
    }

    // The renderer draws no glyph for a space.
    const auto drawn = drawingOf (*menu).text();
    const auto item = drawn.fromFirstOccurrenceOf ("usr_Verylong", true, false).upToFirstOccurrenceOf ("endofit.", true, false);
    EXPECT_TRUE (item.startsWith ("usr_Verylong")) << drawn;
    EXPECT_TRUE (item.endsWith ("endofit.")) << drawn;
    EXPECT_TRUE (item.containsChar (ellipsis)) << item;
    EXPECT_LT (item.length(), 50) << item;
    EXPECT_TRUE (drawn.contains ("Honey,IMeltedTheKids")) << "a short name stays whole";

    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages();

    // The item keeps the file's name: choosing it loads that file.
    EXPECT_EQ (box.getItemText (box.getNumItems() - 1), longName);
}
