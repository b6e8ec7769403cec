// Proves user preset files: where they live, that they equal the factory
// layout byte for byte and reload bit for bit, and that no name, damaged
// file or failed save can reach outside the folder or lose a preset.
#include "BinaryData.h"
#include "PresetTestSupport.h"
#include "ProjectState.h"

#include <csignal>

#ifndef _WIN32
#include <sys/resource.h>
#endif

// Saves, loads, lists and refuses preset files in a real folder, which the fixture empties before
// each test and removes afterwards. Tests go in by two ways: the marrowtone functions, whose
// result tells whether a load or save was taken, and the processor's own loadPreset, which is
// judged by the parameters it leaves. Expected bytes come from the factory resources in
// BinaryData, so the file format has one reference. Failure tests look beyond the result, at the
// files left in the folder or the parameters left in the processor.
class UserPresets : public PresetFolderTest
{
};

TEST_F (UserPresets, FolderIsBelowTheUserApplicationDataFolderAndCreatedWithItsParents)
{
    const auto base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    EXPECT_EQ (folder, base.getChildFile ("Application Support/Quillfen/Tape"));
#if JUCE_LINUX
    // Holds only when XDG_CONFIG_HOME is set for the run.
    EXPECT_EQ (base, juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {})));
#endif

    // Takes away the folder and its parents, including what SetUp has just made, so the whole path
    // has to be built again. Everything below Application Support goes, so base must be a scratch
    // location.
    base.getChildFile ("Application Support").deleteRecursively();
    TapeAudioProcessor processor;
    // An empty name is refused, yet the folder exists afterwards: creating it does not depend on a
    // successful load.
    EXPECT_FALSE (marrowtone::loadPreset (processor.parameters, ""));
    EXPECT_TRUE (folder.isDirectory());
}

// Loading a factory preset and saving it again must give the resource's own bytes. This checks
// both directions at once: a value rounded on the way or a child written in another place would
// change the file.
TEST_F (UserPresets, SavedPresetEqualsTheFactoryResourceWithTheSameValues)
{
    TapeAudioProcessor processor;
    for (const auto& preset : marrowtone::factoryPresets())
    {
        ASSERT_TRUE (marrowtone::loadPreset (processor.parameters, preset.name));
        // The name is the same in each round, so each save also has to replace the previous
        // preset's file completely.
        ASSERT_TRUE (marrowtone::saveUserPreset (processor.parameters, "usr_copy"));
        EXPECT_EQ (fileBytes (userFile ("usr_copy")), juce::MemoryBlock (preset.data, (size_t) preset.size)) << preset.name;
    }

    // A fresh instance holds the defaults, which are exactly "Default".
    TapeAudioProcessor fresh;
    ASSERT_TRUE (marrowtone::saveUserPreset (fresh.parameters, "usr_fresh"));
    EXPECT_EQ (fileBytes (userFile ("usr_fresh")), juce::MemoryBlock (BinaryData::default_mtpreset, (size_t) BinaryData::default_mtpresetSize));
}

TEST_F (UserPresets, SavedPresetReloadsBitForBitAndReplacesAnOlderFileOfThatName)
{
    TapeAudioProcessor processor;
    // This save, with the default values, makes the older file that the second one has to replace.
    ASSERT_TRUE (marrowtone::saveUserPreset (processor.parameters, "usr_Mine"));

    setUnusualValues (processor);
    const auto saved = parameterValues (processor);
    ASSERT_TRUE (marrowtone::saveUserPreset (processor.parameters, "usr_Mine"));
    // Numbers are stored in binary at a fixed width, so the size depends on the parameter names
    // and not on the values: 7.77 takes as much room as 0.
    EXPECT_EQ (userFile ("usr_Mine").getSize(), 205);

    // A factory preset in between moves the parameters away. Without it a reload that did nothing
    // would still pass the comparison.
    processor.loadPreset ("Warm Vibrato");
    processor.loadPreset ("usr_Mine");
    EXPECT_EQ (parameterValues (processor), saved);
    // One entry and no more: neither save may leave a temporary file behind.
    EXPECT_EQ (folderEntries(), juce::StringArray ("usr_Mine.mtpreset"));
}

