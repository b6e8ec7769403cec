// Font fallback through fontconfig on Linux. JUCE draws a character its
// typeface lacks as that typeface's empty box; fontconfig knows which
// installed family has the character. JUCE finds its fonts by scanning the
// folders fontconfig's configuration names, so a family is used only once
// JUCE has found it too.
#include "FontFallback.h"

#if JUCE_LINUX
#include <fontconfig/fontconfig.h>

#include <map>
#include <unordered_map>

// Answers are cached: the preset box and its menu are repainted every frame,
// while asking fontconfig means matching against every installed font.
struct FontFallback::Fontconfig
{
    Fontconfig() :
        familiesJuceKnows (juce::Font::findAllTypefaceNames())
    {
    }

    ~Fontconfig()
    {
        for (auto& [family, characters] : charactersOfFamily)
            if (characters != nullptr)
                FcCharSetDestroy (characters);
    }

    // True too when fontconfig does not know the family (a typeface JUCE
    // loaded from memory, say): then the text is left as the font draws it.
    bool canDraw (const juce::String& family, juce::juce_wchar character)
    {
        auto* characters = charactersOf (family);
        return characters == nullptr || FcCharSetHasChar (characters, (FcChar32) character);
    }

    // The first family, in fontconfig's order of preference, that has the
    // character and that JUCE can load; empty when there is none.
    juce::String familyFor (juce::juce_wchar character)
    {
        if (const auto found = familyForCharacter.find (character); found != familyForCharacter.end())
            return found->second;

        juce::String family;
        auto* pattern = FcPatternCreate();
        auto* wanted = FcCharSetCreate();
        FcCharSetAddChar (wanted, (FcChar32) character);
        FcPatternAddCharSet (pattern, FC_CHARSET, wanted);
        FcCharSetDestroy (wanted);
        FcConfigSubstitute (nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute (pattern);

        FcResult result;
        // Untrimmed: a font that fontconfig prefers but JUCE cannot load must
        // not hide the next one that has the character.
        if (auto* sorted = FcFontSort (nullptr, pattern, FcFalse, nullptr, &result))
        {
            for (int i = 0; i < sorted->nfont && family.isEmpty(); ++i)
                family = loadableFamilyWith (sorted->fonts[i], character);

            FcFontSetDestroy (sorted);
        }

        FcPatternDestroy (pattern);
        familyForCharacter[character] = family;
        return family;
    }

private:
    FcCharSet* charactersOf (const juce::String& family)
    {
        if (const auto found = charactersOfFamily.find (family); found != charactersOfFamily.end())
            return found->second;

        FcCharSet* characters = nullptr;
        auto* pattern = FcPatternCreate();
        FcPatternAddString (pattern, FC_FAMILY, (const FcChar8*) family.toRawUTF8());
        FcConfigSubstitute (nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute (pattern);

        FcResult result;
        if (auto* match = FcFontMatch (nullptr, pattern, &result))
        {
            FcCharSet* matched = nullptr;

            // fontconfig answers an unknown family with a substitute, whose
            // characters say nothing about the family asked for.
            if (hasFamily (match, family) && FcPatternGetCharSet (match, FC_CHARSET, 0, &matched) == FcResultMatch)
                characters = FcCharSetCopy (matched);

            FcPatternDestroy (match);
        }

        FcPatternDestroy (pattern);
        charactersOfFamily[family] = characters;
        return characters;
    }

    static bool hasFamily (FcPattern* font, const juce::String& family)
    {
        FcChar8* name = nullptr;

        for (int i = 0; FcPatternGetString (font, FC_FAMILY, i, &name) == FcResultMatch; ++i)
            if (family.equalsIgnoreCase (juce::String::fromUTF8 ((const char*) name)))
                return true;

        return false;
    }

    // A font lists its family under several names (English and native);
    // JUCE knows it by the one its font file gives first, usually English.
    juce::String loadableFamilyWith (FcPattern* font, juce::juce_wchar character) const
    {
        FcCharSet* characters = nullptr;

        if (FcPatternGetCharSet (font, FC_CHARSET, 0, &characters) != FcResultMatch
            || !FcCharSetHasChar (characters, (FcChar32) character))
            return {};

        FcChar8* name = nullptr;

        for (int i = 0; FcPatternGetString (font, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        {
            const auto family = juce::String::fromUTF8 ((const char*) name);

            if (familiesJuceKnows.contains (family))
                return family;
        }

        return {};
    }

    const juce::StringArray familiesJuceKnows;
    std::unordered_map<juce::juce_wchar, juce::String> familyForCharacter;
    std::map<juce::String, FcCharSet*> charactersOfFamily;
};

FontFallback::FontFallback()
{
    if (FcInit())
        fontconfig = std::make_unique<Fontconfig>();
}
#else
struct FontFallback::Fontconfig
{
};

FontFallback::FontFallback() = default;
#endif

FontFallback::~FontFallback() = default;

juce::String FontFallback::familyInsteadOf (const juce::String& family, juce::juce_wchar character)
{
#if JUCE_LINUX
    if (fontconfig != nullptr && character >= ' ' && !fontconfig->canDraw (family, character))
        return fontconfig->familyFor (character);
#else
    juce::ignoreUnused (family, character);
#endif
    return {};
}

std::vector<FontFallback::Run> FontFallback::runsOf (const juce::String& text, const juce::Font& font)
{
    std::vector<Run> runs;
    // The typeface's own name: the font may only name the default sans serif.
    const auto family = font.getTypefacePtr()->getName();

    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto start = p;
        auto runFont = font;

        if (const auto fallback = familyInsteadOf (family, p.getAndAdvance()); fallback.isNotEmpty())
            runFont.setTypefaceName (fallback);

        if (!runs.empty() && runs.back().font == runFont)
            runs.back().text += juce::String (start, p);
        else
            runs.push_back ({ juce::String (start, p), runFont });
    }

    return runs;
}

juce::Font FontFallback::fontFor (const juce::String& text, const juce::Font& font)
{
    for (const auto& run : runsOf (text, font))
        if (run.font != font)
            return run.font;

    return font;
}
