// Proves the block a host stores with its project: its exact bytes, that it
// restores parameters and preset name, how foreign or partial blocks are
// taken, and that unusable blocks change nothing and are never over-read.
#include "PresetTestSupport.h"
#include "ProjectState.h"

// Passes state blocks through TapeAudioProcessor and checks the parameters, the preset name and
// the next block it writes. Blocks come from getStateInformation or are built by stateBlock, which
// puts four magic bytes and a length before the XML text and a zero byte after it;
// setStateInformation takes them in. Lists of expected floats follow the table order saturation,
// lowPass, noise, wow, flutter, not the order of the XML. Where values must stay unchanged,
// setUnusualValues runs first, so that a silent reset to the defaults would show.
TEST (ProjectState, FreshInstanceWritesTheDocumentedBlock)
{
    TapeAudioProcessor processor;
    juce::MemoryBlock block;
    // Bytes already in the block must be replaced, not kept in front: if they survived, the size
    // check below would be off by five.
    block.append ("stale", 5);
    processor.getStateInformation (block);

    const std::string expectedText = xmlDeclaration
                                   + "<Tape Preset=\"Default\">"
                                     "<PARAM id=\"flutter\" value=\"2.0\"/>"
                                     "<PARAM id=\"lowPass\" value=\"18000.0\"/>"
                                     "<PARAM id=\"noise\" value=\"-20.0\"/>"
                                     "<PARAM id=\"saturation\" value=\"0.0\"/>"
                                     "<PARAM id=\"wow\" value=\"2.0\"/>"
                                     "</Tape>";
    // Nine bytes surround the text: four of magic, four of length and one closing zero. A wrong
    // size ends the test here, before the fixed offsets below are read.
    ASSERT_EQ (block.getSize(), expectedText.size() + 9);

    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    const juce::uint8 magic[] = { 0x56, 0x43, 0x32, 0x21 };
    EXPECT_EQ (std::memcmp (bytes, magic, 4), 0);
    // The length is stored lowest byte first and put together by hand, so the check does not lean
    // on the machine's byte order. A text of 300 bytes would be stored as 2c 01 00 00. The number
    // counts the text alone, without header or closing zero.
    const auto length = (juce::uint32) bytes[4] | (juce::uint32) bytes[5] << 8 | (juce::uint32) bytes[6] << 16 | (juce::uint32) bytes[7] << 24;
    EXPECT_EQ (length, block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);
    EXPECT_EQ (stateText (block), expectedText);
}

// The block is the only link between the two processors, so whatever the target holds beyond its
// defaults came through it.
TEST (ProjectState, WrittenBlockRestoresEveryValueAndThePresetName)
{
    TapeAudioProcessor source;
    setUnusualValues (source);
    source.setCurrentPreset ("usr_Tape Hiss");
    // Read back after snapping, since the parameters need not hold the exact literals they were
    // given.
    const auto written = parameterValues (source);
    juce::MemoryBlock block;
    source.getStateInformation (block);

    TapeAudioProcessor target;
    // Another name beforehand, so the name found at the end has to come from the block.
    target.setCurrentPreset ("LoFi");
    target.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (parameterValues (target), written);
    EXPECT_EQ (target.getCurrentPreset(), "usr_Tape Hiss");
}

// Quotes, ampersands and angle brackets have to be escaped inside the Preset attribute on writing
// and turned back on reading. A miss in either direction would give a broken or altered name.
TEST (ProjectState, PresetNamesWithMarkupCharactersSurviveARoundTrip)
{
    for (const auto* name : { "R&B \"warm\" <dark> 'x'", "Ünïcødé ☂ tape", "a=b; c>d" })
    {
        TapeAudioProcessor source;
        // The wrapper makes juce::String decode the literal as UTF-8; its plain const char*
        // constructor expects ASCII.
        source.setCurrentPreset (juce::CharPointer_UTF8 (name));
        juce::MemoryBlock block;
        source.getStateInformation (block);
        // The XML is written on a single line, so a writer that indents children or wraps long
        // attributes would be caught here.
        EXPECT_EQ (stateText (block).find ('\n'), std::string::npos) << name;

        TapeAudioProcessor target;
        target.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (target.getCurrentPreset(), juce::String (juce::CharPointer_UTF8 (name)));
    }
}