// A project block carries its values as XML text, a preset file as binary doubles. Saving after a
// restore must still write doubles, or the file would differ from the LoFi resource although the
// values are equal.
TEST_F (UserPresets, PresetSavedAfterRestoringAProjectKeepsTheFactoryLayout)
{
    TapeAudioProcessor source;
    source.loadPreset ("LoFi");
    juce::MemoryBlock block;
    source.getStateInformation (block);

    TapeAudioProcessor restored;
    restored.setStateInformation (block.getData(), (int) block.getSize());
    ASSERT_TRUE (marrowtone::saveUserPreset (restored.parameters, "usr_restored"));
    EXPECT_EQ (fileBytes (userFile ("usr_restored")), juce::MemoryBlock (BinaryData::lofi_mtpreset, (size_t) BinaryData::lofi_mtpresetSize));
}

TEST_F (UserPresets, CopiedResourceIsListedAndLoadsWhateverTheChildOrder)
{
    userFile ("usr_Copied").replaceWithData (BinaryData::hifi_mtpreset, (size_t) BinaryData::hifi_mtpresetSize);

    auto reversed = juce::ValueTree::readFromData (BinaryData::elq_mtpreset, (size_t) BinaryData::elq_mtpresetSize);
    // Each round takes the last child and puts it at position i: a b c becomes c a b, then c b a,
    // and the last round moves nothing.
    for (int i = 0; i < reversed.getNumChildren(); ++i)
        reversed.moveChild (reversed.getNumChildren() - 1, i, nullptr);
    juce::FileOutputStream reversedFile (userFile (".usr_Reversed"));
    reversed.writeToStream (reversedFile);
    // The stream is still open when the file is listed and loaded below, so its buffered bytes
    // have to reach the disk first.
    reversedFile.flush();

    // Two entries that must not be listed: a file with another ending, and a directory with the
    // right one.
    folder.getChildFile ("notes.txt").replaceWithText ("not a preset");
    folder.getChildFile ("usr_folder.mtpreset").createDirectory();

    juce::StringArray listed;
    for (const auto& file : marrowtone::listUserPresetFiles())
        listed.add (file.getFileNameWithoutExtension());
    // Sorted because the check is about which files are found, not in what order. The name with a
    // leading dot counts as a preset too.
    listed.sort (false);
    EXPECT_EQ (listed, juce::StringArray (".usr_Reversed", "usr_Copied"));

    TapeAudioProcessor processor;
    processor.loadPreset ("usr_Copied");
    EXPECT_EQ (parameterValue (processor, "lowPass"), 22000.0f);
    processor.loadPreset (".usr_Reversed");
    // Values reach their parameters by id, so the reversed children make no difference.
    // 4.400000095367432 is 4.4 as a float holds it, written out.
    EXPECT_EQ (parameterValues (processor), (ParameterValues { -4.0f, 18055.0f, 0.0f, 4.400000095367432f, 0.0f }));
}

TEST_F (UserPresets, NamesThatCouldLeaveTheFolderAreRefusedByLoadAndSave)
{
    // A preset lying where an escaping name would lead.
    const auto outside = folder.getParentDirectory();
    TapeAudioProcessor writer;
    // Values unlike the defaults, so a load that got through would show in the second processor
    // below.
    setUnusualValues (writer);
    ASSERT_TRUE (marrowtone::saveUserPreset (writer.parameters, "usr_bait"));
    // The copies are complete presets that would load: "../evil" with the extension added names
    // the first one, so a missing name check would not be hidden by a missing file.
    for (const auto* target : { "evil.mtpreset", "x.mtpreset" })
        userFile ("usr_bait").copyFileTo (outside.getChildFile (target));
    // Counted recursively, with the preset folder included, so a file added at any depth is
    // noticed.
    const auto outsideBefore = outside.findChildFiles (juce::File::findFilesAndDirectories, true).size();

    // Besides steps to the parent, the list has absolute paths, since JUCE's getChildFile takes
    // such a path as it stands and not below the folder. The last name leads back into the folder
    // and is refused all the same: the form of the name decides, not where it ends up.
    const juce::String unsafeNames[] = {
        "../evil", "..", ".", "a/b", "/tmp/x", "a\\b", "c:x", "~root", "~", "",
        "tab\tname", "line\nbreak", juce::String::charToString (0x7f), juce::String::charToString (1),
        "../Tape/x"
    };

    TapeAudioProcessor processor;
    const auto defaults = parameterValues (processor);

    for (const auto& name : unsafeNames)
    {
        EXPECT_FALSE (marrowtone::isSafePresetName (name)) << name;
        EXPECT_FALSE (marrowtone::loadPreset (processor.parameters, name)) << name;
        EXPECT_EQ (parameterValues (processor), defaults) << name;
        EXPECT_FALSE (marrowtone::saveUserPreset (processor.parameters, name)) << name;
    }

    EXPECT_EQ (outside.findChildFiles (juce::File::findFilesAndDirectories, true).size(), outsideBefore);
    EXPECT_EQ (folderEntries(), juce::StringArray ("usr_bait.mtpreset"));

    // Two dots within a name, dots at its end and a leading dot are accepted; only names made of
    // dots alone are not. This check is wider than presetNameProblem, which also turns down quotes
    // and a bare "usr_" in the test of typed names below.
    for (const auto* safe : { "usr_", "usr_a.b", "usr_R&B \"x\" <y>", ".hidden", "usr_Ünï ☂", "x..y", "Take 2..." })
        EXPECT_TRUE (marrowtone::isSafePresetName (juce::CharPointer_UTF8 (safe))) << safe;
}

