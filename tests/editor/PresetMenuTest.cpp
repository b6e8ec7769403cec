// Proves that the preset menu lists factory and user presets, that only a
// choice from the menu loads (the ticked item too), that typing, Return and
// clicking away never change the sound, that Save writes exactly what the
// user hears under the name in the box, and that the box shows the truth
// after a host restore and when a name is refused or a write fails. Driven
// as a person drives it: clicks of normal length, typed keys, the menu.
#include "../presets/PresetTestSupport.h"
#include "OnScreenEditor.h"
#include "PersonInput.h"

using namespace marrowtone;

namespace
{
struct MenuEntry
{
    juce::String text;
    int id; // 0 for a section heading

    bool operator== (const MenuEntry& other) const { return text == other.text && id == other.id; }
};

void PrintTo (const MenuEntry& entry, std::ostream* os)
{
    *os << '"' << entry.text << "\" " << entry.id;
}

// Counts what the plug-in wrappers hear of a processor and pass on to a host.
struct HostNotifications : juce::AudioProcessorListener
{
    explicit HostNotifications (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostNotifications() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++notifications; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { ++notifications; }

    juce::AudioProcessor& processor;
    int notifications = 0;
};

// Headings and items from top to bottom, as the pop-up menu shows them.
std::vector<MenuEntry> menuEntries (juce::ComboBox& box)
{
    std::vector<MenuEntry> entries;

    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
    {
        const auto& item = it.getItem();
        entries.push_back ({ item.text, item.isSectionHeader ? 0 : item.itemID });
    }

    return entries;
}

std::vector<MenuEntry> expectedEntries (const juce::StringArray& userNames)
{
    std::vector<MenuEntry> entries { { "Factory Presets", 0 },
                                     { "Default", 1 },
                                     { "Bass Movement", 2 },
                                     { "Earthquake Take", 3 },
                                     { "ELQ", 4 },
                                     { "Exterminate!", 5 },
                                     { "Gentle RingMod", 6 },
                                     { "Grandma's Piano", 7 },
                                     { "HiFi", 8 },
                                     { "Honey, I Melted The Kids", 9 },
                                     { "Just Noise", 10 },
                                     { "Left In The Sun", 11 },
                                     { "LoFi", 12 },
                                     { "Saturation is King", 13 },
                                     { "Softly Softly", 14 },
                                     { "Warm Vibrato", 15 },
                                     { "User Presets", 0 } };

    int id = 16;
    for (const auto& name : userNames)
        entries.push_back ({ name, id++ });

    return entries;
}

const ParameterValues defaults { 0.0f, 18000.0f, -20.0f, 2.0f, 2.0f };
const ParameterValues lofi { 0.8299999237060547f, 12000.0f, -21.93000030517578f, 3.0f, 3.0f };
const ParameterValues hifi { 0.0f, 22000.0f, -34.02000045776367f, 1.0f, 1.0f };

// The five values a preset file holds, read by a processor of its own.
ParameterValues valuesInFile (const juce::String& presetName)
{
    TapeAudioProcessor reader;
    EXPECT_TRUE (marrowtone::loadPreset (reader.parameters, presetName)) << presetName;
    return parameterValues (reader);
}

juce::Label& boxText (juce::ComboBox& box)
{
    return *childrenOfType<juce::Label> (box).at (0);
}

// Click into the box's text, clear it and type.
void typeName (OnScreenEditor& screen, const juce::String& name)
{
    auto& box = screen.presetBox();
    person::press (boxText (box));
    ASSERT_TRUE (boxText (box).isBeingEdited());
    person::key (box, juce::KeyPress (juce::KeyPress::backspaceKey));
    person::type (box, name);
}

// A spot on the painted face, away from every control: clicking it moves the
// keyboard focus away from the box, as clicking beside a text field does.
void clickOnTheFace (OnScreenEditor& screen)
{
    person::press (*screen.editor, { 220, 200 });
}

// Pixels of the box's text that are clearly reddish: the warning colour
// 0xffb3261e and its anti-aliased blends with the light strip.
int warningPixelsInBox (const juce::Image& image)
{
    int count = 0;
    for (int y = 2; y < 28; ++y)
        for (int x = 92; x < 270; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            count += (c.getRed() - c.getGreen() > 60 && c.getRed() - c.getBlue() > 60) ? 1 : 0;
        }
    return count;
}

void writeUserPreset (const juce::File& file, const ParameterValues& values)
{
    TapeAudioProcessor writer;
    setParameterValues (writer, values);
    ASSERT_TRUE (marrowtone::saveUserPreset (writer.parameters, file.getFileNameWithoutExtension()));
}

// The question Save asks before replacing another preset, if it is showing.
juce::AlertWindow* replaceQuestion (EditorHarness& harness)
{
    const auto found = childrenOfType<juce::AlertWindow> (*harness.editor);
    return found.empty() ? nullptr : found.front();
}

void answer (OnScreenEditor& screen, const juce::String& buttonText)
{
    auto* question = replaceQuestion (screen);
    ASSERT_NE (question, nullptr);

    for (auto* button : childrenOfType<juce::TextButton> (*question))
        if (button->getButtonText() == buttonText)
        {
            person::press (*button, 150);
            pumpMessages();
            return;
        }

    FAIL() << "the question has no button " << buttonText;
}

// What the menu lists once a person has opened it; closed again unused.
std::vector<MenuEntry> entriesOnOpening (juce::ComboBox& box)
{
    ignoreXErrorsAsHostsDo();
    box.showPopup();
    auto* menu = juce::Component::getCurrentlyModalComponent();
    EXPECT_NE (menu, nullptr);
    if (menu != nullptr && menu->getPeer() != nullptr)
        menu->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessages();
    return menuEntries (box);
}

// What the editor hands to a screen reader to say, in order.
std::shared_ptr<juce::StringArray> listenToAnnouncements (EditorHarness& harness)
{
    auto spoken = std::make_shared<juce::StringArray>();
    harness.editor->announce = [spoken] (const juce::String& message)
    { spoken->add (message); };
    return spoken;
}

class EditorPresetMenu : public PresetFolderTest
{
};
} // namespace

TEST_F (EditorPresetMenu, EmptyFolderListsBothHeadingsAndTheFifteenFactoryPresets)
{
    EditorHarness harness;

    EXPECT_EQ (menuEntries (harness.presetBox()), expectedEntries ({}));
    EXPECT_EQ (harness.presetBox().getNumItems(), 15);
}

TEST_F (EditorPresetMenu, UserPresetsAreListedByNameIgnoringCaseWithNumbersInOrder)
{
    // Created in an order that is neither the expected one nor its reverse.
    for (const auto* name : { "usr_Take 10", u8"usr_\u00c9clair", "usr_beta", "usr_Take 2", "LoFi", "usr_Ecole",
                              "usr_Alpha", u8"usr_\u00e9t\u00e9", "usr_take 1", "usr_eclair", u8"usr_Zo\u00eb",
                              "usr_Sun", u8"usr_\u0141\u00f3d\u017a", "usr_Oak", u8"usr_\u0160koda", "usr_Lute", u8"usr_\u0150sz" })
        writeUserPreset (userFile (juce::CharPointer_UTF8 (name)), defaults);
    folder.getChildFile ("not a preset.txt").create();
    folder.getChildFile ("usr_folder.mtpreset").createDirectory();

    // Accented letters sort with their base letters: "Éclair" beside
    // "eclair", "été" among the e's, "Zoë" last; and beyond Latin-1,
    // "Łódź" among the l's, "Ősz" among the o's, "Škoda" among the s's.
    juce::StringArray expected;
    for (const auto* name : { "LoFi", "usr_Alpha", "usr_beta", u8"usr_\u00c9clair", "usr_eclair", "usr_Ecole",
                              u8"usr_\u00e9t\u00e9", u8"usr_\u0141\u00f3d\u017a", "usr_Lute", "usr_Oak", u8"usr_\u0150sz",
                              u8"usr_\u0160koda", "usr_Sun", "usr_take 1", "usr_Take 2", "usr_Take 10", u8"usr_Zo\u00eb" })
        expected.add (juce::CharPointer_UTF8 (name));

    EditorHarness harness;
    EXPECT_EQ (menuEntries (harness.presetBox()), expectedEntries (expected));
}

TEST_F (EditorPresetMenu, OpensOnTheCurrentPresetWithoutLoadingAnything)
{
    writeUserPreset (userFile ("usr_here"), hifi);

    struct Case
    {
        const char* currentPreset;
        int selectedId;
    };

    for (const auto& c : { Case { "Default", 1 }, Case { "HiFi", 8 }, Case { "usr_here", 16 },
                           Case { "usr_gone", 0 }, Case { "", 0 } })
    {
        EditorHarness harness (c.currentPreset);
        pumpMessages();

        EXPECT_EQ (harness.presetBox().getText(), c.currentPreset);
        EXPECT_EQ (harness.presetBox().getSelectedId(), c.selectedId) << c.currentPreset;
        EXPECT_EQ (parameterValues (harness.processor), defaults) << c.currentPreset;
        EXPECT_EQ (harness.processor.getCurrentPreset(), c.currentPreset);
    }
}

TEST_F (EditorPresetMenu, ChoosingFromTheMenuLoadsThePresetAndRecordsItsName)
{
    writeUserPreset (userFile ("usr_warm"), hifi);
    OnScreenEditor screen;

    person::chooseFromMenu (screen.presetBox(), "LoFi");
    EXPECT_EQ (screen.presetBox().getText(), "LoFi");
    EXPECT_EQ (screen.presetBox().getSelectedId(), 12);
    EXPECT_EQ (parameterValues (screen.processor), lofi);
    EXPECT_EQ (screen.processor.getCurrentPreset(), "LoFi");

    person::chooseFromMenu (screen.presetBox(), "usr_warm");
    EXPECT_EQ (parameterValues (screen.processor), hifi);
    EXPECT_EQ (screen.processor.getCurrentPreset(), "usr_warm");
}

TEST_F (EditorPresetMenu, ChoosingTheTickedItemAgainRestoresItsStoredValues)
{
    writeUserPreset (userFile ("usr_Mine"), hifi);
    OnScreenEditor screen;

    for (const auto* name : { "LoFi", "usr_Mine" })
    {
        SCOPED_TRACE (name);
        person::chooseFromMenu (screen.presetBox(), name);
        const auto stored = parameterValues (screen.processor);
        setUnusualValues (screen.processor);

        person::chooseFromMenu (screen.presetBox(), name);

        EXPECT_EQ (parameterValues (screen.processor), stored);
        EXPECT_EQ (screen.presetBox().getText(), name);
    }
}

TEST_F (EditorPresetMenu, TypingAnExistingNameOnlyNamesTheSound)
{
    writeUserPreset (userFile ("usr_Mine"), hifi);

    // However the typing ends, the knobs stay where the user put them.
    const std::pair<const char*, void (*) (OnScreenEditor&)> endings[] = {
        { "Return", [] (OnScreenEditor& s)
          { person::pressReturn (s.presetBox()); } },
        { "a click beside the box", clickOnTheFace },
    };

    for (const auto& [ending, finish] : endings)
        for (const auto* typed : { "LoFi", "usr_Mine", "Default" })
        {
            SCOPED_TRACE (juce::String (ending) + ", " + typed);
            OnScreenEditor screen ("HiFi");
            const auto tweaked = setUnusualValues (screen.processor);

            typeName (screen, typed);
            finish (screen);

            EXPECT_FALSE (boxText (screen.presetBox()).isBeingEdited());
            EXPECT_EQ (parameterValues (screen.processor), tweaked);
            EXPECT_EQ (screen.processor.getCurrentPreset(), typed);
        }
}

// The everyday sequence that used to lose work: tweak, type a name that
// exists, press Save for a normal 200 ms. The box's text is committed when
// the button goes down, long before it comes up.
TEST_F (EditorPresetMenu, SaveAfterTypingAnExistingNameWritesTheTweakedValues)
{
    struct Case
    {
        const char* shown;
        const char* typed;
        const char* saved;
    };

    for (const auto& c : { Case { "LoFi", "LoFi", "usr_LoFi" }, Case { "LoFi", "usr_Mine", "usr_Mine" },
                           Case { "usr_Mine", "Default", "usr_Default" } })
    {
        SCOPED_TRACE (c.typed);
        writeUserPreset (userFile ("usr_Mine"), hifi);
        OnScreenEditor screen;
        person::chooseFromMenu (screen.presetBox(), c.shown);

        // A tweak by hand in a value box, the rest as a host would move them.
        setUnusualValues (screen.processor);
        auto& noiseValue = *childrenOfType<juce::Label> (screen.knob (noiseIndex)).at (0);
        person::press (noiseValue);
        person::type (noiseValue, "-45.5");
        person::pressReturn (noiseValue);
        const auto tweaked = parameterValues (screen.processor);
        ASSERT_EQ (tweaked[noiseIndex], -45.5f);

        typeName (screen, c.typed);
        person::press (screen.saveButton(), 200);
        pumpMessages();

        // Another user preset than the one the sound came from is replaced
        // only when the user says so.
        if (userFile (c.typed).existsAsFile() && juce::String (c.typed) != c.shown)
            answer (screen, "Replace");
        EXPECT_EQ (replaceQuestion (screen), nullptr);

        EXPECT_EQ (valuesInFile (c.saved), tweaked);
        EXPECT_EQ (parameterValues (screen.processor), tweaked);
        EXPECT_EQ (screen.presetBox().getText(), c.saved);
        EXPECT_EQ (screen.processor.getCurrentPreset(), c.saved);
    }
}

TEST_F (EditorPresetMenu, SaveNamesThePresetAfterTheBoxListsAndSelectsIt)
{
    struct Case
    {
        const char* typed;
        const char* saved;
    };

    for (const auto& c : { Case { "Mine", "usr_Mine" }, Case { "  Take 2...  ", "usr_Take 2..." },
                           Case { "USR_x", "usr_USR_x" }, Case { "usr_kept", "usr_kept" },
                           Case { "Grandma's, Ünï", "usr_Grandma's, Ünï" } })
    {
        SCOPED_TRACE (c.typed);
        OnScreenEditor screen;
        const auto before = parameterValues (screen.processor);

        typeName (screen, juce::CharPointer_UTF8 (c.typed));
        person::press (screen.saveButton());

        const juce::String saved (juce::CharPointer_UTF8 (c.saved));
        EXPECT_EQ (valuesInFile (saved), before);
        EXPECT_EQ (screen.presetBox().getText(), saved);
        EXPECT_EQ (screen.presetBox().getItemText (screen.presetBox().indexOfItemId (screen.presetBox().getSelectedId())), saved);
        EXPECT_EQ (screen.processor.getCurrentPreset(), saved);
        EXPECT_EQ (screen.presetBox().getTooltip(), "");
    }

    // The factory preset of the same name is untouched by saving.
    EXPECT_FALSE (userFile ("Mine").exists());
}

TEST_F (EditorPresetMenu, RefusedNameIsShownAsNotSavedUntilTheNextEdit)
{
    for (const auto* typed : { "a/b", "c:d", "x*y", "", "   ", ".hidden", "usr_" })
    {
        SCOPED_TRACE (typed);
        OnScreenEditor screen ("HiFi");
        const auto spoken = listenToAnnouncements (screen);
        const auto tweaked = setUnusualValues (screen.processor);
        ASSERT_EQ (warningPixelsInBox (screen.paintOnce()), 0);

        typeName (screen, typed);
        person::press (screen.saveButton());
        pumpMessages();

        EXPECT_EQ (folderEntries(), juce::StringArray());
        EXPECT_EQ (parameterValues (screen.processor), tweaked);
        EXPECT_EQ (screen.presetBox().getText(), juce::String (typed).trim().isEmpty() ? "" : typed);
        EXPECT_EQ (screen.presetBox().getSelectedId(), 0);
        EXPECT_NE (screen.presetBox().getTooltip(), "");
        EXPECT_EQ (spoken->joinIntoString (" | "), screen.presetBox().getTooltip()) << "not said once to a screen reader";
        EXPECT_EQ (screen.presetBox().getAccessibilityHandler()->getHelp(), screen.presetBox().getTooltip());
        EXPECT_GT (warningPixelsInBox (screen.paintOnce()), 20);
        EXPECT_EQ (screen.processor.getCurrentPreset(), "HiFi") << "a refused name went into the project";

        typeName (screen, "Fine");
        person::pressReturn (screen.presetBox());
        EXPECT_EQ (screen.presetBox().getTooltip(), "");
        EXPECT_EQ (warningPixelsInBox (screen.paintOnce()), 0);
    }
}

TEST_F (EditorPresetMenu, FailedWriteKeepsTheOlderFileAndTheSoundAndSaysSo)
{
    if (!ReadOnlyFolder::possible)
        GTEST_SKIP() << "no folder can be made unwritable on this platform";

    writeUserPreset (userFile ("usr_Mine"), hifi);
    const auto older = fileBytes (userFile ("usr_Mine"));

    OnScreenEditor screen;
    person::chooseFromMenu (screen.presetBox(), "usr_Mine");
    const auto tweaked = setUnusualValues (screen.processor);
    {
        const ReadOnlyFolder readOnly (folder);
        person::press (screen.saveButton(), 200);
        pumpMessages();
    }

    EXPECT_EQ (fileBytes (userFile ("usr_Mine")), older);
    EXPECT_EQ (folderEntries(), juce::StringArray ("usr_Mine.mtpreset"));
    EXPECT_EQ (parameterValues (screen.processor), tweaked);
    EXPECT_TRUE (screen.presetBox().getTooltip().contains ("usr_Mine")) << screen.presetBox().getTooltip();
    EXPECT_GT (warningPixelsInBox (screen.paintOnce()), 20);

    // A project the host restores brings its own name, and the warning goes.
    TapeAudioProcessor project;
    project.setCurrentPreset ("HiFi");
    juce::MemoryBlock block;
    project.getStateInformation (block);
    screen.processor.setStateInformation (block.getData(), (int) block.getSize());
    ASSERT_TRUE (screen.waitForTimerTick());

    EXPECT_EQ (screen.presetBox().getText(), "HiFi");
    EXPECT_EQ (screen.presetBox().getTooltip(), "");
    EXPECT_EQ (warningPixelsInBox (screen.paintOnce()), 0);
}

TEST_F (EditorPresetMenu, BoxFollowsAHostRestoreAndSaveWritesTheRestoredName)
{
    writeUserPreset (userFile ("usr_Mine"), hifi);
    const auto older = fileBytes (userFile ("usr_Mine"));

    // The project the host restores: LoFi's name with settings of its own.
    TapeAudioProcessor project;
    project.loadPreset ("LoFi");
    project.setCurrentPreset ("usr_Project");
    setParameter (project, "wow", 44.0f);
    juce::MemoryBlock block;
    project.getStateInformation (block);

    OnScreenEditor screen;
    person::chooseFromMenu (screen.presetBox(), "usr_Mine");

    screen.processor.setStateInformation (block.getData(), (int) block.getSize());
    ASSERT_TRUE (screen.waitForTimerTick());
    EXPECT_EQ (screen.presetBox().getText(), "usr_Project");

    person::press (screen.saveButton(), 200);
    pumpMessages();

    EXPECT_EQ (valuesInFile ("usr_Project"), parameterValues (project));
    EXPECT_EQ (fileBytes (userFile ("usr_Mine")), older);

    // Restoring the name the box already shows leaves it as it is.
    screen.processor.setStateInformation (block.getData(), (int) block.getSize());
    ASSERT_TRUE (screen.waitForTimerTick());
    EXPECT_EQ (screen.presetBox().getText(), "usr_Project");
    EXPECT_EQ (screen.presetBox().getSelectedId(), 17);
}

TEST_F (EditorPresetMenu, SavingRepeatedlyListsEveryPresetOnceAndKeepsTheIdsContiguous)
{
    OnScreenEditor screen;

    for (const auto* name : { "one", "two", "usr_one", "one" })
    {
        typeName (screen, name);
        person::press (screen.saveButton());

        // usr_one is not the preset the sound came from after usr_two.
        if (replaceQuestion (screen) != nullptr)
            answer (screen, "Replace");
    }

    EXPECT_EQ (menuEntries (screen.presetBox()), expectedEntries ({ "usr_one", "usr_two" }));
    EXPECT_EQ (screen.processor.getCurrentPreset(), "usr_one");
}

TEST_F (EditorPresetMenu, PresetThatCannotBeReadChangesNothingSaysWhyAndSaveKeepsThePreviousName)
{
    enum class Damage
    {
        bytes,
        deletedWhileTheMenuIsOpen,
        unreadable
    };

    struct Case
    {
        const char* what;
        Damage damage;
        std::function<juce::MemoryBlock (const juce::MemoryBlock& valid)> contents;
        const char* reason;
    };

    const auto tree = [] (const char* type)
    {
        juce::MemoryBlock bytes;
        juce::MemoryOutputStream stream (bytes, false);
        juce::ValueTree (type).writeToStream (stream);
        return bytes;
    };
    const auto same = [] (const juce::MemoryBlock& valid)
    { return valid; };

    const Case cases[] = {
        { "empty", Damage::bytes, [] (const juce::MemoryBlock&)
          { return juce::MemoryBlock(); },
          "the file is empty" },
        { "truncated", Damage::bytes, [] (const juce::MemoryBlock& valid)
          { return juce::MemoryBlock (valid.getData(), 120); },
          "the file is damaged" },
        { "random bytes", Damage::bytes, [] (const juce::MemoryBlock&)
          {
              juce::Random random (99);
              juce::MemoryBlock bytes (205);
              random.fillBitsRandomly (bytes.getData(), bytes.getSize());
              return bytes;
          },
          "the file is damaged" },
        { "another program's tree", Damage::bytes, [&] (const juce::MemoryBlock&)
          { return tree ("Reverb"); },
          "the file is not a Marrowtone preset" },
        { "deleted", Damage::deletedWhileTheMenuIsOpen, same, "the file is gone" },
        { "unreadable", Damage::unreadable, same, "the file cannot be opened" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (c.damage == Damage::unreadable && ! UnreadableFile::possible)
            continue;

        writeUserPreset (userFile ("usr_Mine"), hifi);
        writeUserPreset (userFile ("usr_Vocal"), lofi);
        const auto vocal = userFile ("usr_Vocal");
        const auto damaged = c.contents (fileBytes (vocal));
        vocal.replaceWithData (damaged.getData(), damaged.getSize());
        vocal.create(); // replacing with nothing deletes the file

        OnScreenEditor screen;
        const auto spoken = listenToAnnouncements (screen);
        person::chooseFromMenu (screen.presetBox(), "usr_Mine");
        const auto tweaked = setUnusualValues (screen.processor);
        const auto presetChanges = screen.processor.getCurrentPresetChangeCount();
        HostNotifications host (screen.processor);

        if (c.damage == Damage::unreadable)
        {
            const UnreadableFile unreadable (vocal);
            person::chooseFromMenu (screen.presetBox(), "usr_Vocal");
        }
        else
        {
            person::chooseFromMenu (screen.presetBox(), "usr_Vocal", [&]
                                    {
                                        if (c.damage == Damage::deletedWhileTheMenuIsOpen)
                                            vocal.deleteFile(); });
        }

        EXPECT_EQ (parameterValues (screen.processor), tweaked);
        EXPECT_EQ (screen.processor.getCurrentPreset(), "usr_Mine");
        // Nothing changed, so no host may be told the project did: the CLAP
        // marks its state dirty on a preset change, VST3 and LV2 on a
        // parameter or processor change.
        EXPECT_EQ (screen.processor.getCurrentPresetChangeCount(), presetChanges);
        EXPECT_EQ (host.notifications, 0);
        EXPECT_EQ (screen.presetBox().getText(), "usr_Mine");
        EXPECT_EQ (screen.presetBox().getTooltip(), juce::String ("Could not read usr_Vocal: ") + c.reason);
        EXPECT_EQ (spoken->joinIntoString (" | "), screen.presetBox().getTooltip()) << "not said once to a screen reader";
        EXPECT_EQ (screen.presetBox().getAccessibilityHandler()->getHelp(), screen.presetBox().getTooltip());
        EXPECT_GT (warningPixelsInBox (screen.paintOnce()), 20);

        // A file that is gone leaves the menu.
        const auto entries = menuEntries (screen.presetBox());
        const auto vocalListed = std::find (entries.begin(), entries.end(), MenuEntry { "usr_Vocal", 17 }) != entries.end();
        EXPECT_EQ (vocalListed, c.damage != Damage::deletedWhileTheMenuIsOpen);

        // Save writes the sound the user hears under the name the box shows.
        person::press (screen.saveButton(), 200);
        pumpMessages();

        EXPECT_EQ (replaceQuestion (screen), nullptr);
        EXPECT_EQ (valuesInFile ("usr_Mine"), tweaked);
        EXPECT_EQ (screen.presetBox().getTooltip(), "");
        if (c.damage == Damage::deletedWhileTheMenuIsOpen)
            EXPECT_FALSE (vocal.exists());
        else
            EXPECT_EQ (fileBytes (vocal).toBase64Encoding(), damaged.toBase64Encoding()); // JUCE compares empty blocks through memcmp (nullptr)

        folder.deleteRecursively();
        folder.createDirectory();
    }
}

TEST_F (EditorPresetMenu, TooLargeAFileIsRefusedWithoutReadingIt)
{
    writeUserPreset (userFile ("usr_Huge"), lofi);
    {
        // A sparse 200 MB file: its size without its disk space.
        juce::FileOutputStream stream (userFile ("usr_Huge"));
        stream.setPosition (200 * 1024 * 1024);
        stream.writeByte (0);
    }
    ASSERT_GT (userFile ("usr_Huge").getSize(), 200 * 1024 * 1024);

    OnScreenEditor screen ("HiFi");
    const auto tweaked = setUnusualValues (screen.processor);
    person::chooseFromMenu (screen.presetBox(), "usr_Huge");

    EXPECT_EQ (parameterValues (screen.processor), tweaked);
    EXPECT_EQ (screen.processor.getCurrentPreset(), "HiFi");
    EXPECT_EQ (screen.presetBox().getTooltip(), "Could not read usr_Huge: the file is too large");
}

// Two instances share one preset folder, as two tracks of a project do.
// A project carries only a name, which may have been typed and never saved.
// A file of that name that turns up later holds settings this sound did not
// come from, so Save asks before replacing it.
TEST_F (EditorPresetMenu, RestoredNameDoesNotLetSaveReplaceAFileUnasked)
{
    TapeAudioProcessor project;
    project.setCurrentPreset ("usr_Typed");
    setParameter (project, "wow", 44.0f);
    juce::MemoryBlock block;
    project.getStateInformation (block);

    OnScreenEditor screen;
    screen.processor.setStateInformation (block.getData(), (int) block.getSize());
    ASSERT_TRUE (screen.waitForTimerTick());
    ASSERT_EQ (screen.presetBox().getText(), "usr_Typed");

    // Meanwhile another instance saves a preset of that name.
    writeUserPreset (userFile ("usr_Typed"), hifi);
    const auto theirs = fileBytes (userFile ("usr_Typed"));

    person::press (screen.saveButton(), 200);
    pumpMessages();
    auto* question = replaceQuestion (screen);
    ASSERT_NE (question, nullptr) << "Save replaced a file the restored sound did not come from";
    EXPECT_EQ (question->getName(), "Replace usr_Typed?");

    answer (screen, "Cancel");
    EXPECT_EQ (fileBytes (userFile ("usr_Typed")), theirs);

    person::press (screen.saveButton(), 200);
    pumpMessages();
    answer (screen, "Replace");
    EXPECT_EQ (valuesInFile ("usr_Typed"), parameterValues (project));
}

TEST_F (EditorPresetMenu, AnotherWindowsPresetIsListedAndReplacedOnlyWhenTheUserSaysSo)
{
    OnScreenEditor first, second;
    setParameterValues (first.processor, hifi);
    typeName (first, "Shared");
    person::press (first.saveButton(), 200);
    pumpMessages();
    const auto firstsFile = fileBytes (userFile ("usr_Shared"));
    ASSERT_EQ (valuesInFile ("usr_Shared"), hifi);

    EXPECT_EQ (entriesOnOpening (second.presetBox()), expectedEntries ({ "usr_Shared" }));

    setParameterValues (second.processor, lofi);
    typeName (second, "Shared");
    person::press (second.saveButton(), 200);
    pumpMessages();

    auto* question = replaceQuestion (second);
    ASSERT_NE (question, nullptr) << "Save replaced another window's preset without asking";
    EXPECT_EQ (question->getName(), "Replace usr_Shared?");
    EXPECT_TRUE (second.editor->getLocalBounds().contains (question->getBounds()));
    EXPECT_FALSE (question->isOnDesktop());

    answer (second, "Cancel");
    EXPECT_EQ (replaceQuestion (second), nullptr);
    EXPECT_EQ (fileBytes (userFile ("usr_Shared")), firstsFile);
    EXPECT_EQ (parameterValues (second.processor), lofi);

    person::press (second.saveButton(), 200);
    pumpMessages();
    answer (second, "Replace");
    EXPECT_EQ (valuesInFile ("usr_Shared"), lofi);
    EXPECT_EQ (second.presetBox().getText(), "usr_Shared");
    EXPECT_EQ (second.processor.getCurrentPreset(), "usr_Shared");

    // Now it is the preset the second window's sound came from: one click.
    setParameterValues (second.processor, defaults);
    person::press (second.saveButton(), 200);
    pumpMessages();
    EXPECT_EQ (replaceQuestion (second), nullptr);
    EXPECT_EQ (valuesInFile ("usr_Shared"), defaults);
}

// In a host Space starts and stops the transport: a Save clicked with the
// mouse neither keeps the keyboard nor gets it back after the question, so
// the next Space goes to the host instead of saving again.
TEST_F (EditorPresetMenu, SaveClickedWithTheMouseLeavesSpaceToTheHost)
{
    writeUserPreset (userFile ("usr_Shared"), hifi);
    OnScreenEditor screen;
    screen.window.peer().handleFocusGain();
    pumpMessages (20);
    setParameterValues (screen.processor, lofi);
    typeName (screen, "Shared");
    person::pressReturn (screen.presetBox());
    clickOnTheFace (screen);

    const auto spaceGoesToTheHost = [&]
    {
        const auto used = screen.window.peer().handleKeyPress (juce::KeyPress (juce::KeyPress::spaceKey, {}, ' '));
        pumpMessages();
        EXPECT_FALSE (used) << "the editor kept Space";
        EXPECT_EQ (replaceQuestion (screen), nullptr) << "Space pressed Save";
    };

    for (const auto* reply : { "Cancel", "Replace" })
    {
        SCOPED_TRACE (reply);
        person::press (screen.saveButton(), 200);
        pumpMessages();
        answer (screen, reply);
        EXPECT_FALSE (screen.saveButton().hasKeyboardFocus (false));
        spaceGoesToTheHost();
    }
    EXPECT_EQ (valuesInFile ("usr_Shared"), lofi);

    // Saved over the preset the sound now comes from: no question.
    setParameterValues (screen.processor, defaults);
    person::press (screen.saveButton(), 200);
    pumpMessages();
    ASSERT_EQ (valuesInFile ("usr_Shared"), defaults);
    setParameterValues (screen.processor, hifi);
    spaceGoesToTheHost();
    EXPECT_EQ (valuesInFile ("usr_Shared"), defaults) << "Space saved again";
}

TEST_F (EditorPresetMenu, UserFileNamedLikeAFactoryPresetLoadsTheFile)
{
    writeUserPreset (userFile ("LoFi"), hifi);
    OnScreenEditor screen;

    // The last "LoFi" of the menu is the one below "User Presets".
    person::chooseFromMenu (screen.presetBox(), "LoFi");

    EXPECT_EQ (parameterValues (screen.processor), hifi);
    EXPECT_EQ (screen.processor.getCurrentPreset(), "LoFi");
}

// The menu as it shows on screen when a person presses the box's arrow, read
// from the pop-up window itself (what a screen reader reads out), not from
// the box's list: a list brought up to date only after the pop-up has opened
// shows the user the old one.
TEST_F (EditorPresetMenu, MenuOpenedWithTheMouseShowsAPresetSavedMeanwhile)
{
    OnScreenEditor screen;
    auto& box = screen.presetBox();
    writeUserPreset (userFile ("usr_Later"), hifi);

    // The text field covers the box but for its arrow, which opens the menu.
    const juce::Point<int> arrow ((boxText (box).getRight() + box.getWidth()) / 2, box.getHeight() / 2);
    ignoreXErrorsAsHostsDo();
    person::Gesture gesture;
    person::sendMouse (box, arrow, {}, gesture.now());
    pumpMessages (20);
    person::sendMouse (box, arrow, juce::ModifierKeys::leftButtonModifier, gesture.after (20));

    // A test process owns no focused window, so the pop-up closes itself
    // within a few ticks: it is read between two messages.
    const auto openMenu = []
    {
        auto* modal = juce::Component::getCurrentlyModalComponent();
        return modal != nullptr && modal->isOnDesktop() ? modal : nullptr;
    };
    const auto start = juce::Time::getMillisecondCounter();
    while (openMenu() == nullptr && juce::Time::getMillisecondCounter() - start < 5000)
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);

    const auto opened = openMenu() != nullptr;
    juce::StringArray shown;
    if (opened)
        for (auto* item : openMenu()->getChildren())
            if (auto* handler = item->getAccessibilityHandler())
                shown.add (handler->getTitle());

    person::sendMouse (box, arrow, {}, gesture.after (120));
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages();

    ASSERT_TRUE (opened) << "no menu opened within 5 s of pressing the box's arrow";
    juce::StringArray expected;
    for (const auto& entry : expectedEntries ({ "usr_Later" }))
        expected.add (entry.text);
    EXPECT_EQ (shown.joinIntoString ("\n"), expected.joinIntoString ("\n"));
}

// Without a mouse: the menu opens with Down (Alt+Down while typing), moves
// past the headings and picks with Return; a name is typed, Save is pressed
// with Space or Return, and the Replace question is walked with Tab and
// answered with Escape or Return.
TEST_F (EditorPresetMenu, KeyboardAlonePicksAPresetSavesOneAndAnswersTheReplaceQuestion)
{
    writeUserPreset (userFile ("usr_Shared"), hifi);
    OnScreenEditor screen;
    auto& box = screen.presetBox();
    auto& save = screen.saveButton();
    const auto key = [&] (int code, int modifiers = 0, juce::juce_wchar character = 0)
    { person::key (*screen.editor, juce::KeyPress (code, juce::ModifierKeys (modifiers), character)); };

    screen.window.peer().handleFocusGain();
    pumpMessages (20);
    ASSERT_TRUE (boxText (box).hasKeyboardFocus (false));

    // The menu closes itself once the message loop runs in a test process
    // (PersonInput.h), so it is opened and used within one turn.
    const auto useMenu = [&] (const juce::KeyPress& opening, int downs)
    {
        ignoreXErrorsAsHostsDo();
        screen.window.peer().handleKeyPress (opening);
        auto* menu = juce::Component::getCurrentlyModalComponent();
        ASSERT_NE (menu, nullptr) << opening.getTextDescription() << " did not open the menu";
        ASSERT_NE (menu->getPeer(), nullptr);
        for (int i = 0; i < downs; ++i)
            menu->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey));
        menu->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
        pumpMessages();
    };

    // From the ticked Default, eleven items down is LoFi.
    useMenu (juce::KeyPress (juce::KeyPress::downKey), 11);
    EXPECT_EQ (parameterValues (screen.processor), lofi);
    EXPECT_EQ (screen.processor.getCurrentPreset(), "LoFi");
    EXPECT_TRUE (boxText (box).hasKeyboardFocus (true));

    key (juce::KeyPress::returnKey);
    ASSERT_TRUE (boxText (box).isBeingEdited()) << "Return did not open the name for typing";
    person::type (box, "Shared");
    key (juce::KeyPress::returnKey);
    EXPECT_FALSE (boxText (box).isBeingEdited());
    EXPECT_TRUE (boxText (box).hasKeyboardFocus (false)) << "the focus did not stay on the box after Return";
    key (juce::KeyPress::tabKey);
    ASSERT_TRUE (save.hasKeyboardFocus (false));
    key (juce::KeyPress::spaceKey, 0, ' ');
    pumpMessages();

    auto* question = replaceQuestion (screen);
    ASSERT_NE (question, nullptr) << "Space did not press Save, or Save did not ask";
    auto* dialog = question->getAccessibilityHandler();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getRole(), juce::AccessibilityRole::dialogWindow);
    EXPECT_EQ (dialog->getTitle(), "Replace usr_Shared?");
    EXPECT_TRUE (dialog->getDescription().contains ("A preset of this name exists. Replacing it cannot be undone."));

    const auto focusedButton = [&]
    {
        auto* button = dynamic_cast<juce::TextButton*> (juce::Component::getCurrentlyFocusedComponent());
        return button != nullptr && question->isParentOf (button) ? button->getButtonText() : juce::String ("none");
    };
    EXPECT_EQ (focusedButton(), "Replace");
    key (juce::KeyPress::tabKey);
    EXPECT_EQ (focusedButton(), "Cancel");
    key (juce::KeyPress::tabKey);
    EXPECT_EQ (focusedButton(), "Replace");

    key (juce::KeyPress::escapeKey);
    pumpMessages();
    EXPECT_EQ (replaceQuestion (screen), nullptr);
    EXPECT_EQ (valuesInFile ("usr_Shared"), hifi);
    EXPECT_TRUE (save.hasKeyboardFocus (false)) << "the focus did not come back to Save";

    key (juce::KeyPress::returnKey);
    pumpMessages();
    ASSERT_NE (replaceQuestion (screen), nullptr) << "Return did not press Save";
    key (juce::KeyPress::returnKey);
    pumpMessages();
    EXPECT_EQ (replaceQuestion (screen), nullptr);
    EXPECT_EQ (valuesInFile ("usr_Shared"), lofi);
    EXPECT_EQ (screen.processor.getCurrentPreset(), "usr_Shared");

    // Back into the name, typing, and Alt+Down: the typed name matches no
    // item, so the first Down lands on the first preset.
    key (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier);
    ASSERT_TRUE (boxText (box).isBeingEdited()) << "Shift+Tab did not open the name for typing";
    person::type (box, "x");
    useMenu (juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys::altModifier, 0), 1);
    EXPECT_EQ (parameterValues (screen.processor), defaults);
    EXPECT_EQ (screen.processor.getCurrentPreset(), "Default");
}