// The spelling of the root found in a block becomes that of the state tree: a project loaded with
// tApE is saved with tApE again.
TEST (ProjectState, RootNameIsMatchedWithoutLetterCaseAndKeptForLaterBlocks)
{
    for (const std::string root : { "tape", "TAPE", "tApE" })
    {
        TapeAudioProcessor processor;
        const auto block = stateBlock (xmlDeclaration + "<" + root + " Preset=\"LoFi\"><PARAM id=\"noise\" value=\"-42.0\"/></" + root + ">");
        processor.setStateInformation (block.getData(), (int) block.getSize());

        EXPECT_EQ (parameterValue (processor, "noise"), -42.0f) << root;
        EXPECT_EQ (processor.getCurrentPreset(), "LoFi");

        juce::MemoryBlock next;
        processor.getStateInformation (next);
        // Searching backwards from position 0 can match only at the start, which makes this a
        // starts-with test. The space after the root name keeps a longer name from matching.
        EXPECT_EQ (stateText (next).rfind (xmlDeclaration + "<" + root + " ", 0), 0u) << stateText (next);
    }
}

// Attribute names, unlike the root name, are matched with letter case. The lower-case attribute
// does not count, so the name becomes empty instead of "wrong case".
TEST (ProjectState, BlockWithoutPresetAttributeRestoresValuesAndEmptiesTheName)
{
    TapeAudioProcessor processor;
    const auto block = stateBlock (xmlDeclaration + "<Tape preset=\"wrong case\"><PARAM id=\"wow\" value=\"12.5\"/></Tape>");
    processor.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (parameterValue (processor, "wow"), 12.5f);
    EXPECT_EQ (processor.getCurrentPreset(), "");
}

// Values and name are decided separately: a root that is not Tape contributes no parameter, yet
// its Preset attribute, or the lack of one, still sets the current name. "Tapes" shows that
// starting with the right letters is not enough.
TEST (ProjectState, ForeignRootLeavesValuesButStillSetsTheName)
{
    struct Case
    {
        std::string text;
        juce::String expectedName;
    };
    const Case cases[] = {
        { "<Tapes Preset=\"HiFi\"><PARAM id=\"wow\" value=\"50.0\"/></Tapes>", "HiFi" },
        { "<Other><PARAM id=\"wow\" value=\"50.0\"/></Other>", "" },
    };

    for (const auto& c : cases)
    {
        TapeAudioProcessor processor;
        const auto unusualValues = setUnusualValues (processor);
        const auto block = stateBlock (xmlDeclaration + c.text);
        processor.setStateInformation (block.getData(), (int) block.getSize());

        EXPECT_EQ (parameterValues (processor), unusualValues) << c.text;
        EXPECT_EQ (processor.getCurrentPreset(), c.expectedName);
        // The foreign tree must not be swapped in: the next saved block would then carry its root
        // name, and its values would be ignored on loading.
        EXPECT_EQ (processor.parameters.state.getType().toString(), "Tape");
    }
}

// The first four bytes are written but do not decide anything on reading: with another number in
// them the block still restores value and name.
TEST (ProjectState, MagicNumberIsNotRequired)
{
    TapeAudioProcessor processor;
    const auto block = stateBlock (xmlDeclaration + "<Tape Preset=\"x\"><PARAM id=\"saturation\" value=\"3.5\"/></Tape>", 0xdeadbeef);
    processor.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (parameterValue (processor, "saturation"), 3.5f);
    EXPECT_EQ (processor.getCurrentPreset(), "x");
}