TEST_F (UserPresets, FilesWithoutACompleteTapeTreeChangeNothing)
{
    const juce::MemoryBlock valid (BinaryData::bass_movement_mtpreset, (size_t) BinaryData::bass_movement_mtpresetSize);
    // Overwrites bytes at a fixed offset, so the cases depend on the layout of this resource: the
    // child count at 6, the first child's first property name at 16, its string value at 22, the
    // length of its number at 36 and the number itself at 39. If the layout changes, the damage
    // lands elsewhere and the offsets have to follow.
    auto withBytes = [&] (size_t offset, std::initializer_list<juce::uint8> bytes)
    {
        auto block = valid;
        block.copyFrom (bytes.begin(), (int) offset, bytes.size());
        return block;
    };
    auto otherType = juce::ValueTree::readFromData (valid.getData(), valid.getSize()).createCopy();
    // The same children and values under another root name, so the type is the one thing wrong.
    juce::ValueTree renamed ("Other");
    renamed.copyPropertiesAndChildrenFrom (otherType, nullptr);
    juce::MemoryOutputStream renamedStream;
    renamed.writeToStream (renamedStream);

    juce::MemoryBlock deepNest;
    // Each step of eight bytes is a tree named Tape with no properties and one child, which is the
    // next step. The last child is missing, and a reader that recurses without a limit risks the
    // stack before it gets there.
    for (int i = 0; i < 20000; ++i)
        deepNest.append ("Tape\0\0\x01\x01", 8);

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
    };
    // A count is stored as one byte that tells how many bytes follow, its top bit being the sign,
    // and then the number, lowest byte first. So 04 ff ff ff 7f is 2147483647, 81 05 is minus
    // five, 05 05 claims five bytes where an int has four, and 02 ff 7f is a length of 32767. A
    // NaN makes the whole file unusable here, whereas a project block only has it replaced by the
    // default.
    const Case cases[] = {
        { "empty file", {} },
        { "cut in the middle", juce::MemoryBlock (valid.getData(), 100) },
        { "cut before the last byte", juce::MemoryBlock (valid.getData(), valid.getSize() - 1) },
        { "another tree type", renamedStream.getMemoryBlock() },
        { "empty type name", juce::MemoryBlock ("\0\0\0", 3) },
        { "child count of two billion", withBytes (6, { 0x04, 0xff, 0xff, 0xff, 0x7f }) },
        { "negative child count", withBytes (6, { 0x81, 0x05 }) },
        { "oversized count header", withBytes (6, { 0x05, 0x05 }) },
        { "value length beyond the file", withBytes (36, { 0x02, 0xff, 0x7f }) },
        { "double with a short length", withBytes (36, { 0x01, 0x05 }) },
        { "malformed UTF-8 in a property name", withBytes (16, { 0xc3 }) },
        { "malformed UTF-8 in a string value", withBytes (22, { 0xff }) },
        { "trees nested thousands deep", deepNest },
        { "value that is not a number", withBytes (39, { 0, 0, 0, 0, 0, 0, 0xf8, 0x7f }) },
        { "property name that is no XML name", withBytes (16, { '1' }) },
    };

    for (const auto& c : cases)
    {
        userFile ("usr_damaged").replaceWithData (c.bytes.getData(), c.bytes.getSize());
        TapeAudioProcessor processor;
        const auto unusualValues = setUnusualValues (processor);

        // The file has to be read and checked in full before a parameter is touched; otherwise
        // children ahead of the damage would already be set.
        EXPECT_FALSE (marrowtone::loadPreset (processor.parameters, "usr_damaged")) << c.what;
        EXPECT_EQ (parameterValues (processor), unusualValues) << c.what;
        EXPECT_EQ (processor.parameters.state.getType().toString(), "Tape") << c.what;
        EXPECT_EQ (processor.parameters.state.getNumChildren(), 5) << c.what;
    }

    // A directory and a missing file are no presets either.
    userFile ("usr_folder").createDirectory();
    TapeAudioProcessor processor;
    EXPECT_FALSE (marrowtone::loadPreset (processor.parameters, "usr_folder"));
    EXPECT_FALSE (marrowtone::loadPreset (processor.parameters, "usr_missing"));
}

TEST_F (UserPresets, SaveThatCannotWriteKeepsTheOldPresetAndLeavesNoStrayFiles)
{
    TapeAudioProcessor processor;
    processor.loadPreset ("LoFi");
    ASSERT_TRUE (marrowtone::saveUserPreset (processor.parameters, "usr_Keep"));
    const auto before = fileBytes (userFile ("usr_Keep"));

    // Files larger than 100 bytes cannot be written: the new preset's file
    // ends up short, which the stream itself does not report. Windows has no
    // such limit for a process to set on itself.
    setUnusualValues (processor);
#ifndef _WIN32
    {
        rlimit original {};
        getrlimit (RLIMIT_FSIZE, &original);
        // Going over the file-size limit raises SIGXFSZ, which ends the process by default. With
        // the signal ignored, the write fails with an error instead.
        const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. The hard limit stays, so the process can raise the soft
        // one again without special rights.
        rlimit limited = original;
        // A complete preset is 205 bytes, so the limit cuts it in the middle.
        limited.rlim_cur = 100;
        ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limited), 0);

        const auto saved = marrowtone::saveUserPreset (processor.parameters, "usr_Keep");

        // Undone before the result is checked, so the limit cannot cut off a failure report that
        // goes to a file.
        setrlimit (RLIMIT_FSIZE, &original);
        std::signal (SIGXFSZ, previousHandler);
        EXPECT_FALSE (saved);
    }
#endif

    // Holds only if the new preset is written apart from the old file, and what was written of it
    // is removed on failure.
    EXPECT_EQ (fileBytes (userFile ("usr_Keep")), before);
    EXPECT_EQ (folderEntries(), juce::StringArray ("usr_Keep.mtpreset"));

    // A name the file system refuses, and a directory in the file's place.
    EXPECT_FALSE (marrowtone::saveUserPreset (processor.parameters, "usr_" + juce::String::repeatedString ("n", 300)));
    userFile ("usr_dir").createDirectory();
    EXPECT_FALSE (marrowtone::saveUserPreset (processor.parameters, "usr_dir"));
    EXPECT_TRUE (userFile ("usr_dir").isDirectory());
    // Sorted with letter case, so K comes before d. The name with 300 letters, 313 bytes with
    // prefix and extension, has left nothing behind either.
    EXPECT_EQ (folderEntries(), juce::StringArray ("usr_Keep.mtpreset", "usr_dir.mtpreset"));
}

// A save that opened the existing file and wrote into it would follow the link and overwrite a
// file outside the folder. The processor holds the defaults, which differ from HiFi, so such a
// write would show in the target's bytes.
TEST_F (UserPresets, SavingOverASymbolicLinkReplacesTheLinkNotItsTarget)
{
    const auto target = folder.getParentDirectory().getChildFile ("linked-target.mtpreset");
    target.replaceWithData (BinaryData::hifi_mtpreset, (size_t) BinaryData::hifi_mtpresetSize);
    // Called on the target, with the place of the link as argument: usr_Link.mtpreset points to
    // the file one level above the folder.
    if (! target.createSymbolicLink (userFile ("usr_Link"), true))
    {
#ifdef _WIN32
        GTEST_SKIP() << "this Windows account may not create symbolic links (developer mode or an administrator's right)";
#else
        FAIL() << "could not create a symbolic link";
#endif
    }

    TapeAudioProcessor processor;
    ASSERT_TRUE (marrowtone::saveUserPreset (processor.parameters, "usr_Link"));

    EXPECT_FALSE (userFile ("usr_Link").isSymbolicLink());
    EXPECT_EQ (fileBytes (target), juce::MemoryBlock (BinaryData::hifi_mtpreset, (size_t) BinaryData::hifi_mtpresetSize));
    target.deleteFile();
}