// The claimed length is cut down to the bytes that really follow the header, so a block that has
// lost its closing zero still restores.
TEST (ProjectState, LengthBeyondTheBlockIsLimitedToTheBlock)
{
    TapeAudioProcessor processor;
    auto block = stateBlock (xmlDeclaration + "<Tape Preset=\"x\"><PARAM id=\"saturation\" value=\"-3.5\"/></Tape>");
    block.removeSection (block.getSize() - 1, 1);   // no terminating zero either
    // The largest positive 32-bit length. Adding the eight header bytes to it in an int would
    // overflow, so the limit has to be found without that sum.
    const juce::uint32 hugeLength = 0x7fffffff;
    block.copyFrom (&hugeLength, 4, 4);

    // With the zero removed, the last byte of the text lies directly before the unreadable page,
    // so a reader that looks for a terminator crashes here.
    const GuardedBytes guarded (block);
    processor.setStateInformation (guarded.data(), guarded.getSize());

    EXPECT_EQ (parameterValue (processor, "saturation"), -3.5f);
}

// Restoring works parameter by parameter: a PARAM with a value sets it, one without a value sets
// the default, and a parameter the block does not name keeps what it held. Here saturation becomes
// 4.0, wow falls back to its default, and the other three keep their unusual values.
TEST (ProjectState, PartialTreeSetsNamedParametersAndKeepsEverythingElse)
{
    TapeAudioProcessor processor;
    const auto unusualValues = setUnusualValues (processor);
    const auto block = stateBlock (xmlDeclaration
                                   + "<Tape Colour=\"red\" Preset=\"Mine\">"
                                     "<PARAM id=\"saturation\" value=\"4.0\"/>"
                                     "<PARAM id=\"wow\"/>"
                                     "<Notes text=\"kept\"/>"
                                     "<PARAM id=\"unknown\" value=\"1.0\"/>"
                                     "</Tape>");
    processor.setStateInformation (block.getData(), (int) block.getSize());

    auto expected = unusualValues;
    expected[marrowtone::saturationIndex] = 4.0f;
    expected[marrowtone::wowIndex] = marrowtone::parameterTable[marrowtone::wowIndex].defaultValue;
    EXPECT_EQ (parameterValues (processor), expected);

    // Children the block did not name are appended after its own, in the
    // parameter-state object's order; foreign children and root attributes
    // are kept, the root attributes ahead of "Preset".
    juce::MemoryBlock next;
    processor.getStateInformation (next);
    const auto xml = juce::parseXML (juce::String (stateText (next)));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getAttributeName (0), "Colour");
    EXPECT_EQ (xml->getAttributeName (1), "Preset");
    EXPECT_EQ (xml->getStringAttribute ("Preset"), "Mine");

    juce::StringArray childOrder;
    // Notes has no id, so its text attribute stands in and gives "Notes:kept".
    for (auto* child : xml->getChildIterator())
        childOrder.add (child->getTagName() + ":" + child->getStringAttribute ("id", child->getStringAttribute ("text")));
    EXPECT_EQ (childOrder.joinIntoString (" "),
               "PARAM:saturation PARAM:wow Notes:kept PARAM:unknown PARAM:flutter PARAM:lowPass PARAM:noise");
}

// Each block has to be refused as a whole, even where a usable wow of 9.0 or a Preset name stands
// before the damage. Setting values while still reading would fail here.
TEST (ProjectState, UnusableBlocksChangeNothingAndAreNeverOverRead)
{
    const auto valid = stateBlock (xmlDeclaration + "<Tape Preset=\"x\"><PARAM id=\"wow\" value=\"9.0\"/></Tape>");
    // Overwrites the length field, bytes 4 to 7, and leaves the text intact, so the length alone
    // makes the block unusable.
    auto withLength = [&] (juce::int32 length)
    {
        auto block = valid;
        block.copyFrom (&length, 4, 4);
        return block;
    };
    // A hundred thousand elements are opened and none is closed. A reader that recurses once per
    // element without a limit could run out of stack before it finds the end missing.
    std::string deepNest = xmlDeclaration + "<Tape Preset=\"deep\">";
    for (int i = 0; i < 100000; ++i)
        deepNest += "<a>";

    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
    };
    // Some cases depend on exact byte counts. Seven bytes stop inside the eight-byte header. The
    // text with a zero byte needs its count of 25 (17 for the opening tag, the zero, 7 for the
    // closing tag), since a plain literal would end at the zero. The cut character is the header,
    // a bracket and 0xf0, which announces four bytes, so a decoder that believes it would read
    // three past the end. 0xc0 0xaf is a slash spread over two bytes, which UTF-8 forbids.
    const Case cases[] = {
        { "empty", {} },
        { "seven bytes", juce::MemoryBlock (valid.getData(), 7) },
        { "header only", juce::MemoryBlock (valid.getData(), 8) },
        { "negative length", withLength (-5) },
        { "lowest length", withLength (std::numeric_limits<juce::int32>::min()) },
        { "zero length", withLength (0) },
        { "text cut before the root", withLength ((juce::int32) xmlDeclaration.size()) },
        { "not XML", stateBlock ("Preset=\"x\" this is no markup") },
        { "unclosed root", stateBlock (xmlDeclaration + "<Tape Preset=\"x\"><PARAM id=\"wow\" value=\"9.0\"/>") },
        { "zero byte inside the text", stateBlock (xmlDeclaration + std::string ("<Tape Preset=\"x\">\0</Tape>", 25)) },
        { "cut multi-byte character", juce::MemoryBlock ("\x56\x43\x32\x21\x7f\x00\x00\x00<\xf0", 10) },
        { "malformed UTF-8", stateBlock (xmlDeclaration + "<Tape Preset=\"\xff\xfe\"><PARAM id=\"wow\" value=\"9.0\"/></Tape>") },
        { "elements nested beyond any tree", stateBlock (deepNest) },
        { "overlong UTF-8", stateBlock (xmlDeclaration + "<Tape Preset=\"\xc0\xaf\"><PARAM id=\"wow\" value=\"9.0\"/></Tape>") },
        { "instruction inside the root", stateBlock (xmlDeclaration + "<Tape Preset=\"x\"><?pi data?>text<PARAM id=\"wow\" value=\"9.0\"/></Tape>") },
        { "reference never closed, at the very end", stateBlock (xmlDeclaration + "<Tape Preset=\"x\"><PARAM id=\"wow\" value=\"9.0\"/>&#xa") },
        { "ampersand that starts no reference", stateBlock (xmlDeclaration + "<Tape Preset=\"a & b\"><PARAM id=\"wow\" value=\"9.0\"/></Tape>") },
        { "repeated attribute", stateBlock (xmlDeclaration + "<Tape Preset=\"x\"><PARAM id=\"wow\" value=\"9.0\" value=\"50.0\"/></Tape>") },
    };

    for (const auto& c : cases)
    {
        TapeAudioProcessor processor;
        const auto unusualValues = setUnusualValues (processor);
        processor.setCurrentPreset ("Before");

        const GuardedBytes guarded (c.block);
        // The reader is asked directly first, then the same bytes go through the processor: one
        // shows the refusal, the other that the processor leaves its state alone after it.
        EXPECT_FALSE (marrowtone::readProjectState (processor.parameters, guarded.data(), guarded.getSize()).has_value()) << c.what;
        processor.setStateInformation (guarded.data(), guarded.getSize());

        EXPECT_EQ (parameterValues (processor), unusualValues) << c.what;
        EXPECT_EQ (processor.getCurrentPreset(), "Before") << c.what;
        // One child per parameter: a half-read tree has neither replaced them nor added to them.
        EXPECT_EQ (processor.parameters.state.getNumChildren(), 5) << c.what;
    }
}

// A NaN slips through a range check made of comparisons, as it is neither below the lowest nor
// above the highest value, so it needs handling of its own. It does not spoil the rest of the
// block: the name is still taken.
TEST (ProjectState, ValueThatIsNotANumberSetsTheDefaultInsteadOfReachingTheAudio)
{
    TapeAudioProcessor processor;
    setUnusualValues (processor);

    const auto block = stateBlock (xmlDeclaration + "<Tape Preset=\"odd\"><PARAM id=\"noise\" value=\"nan\"/></Tape>");
    processor.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (parameterValue (processor, "noise"), marrowtone::parameterTable[marrowtone::noiseIndex].defaultValue);
    EXPECT_EQ (processor.getCurrentPreset(), "odd");
}