// Follows the way of a typed name: userPresetNameFor trims it and puts "usr_" in front unless it
// is there already, then presetNameProblem judges the result. The first step refuses nothing, so
// even "a/b" comes back prefixed. The prefix is matched with letter case, hence "usr_USR_x".
TEST_F (UserPresets, TypedNamesAreTrimmedPrefixedAndRefusedOnlyWhenNotPortable)
{
    struct Case
    {
        juce::String typed;
        juce::String saved;  // the name it is saved under
        const char* refusal; // a word of the reason, or nullptr when saved
    };

    // Repeats letters, not bytes: é takes two bytes in UTF-8. So 242 n and 121 é both fill 242
    // bytes and reach 255 with the 13 added, while 243 n give 256 and 122 é give 257, both too
    // long.
    const auto letters = [] (int count, const char* letter)
    { return juce::String::repeatedString (juce::CharPointer_UTF8 (letter), count); };

    // "usr_" and ".mtpreset" take 13 of a file name's 255 bytes.
    const Case cases[] = {
        { "Mine", "usr_Mine", nullptr },
        { "  Mine \t ", "usr_Mine", nullptr },
        { "Take 2...", "usr_Take 2...", nullptr },
        { "x..y", "usr_x..y", nullptr },
        { "Grandma's, Piano", "usr_Grandma's, Piano", nullptr },
        { juce::CharPointer_UTF8 ("Ünï ☂"), juce::CharPointer_UTF8 ("usr_Ünï ☂"), nullptr },
        { "usr_kept", "usr_kept", nullptr },
        { "USR_x", "usr_USR_x", nullptr },
        { "~home", "usr_~home", nullptr },
        { letters (242, "n"), "usr_" + letters (242, "n"), nullptr },
        { letters (121, "é"), "usr_" + letters (121, "é"), nullptr },
        { "", "usr_", "name" },
        { "   ", "usr_", "name" },
        { "usr_", "usr_", "name" },
        { "usr_  ", "usr_", "name" },
        { ".", "usr_.", "dot" },
        { "..", "usr_..", "dot" },
        { ".hidden", "usr_.hidden", "dot" },
        { "a/b", "usr_a/b", "contain" },
        { "a\\b", "usr_a\\b", "contain" },
        { "c:d", "usr_c:d", "contain" },
        { "x*y", "usr_x*y", "contain" },
        { "why?", "usr_why?", "contain" },
        { "say \"hi\"", "usr_say \"hi\"", "contain" },
        { "<x>", "usr_<x>", "contain" },
        { "a|b", "usr_a|b", "contain" },
        { "tab\tname", "usr_tab\tname", "control" },
        { "bell\x07", "usr_bell\x07", "control" },
        { juce::String::charToString (0x7f), "usr_" + juce::String::charToString (0x7f), "control" },
        { juce::String::charToString (0x90), "usr_" + juce::String::charToString (0x90), "control" },
        { letters (243, "n"), "usr_" + letters (243, "n"), "long" },
        { letters (122, "é"), "usr_" + letters (122, "é"), "long" },
    };

    TapeAudioProcessor processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed.quoted());
        const auto name = marrowtone::userPresetNameFor (c.typed);
        EXPECT_EQ (name, c.saved);

        // An empty answer means that the name can be used. Otherwise it holds the reason, of which
        // one word is checked, so the wording around it may change.
        const auto problem = marrowtone::presetNameProblem (name);
        if (c.refusal == nullptr)
        {
            EXPECT_EQ (problem, "");
            // Accepted names are saved for real, including the two that fill all 255 bytes.
            EXPECT_TRUE (marrowtone::saveUserPreset (processor.parameters, name));
            EXPECT_TRUE (userFile (name).existsAsFile());
        }
        else
        {
            EXPECT_TRUE (problem.contains (c.refusal)) << problem;
        }
    }
}

TEST_F (UserPresets, PreparingTheFolderRemovesOnlyTheSavesOwnAbandonedTemporaryFiles)
{
    // Thirty-two hex digits, which the cleanup expects after ".saving-".
    const auto hexName = juce::String::repeatedString ("0123456789abcdef", 2);
    const auto longAgo = juce::Time::getCurrentTime() - juce::RelativeTime::hours (2);

    // The files to be kept are backdated too, so it is their name or place that saves them and not
    // their age.
    const auto place = [this, longAgo] (const juce::String& name)
    {
        auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.getParentDirectory().createDirectory());
        EXPECT_TRUE (file.replaceWithText ("x"));
        EXPECT_TRUE (file.setLastModificationTime (longAgo));
        return file;
    };

    const auto abandoned = place (".saving-" + hexName);
    // Most of these are one step away from the real pattern: an extension added, 31 digits instead
    // of 32, no leading dot, no digits, or one character too many.
    juce::StringArray kept { ".saving-" + hexName + ".mtpreset", ".saving-" + hexName.dropLastCharacters (1),
                             "saving-" + hexName, ".saving-", ".saving-" + hexName + "x", "usr_Mine.mtpreset",
                             "notes.txt" };
    // Where the file system ignores case (Windows, macOS), the upper-case
    // spelling is the abandoned file itself.
    if (! folder.getChildFile (abandoned.getFileName().toUpperCase()).exists())
        kept.add (".saving-" + hexName.toUpperCase());
    for (const auto& name : kept)
        place (name);
    // Same name and same age, but one level down: the cleanup does not go into subfolders.
    place ("sub/.saving-" + hexName);
    folder.getChildFile (".saving-" + juce::String::repeatedString ("fedcba9876543210", 2)).createDirectory();

    // A save of another instance, still in progress, is left to finish.
    const auto inProgress = folder.getChildFile (".saving-" + juce::String::repeatedString ("abcdef0123456789", 2));
    // The name fits the pattern; only the fresh modification time, which is left as it is, tells
    // this file from the abandoned one.
    ASSERT_TRUE (inProgress.replaceWithText ("x"));

    const auto before = folderEntries();
    marrowtone::preparePresetFolder();

    auto expected = before;
    // Taking one name out of the earlier list makes the check exact both ways: nothing else may
    // vanish and nothing may appear.
    expected.removeString (abandoned.getFileName());
    EXPECT_EQ (folderEntries(), expected);
    EXPECT_FALSE (abandoned.exists());
    // folderEntries does not look into subfolders, so this file needs a check of its own.
    EXPECT_TRUE (folder.getChildFile ("sub/.saving-" + hexName).existsAsFile());
}

// Without write permission on the folder no entry can be added, replaced or removed, while an
// owner could still write into an existing file. The test therefore also shows that the save does
// not fall back to overwriting usr_Keep in place.
TEST_F (UserPresets, SaveIntoAReadOnlyFolderFailsAndKeepsTheOlderPreset)
{
    if (! ReadOnlyFolder::possible)
        GTEST_SKIP() << "no folder can be made unwritable on this platform";

    TapeAudioProcessor processor;
    processor.loadPreset ("LoFi");
    ASSERT_TRUE (marrowtone::saveUserPreset (processor.parameters, "usr_Keep"));
    const auto older = fileBytes (userFile ("usr_Keep"));
    const auto settings = setUnusualValues (processor);

    // Starts as true, so the expectation below can pass only through the result of the save.
    bool saved = true;
    {
        // Lives for the save alone. The folder's permissions, and root's identity where it was
        // given up, are back before the files are read and TearDown deletes them.
        const ReadOnlyFolder readOnly (folder);
        saved = marrowtone::saveUserPreset (processor.parameters, "usr_Keep");
    }

    EXPECT_FALSE (saved);
    EXPECT_EQ (fileBytes (userFile ("usr_Keep")), older);
    EXPECT_EQ (folderEntries(), juce::StringArray ("usr_Keep.mtpreset"));
    EXPECT_EQ (parameterValues (processor), settings);
}