TEST (ProjectState, ExponentsTooLongForTheFrameworksParserAreReadAsInfinityOrZero)
{
    // The framework's parser adds exponent digits up in an int: ten or more
    // significant ones overflowed it. Leading zeros do not count.
    TapeAudioProcessor processor;
    const auto block = stateBlock (xmlDeclaration
                                   + "<Tape Preset=\"odd\">"
                                     "<PARAM id=\"saturation\" value=\"1e99999999999999999999\"/>"
                                     "<PARAM id=\"lowPass\" value=\"9.5E-1000000000000\"/>"
                                     "<PARAM id=\"noise\" value=\"-1e+9999999999\"/>"
                                     "<PARAM id=\"wow\" value=\"5e0000000000000000000001\"/>"
                                     "<PARAM id=\"flutter\" value=\"0.25e0002\"/>"
                                     "</Tape>");
    processor.setStateInformation (block.getData(), (int) block.getSize());

    // In table order: infinity is clamped to the top of saturation's range, 24; zero lies below
    // lowPass's range and becomes 8000; minus infinity becomes noise's lowest, -80. The long row
    // of zeros in wow leaves an exponent of 1, so 5 times 10 is 50, and flutter is 0.25 times 100,
    // so 25.
    const ParameterValues expected { 24.0f, 8000.0f, -80.0f, 50.0f, 25.0f };
    EXPECT_EQ (parameterValues (processor), expected);
}

TEST (ProjectState, RestoredValuesAreClampedAndSnappedAndTheNextBlockStoresWhatTheParametersHold)
{
    // Each restored value lands on what the parameter already holds once
    // clamped or snapped, after the parameter has been changed and saved
    // once: the case in which the old text used to stay behind.
    TapeAudioProcessor processor;
    // Different from the second set in all five places, so the next call is a real change for each
    // parameter.
    setParameterValues (processor, { 5.0f, 12000.0f, -30.0f, 50.0f, 50.0f });
    setParameterValues (processor, { 0.0f, 8000.0f, -20.0f, 100.0f, 2.0f });
    juce::MemoryBlock saved;
    // Needed for its place in the order, not for its bytes: the case to cover is a restore that
    // follows a save.
    processor.getStateInformation (saved);

    const auto block = stateBlock (xmlDeclaration
                                   + "<Tape Preset=\"odd\">"
                                     "<PARAM id=\"flutter\" value=\"2.004\"/>"
                                     "<PARAM id=\"lowPass\" value=\"7999.6\"/>"
                                     "<PARAM id=\"noise\" value=\"-20.0\"/>"
                                     "<PARAM id=\"saturation\" value=\"-31.5\"/>"
                                     "<PARAM id=\"wow\" value=\"250.0\"/>"
                                     "</Tape>");
    processor.setStateInformation (block.getData(), (int) block.getSize());

    // -31.5 lies below saturation's range and becomes -24, 7999.6 is just under lowPass's lowest
    // 8000, 250 is above wow's highest 100, and 2.004 falls between two steps of flutter and snaps
    // to 2. Only saturation moves, from 0 to -24; the other four already hold their result.
    const ParameterValues expected { -24.0f, 8000.0f, -20.0f, 100.0f, 2.0f };
    EXPECT_EQ (parameterValues (processor), expected);

    juce::MemoryBlock next;
    processor.getStateInformation (next);
    // Comparing the whole text shows that no given number such as 2.004 or 250.0 stays behind
    // where the parameter itself did not move.
    EXPECT_EQ (stateText (next), xmlDeclaration + "<Tape Preset=\"odd\">"
                                                  "<PARAM id=\"flutter\" value=\"2.0\"/>"
                                                  "<PARAM id=\"lowPass\" value=\"8000.0\"/>"
                                                  "<PARAM id=\"noise\" value=\"-20.0\"/>"
                                                  "<PARAM id=\"saturation\" value=\"-24.0\"/>"
                                                  "<PARAM id=\"wow\" value=\"100.0\"/>"
                                                  "</Tape>");
}
