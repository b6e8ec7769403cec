// Proves that the editor works without a mouse and without sight: Tab walks
// the controls in reading order and the focus is drawn only then, the knobs
// follow the common slider keys in musical steps with one host gesture per
// change, and JUCE's accessibility tree (what the Windows and macOS bridges
// hand to screen readers) names every control, reads the knobs in their
// units and leaves the painted face out.
#include "OnScreenEditor.h"
#include "PersonInput.h"
#include "ProcessorHarness.h"

#include <map>

namespace
{
// What a host sees of the parameters: gestures and changes, per index.
struct HostListener : juce::AudioProcessorListener
{
    // The three tallies for one parameter. They start at zero because the map below creates an
    // entry on first use, so a parameter the host never heard about compares equal to `nothing`.
    struct Counts
    {
        int begins = 0, changes = 0, ends = 0;
        bool operator== (const Counts& o) const { return begins == o.begins && changes == o.changes && ends == o.ends; }
    };

    // Registers on construction and deregisters on destruction, so the processor must outlive the
    // listener. The tests declare it after the OnScreenEditor, which makes it go first when the
    // test ends.
    explicit HostListener (juce::AudioProcessor& p) :
        processor (p)
    {
        processor.addListener (this);
    }
    ~HostListener() override { processor.removeListener (this); }

    // The index is the parameter's position in the processor and the key into the map. The new
    // value is ignored here: the tests read values from the processor itself and use the listener
    // for how often and in what bracket they changed.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++counts[index].changes; }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++counts[index].begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++counts[index].ends; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { }

    juce::AudioProcessor& processor;
    std::map<int, Counts> counts;
};

// GoogleTest finds this through argument-dependent lookup, so a failed comparison of counts reads
// as "1 begin, 3 set, 1 end" instead of raw bytes.
void PrintTo (const HostListener::Counts& c, std::ostream* os)
{
    *os << c.begins << " begin, " << c.changes << " set, " << c.ends << " end";
}

// `oneGesture` is strict about the number of changes as well: a gesture that sets the value twice
// on its way to the target does not match.
const HostListener::Counts oneGesture { 1, 1, 1 }, nothing { 0, 0, 0 };

juce::KeyPress keyPress (int code, int modifiers = 0) { return juce::KeyPress (code, juce::ModifierKeys (modifiers), 0); }

// Sends the key to the editor instead of a particular control, so a caller need not know where the
// focus is at that moment.
void tab (OnScreenEditor& screen, bool backwards = false)
{
    person::key (*screen.editor, keyPress (juce::KeyPress::tabKey, backwards ? juce::ModifierKeys::shiftModifier : 0));
}

// As when the user switches to the window: the window system gives it the
// keyboard, and JUCE hands that to the first control.
void activateWindow (OnScreenEditor& screen)
{
    screen.window.peer().handleFocusGain();
    pumpMessages (20);
}

// A slider's value box is a child Label. With no such child, `at` throws and the test fails there
// instead of reading past an empty vector.
juce::Label& knobsValueBox (juce::Slider& knob) { return *childrenOfType<juce::Label> (knob).at (0); }

// The ring's left edge, two pixels inside each control, in editor pixels.
struct RingSpot
{
    const char* control;
    int x, y;
    // The pixel's colour with the ring drawn and with it absent. Both are needed, since the
    // background differs: the ring is dark on the light strip but orange on the dark area around
    // the knobs.
    juce::uint32 ring, without;
};
const RingSpot presetBoxRing { "preset box", 92, 15, seen::nearBlack, seen::lightGrey };
const RingSpot saveRing { "Save", 303, 15, seen::nearBlack, seen::lightGrey };
// Knobs stand side by side in columns 88 pixels wide, so knob 4 starts at x 352 and its ring is
// read at x 354.
RingSpot knobRing (int knob) { return { "knob", 88 * knob + 2, 395, seen::orange, seen::nearBlack }; }
} // namespace

TEST (KeyboardAndScreenReader, TabWalksPresetBoxSaveAndTheKnobsLeftToRightAndDrawsTheFocusOnlyThen)
{
    OnScreenEditor screen;
    activateWindow (screen);
    // `true` also accepts focus in a child, as the box's name field may hold it. The walk below
    // counts its stops from here, so a wrong start ends the test.
    ASSERT_TRUE (screen.presetBox().hasKeyboardFocus (true)) << "the window's keyboard did not go to the preset box";
    EXPECT_TRUE (pixelIs (screen.paintOnce(), presetBoxRing.x, presetBoxRing.y, presetBoxRing.without))
        << "focus drawn without a key pressed";

    struct Stop
    {
        juce::Component* control;
        RingSpot ring;
    };
    // The preset box is the start and therefore comes last: the seventh Tab has to wrap round from
    // the last knob to the first control.
    const Stop forwards[] = { { &screen.saveButton(), saveRing },
                              { &screen.knob (0), knobRing (0) },
                              { &screen.knob (1), knobRing (1) },
                              { &screen.knob (2), knobRing (2) },
                              { &screen.knob (3), knobRing (3) },
                              { &screen.knob (4), knobRing (4) },
                              { &screen.presetBox(), presetBoxRing } };

    for (const auto& stop : forwards)
    {
        tab (screen);
        // Fatal, because after one missed stop each later Tab would be compared with the wrong
        // control.
        ASSERT_TRUE (stop.control->hasKeyboardFocus (true)) << "Tab did not reach the " << stop.ring.control << " at x " << stop.ring.x;
        const auto frame = screen.paintOnce();
        EXPECT_TRUE (pixelIs (frame, stop.ring.x, stop.ring.y, stop.ring.ring)) << stop.ring.control;

        // The other six spots must show their plain background in the same frame, so a ring left
        // behind on the previous control fails as surely as a missing one.
        for (const auto& other : forwards)
        {
            if (other.control == stop.control)
                continue;
            EXPECT_TRUE (pixelIs (frame, other.ring.x, other.ring.y, other.ring.without)) << other.ring.control;
        }
    }

    // Tab opened the name for typing, which shows the focus itself; after
    // Return the ring is back round the box.
    person::pressReturn (*screen.editor);
    ASSERT_FALSE (childrenOfType<juce::Label> (screen.presetBox()).at (0)->isBeingEdited());
    EXPECT_TRUE (pixelIs (screen.paintOnce(), presetBoxRing.x, presetBoxRing.y, presetBoxRing.ring));

    // The value boxes are no stops: Shift+Tab from the preset box goes
    // straight back through the knobs.
    tab (screen, true);
    // `false` asks for the knob itself. With `true`, focus in the knob's value box would pass too,
    // and that is the very stop this step rules out.
    EXPECT_TRUE (screen.knob (4).hasKeyboardFocus (false));
    tab (screen, true);
    EXPECT_TRUE (screen.knob (3).hasKeyboardFocus (false));

    // A click gives a knob the focus, moves nothing and hides the ring.
    auto& knob = screen.knob (1);
    person::press (knob, 120);
    EXPECT_TRUE (knob.hasKeyboardFocus (false));
    // 18000 is the value this knob starts with, so an unchanged reading means the press alone did
    // not drag it.
    EXPECT_EQ (knob.getValue(), 18000.0);
    const auto frame = screen.paintOnce();
    // The clicked knob is in this list too: it has the focus, yet its spot must show the plain
    // background.
    for (const auto& stop : forwards)
        EXPECT_TRUE (pixelIs (frame, stop.ring.x, stop.ring.y, stop.ring.without)) << "focus drawn after a click on the " << stop.ring.control;
}

// Each row runs on the same editor: set the start value, focus the knob, forget what the host has
// heard so far, press one key, then compare the value and the host's counts. Rows do not depend on
// each other because each sets its own start value.
TEST (KeyboardAndScreenReader, KnobKeysMoveInMusicalStepsAndReachTheHostAsOneGestureEach)
{
    OnScreenEditor screen;
    HostListener host (screen.processor);

    using juce::KeyPress;
    constexpr int shift = juce::ModifierKeys::shiftModifier;

    struct Case
    {
        const char* id;
        // Used both as the knob's place from left to right and as the host's parameter index, so
        // it has to agree with `id` on both counts.
        int index;
        float from;
        juce::KeyPress key;
        float to;
    };

    // Plain steps land on multiples of the step instead of adding it: saturation goes from 3.37 up
    // to 3.5, not 3.87, and down to 3.0, while 3.5, already on a multiple, goes a full step to
    // 4.0. Page Down on the low pass likewise takes 18050 to 18000. Shift makes the step finer,
    // 0.1 instead of 0.5 or 10 Hz instead of 100. Ends of the range hold, Delete and Backspace
    // restore the default, and arrows with Ctrl or Alt do nothing.
    const Case cases[] = {
        { "saturation", 0, 0.0f, keyPress (KeyPress::upKey), 0.5f },
        { "saturation", 0, 0.0f, keyPress (KeyPress::rightKey), 0.5f },
        { "saturation", 0, 0.0f, keyPress (KeyPress::downKey), -0.5f },
        { "saturation", 0, 0.0f, keyPress (KeyPress::leftKey), -0.5f },
        { "saturation", 0, 0.0f, keyPress (KeyPress::upKey, shift), 0.1f },
        { "saturation", 0, 3.37f, keyPress (KeyPress::upKey), 3.5f },
        { "saturation", 0, 3.37f, keyPress (KeyPress::downKey), 3.0f },
        { "saturation", 0, 3.5f, keyPress (KeyPress::upKey), 4.0f },
        { "saturation", 0, 0.0f, keyPress (KeyPress::pageUpKey), 3.0f },
        { "saturation", 0, 0.0f, keyPress (KeyPress::pageDownKey), -3.0f },
        { "saturation", 0, 0.0f, keyPress (KeyPress::homeKey), -24.0f },
        { "saturation", 0, 0.0f, keyPress (KeyPress::endKey), 24.0f },
        { "saturation", 0, 7.77f, keyPress (KeyPress::deleteKey), 0.0f },
        { "saturation", 0, 7.77f, keyPress (KeyPress::backspaceKey), 0.0f },
        { "saturation", 0, 24.0f, keyPress (KeyPress::upKey), 24.0f },
        { "saturation", 0, 0.0f, keyPress (KeyPress::deleteKey), 0.0f },
        { "saturation", 0, 0.0f, keyPress (KeyPress::upKey, juce::ModifierKeys::ctrlModifier), 0.0f },
        { "saturation", 0, 0.0f, keyPress (KeyPress::upKey, juce::ModifierKeys::altModifier), 0.0f },
        { "lowPass", 1, 18000.0f, keyPress (KeyPress::upKey), 18100.0f },
        { "lowPass", 1, 18000.0f, keyPress (KeyPress::downKey, shift), 17990.0f },
        { "lowPass", 1, 18000.0f, keyPress (KeyPress::pageUpKey), 19000.0f },
        { "lowPass", 1, 18050.0f, keyPress (KeyPress::pageDownKey), 18000.0f },
        { "lowPass", 1, 18000.0f, keyPress (KeyPress::homeKey), 8000.0f },
        { "lowPass", 1, 18000.0f, keyPress (KeyPress::endKey), 22000.0f },
        { "lowPass", 1, 9000.0f, keyPress (KeyPress::backspaceKey), 18000.0f },
        { "noise", 2, -20.0f, keyPress (KeyPress::upKey), -19.0f },
        { "noise", 2, -20.0f, keyPress (KeyPress::upKey, shift), -19.9f },
        { "noise", 2, -20.0f, keyPress (KeyPress::pageDownKey), -24.0f },
        { "noise", 2, -80.0f, keyPress (KeyPress::downKey), -80.0f },
        { "noise", 2, -20.0f, keyPress (KeyPress::endKey), 0.0f },
        { "wow", 3, 2.0f, keyPress (KeyPress::upKey), 3.0f },
        { "wow", 3, 2.0f, keyPress (KeyPress::pageUpKey), 10.0f },
        { "wow", 3, 2.0f, keyPress (KeyPress::downKey, shift), 1.9f },
        { "wow", 3, 99.5f, keyPress (KeyPress::upKey), 100.0f },
        { "flutter", 4, 2.0f, keyPress (KeyPress::downKey), 1.0f },
        { "flutter", 4, 2.0f, keyPress (KeyPress::homeKey), 0.0f },
        { "flutter", 4, 0.0f, keyPress (KeyPress::leftKey), 0.0f },
        { "flutter", 4, 55.0f, keyPress (KeyPress::deleteKey), 2.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " from " + juce::String (c.from) + ", " + c.key.getTextDescription());
        setParameter (screen.processor, c.id, c.from);
        auto& knob = screen.knob ((size_t) c.index);
        knob.grabKeyboardFocus();
        pumpMessages (20);
        // Must come after the value is set and the messages are pumped: the host hears of that
        // change too, and it would be added to the key's own.
        host.counts.clear();

        person::key (knob, c.key);

        EXPECT_NEAR (parameterValue (screen.processor, c.id), c.to, 1.0e-4);
        // The exact comparison of floats is sound because both come straight from the table. When
        // the key cannot move the value, as with Up at 24, the host must hear nothing at all, not
        // even an empty begin and end.
        EXPECT_EQ (host.counts[c.index], c.to == c.from ? nothing : oneGesture);
    }
}

// A window that holds the keyboard with no control focused, as one that
// has just opened: Tab enters at the preset box, Shift+Tab at the last knob.
TEST (KeyboardAndScreenReader, TabIntoAWindowWithNothingFocusedEntersTheEditor)
{
    // A fresh editor for each direction, so the second pass does not inherit the focus the first
    // one left.
    for (const bool backwards : { false, true })
    {
        OnScreenEditor screen;
        // Guards the premise: unlike the Tab walk, this test does not call activateWindow, which
        // would already have focused a control.
        ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr);
        tab (screen, backwards);
        // The cast gives both branches the common type Component; a Slider and a ComboBox could
        // not otherwise share one conditional expression.
        EXPECT_TRUE ((backwards ? (juce::Component&) screen.knob (4) : screen.presetBox()).hasKeyboardFocus (true)) << backwards;
        EXPECT_TRUE (pixelIs (screen.paintOnce(), backwards ? knobRing (4).x : presetBoxRing.x, backwards ? knobRing (4).y : presetBoxRing.y,
                              backwards ? knobRing (4).ring : presetBoxRing.ring));
    }
}

TEST (KeyboardAndScreenReader, EnterOpensTheKnobsValueBoxForTypingAndTheFocusReturnsToTheKnob)
{
    OnScreenEditor screen;
    HostListener host (screen.processor);
    auto& knob = screen.knob (1);
    knob.grabKeyboardFocus();
    pumpMessages (20);

    person::pressReturn (knob);
    // Without an open box the digits would go to the knob as key presses, and the failures below
    // would hide the cause.
    ASSERT_TRUE (knobsValueBox (knob).isBeingEdited()) << "Enter did not open the value box";
    person::type (knob, "12000");
    person::pressReturn (knob);

    EXPECT_EQ (parameterValue (screen.processor, "lowPass"), 12000.0f);
    // The counts are not cleared beforehand, so they cover opening the box and all five digits as
    // well: the host hears of the value once, when Return commits it.
    EXPECT_EQ (host.counts[1], oneGesture);
    EXPECT_TRUE (knob.hasKeyboardFocus (false)) << "the focus did not come back to the knob";

    // Escape leaves the value as it was.
    person::pressReturn (knob);
    // 9000 lies within the knob's range of 8000 to 22000, so if Escape committed it by mistake the
    // value would visibly change instead of being clamped or refused.
    person::type (knob, "9000");
    person::key (knob, keyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (parameterValue (screen.processor, "lowPass"), 12000.0f);
    EXPECT_TRUE (knob.hasKeyboardFocus (false));
}

TEST (KeyboardAndScreenReader, AccessibilityTreeNamesEveryControlReadsTheKnobsInUnitsAndLeavesTheFaceOut)
{
    OnScreenEditor screen;
    HostListener host (screen.processor);
    auto* root = screen.editor->getAccessibilityHandler();
    ASSERT_NE (root, nullptr);

    using Role = juce::AccessibilityRole;
    struct Node
    {
        Role role;
        const char* title;
    };
    // In reading order, which is also the order the tree must list them. The rest of the test
    // relies on it: child 0 is the preset box, 1 the Save button and 2 to 6 the knobs.
    const Node expected[] = { { Role::comboBox, "Preset" }, { Role::button, "Save preset" }, { Role::slider, "Saturation" }, { Role::slider, "Low Pass" }, { Role::slider, "Noise" }, { Role::slider, "Wow" }, { Role::slider, "Flutter" } };

    const auto children = root->getChildren();
    juce::StringArray found;
    for (auto* child : children)
        found.add (juce::String ((int) child->getRole()) + " " + child->getTitle());
    // Fatal, because the loop and the fixed indices below would otherwise run past the end of one
    // of the lists. The message lists what was found, each role as its number.
    ASSERT_EQ (children.size(), std::size (expected)) << "the tree holds " << found.joinIntoString (", ");
    for (size_t i = 0; i < children.size(); ++i)
    {
        EXPECT_EQ (children[i]->getRole(), expected[i].role) << expected[i].title;
        EXPECT_EQ (children[i]->getTitle(), expected[i].title);
    }

    // The painted face, its hubs and the logo are nobody's: no element there.
    const auto onScreen = [&] (int x, int y)
    { return screen.editor->localPointToGlobal (juce::Point<int> (x, y)); };
    for (const auto& spot : { onScreen (135, 175), onScreen (305, 175), onScreen (15, 15), onScreen (220, 300) })
        EXPECT_EQ (root->getChildAt (spot), nullptr) << spot.toString();
    // The counterpart to the empty spots: the centre of the first knob does find its element.
    // Without it, a wrong conversion to screen coordinates would find nothing anywhere and pass
    // the checks above.
    EXPECT_EQ (root->getChildAt (onScreen (44, 388)), children[2]);

    struct KnobRow
    {
        const char* id;
        const char* valueText;
        double minimum, maximum, step;
        double setTo;
        const char* valueTextAfter;
    };
    // -33.33 and 0.25 are deliberately off their knob's step of 1 and must be kept as given: the
    // step describes how far a key moves, not a grid that entered values snap to.
    const KnobRow knobs[] = {
        { "saturation", "0 dB", -24.0, 24.0, 0.5, 3.5, "3.5 dB" },
        { "lowPass", "18000 Hz", 8000.0, 22000.0, 100.0, 12000.0, "12000 Hz" },
        { "noise", "-20 dB", -80.0, 0.0, 1.0, -33.33, "-33.33 dB" },
        { "wow", "2 %", 0.0, 100.0, 1.0, 40.0, "40 %" },
        { "flutter", "2 %", 0.0, 100.0, 1.0, 0.25, "0.25 %" },
    };

    for (int i = 0; i < 5; ++i)
    {
        const auto& k = knobs[i];
        SCOPED_TRACE (k.id);
        auto* value = children[(size_t) i + 2]->getValueInterface();
        ASSERT_NE (value, nullptr);
        EXPECT_EQ (value->getCurrentValueAsString(), k.valueText);
        EXPECT_FALSE (value->isReadOnly());
        EXPECT_EQ (value->getRange().getMinimumValue(), k.minimum);
        EXPECT_EQ (value->getRange().getMaximumValue(), k.maximum);
        // The same step that a plain arrow key takes in the key test, so a screen reader announces
        // and applies the movement a keyboard user gets.
        EXPECT_EQ (value->getRange().getInterval(), k.step);
        EXPECT_TRUE (children[(size_t) i + 2]->getHelp().contains ("Enter")) << "no word on the keys";

        // Set as a screen reader sets it: by text (VoiceOver, UIA Value) or
        // by number (UIA RangeValue), each one gesture for the host.
        host.counts.clear();
        // Alternates the two ways over the knobs: saturation, noise and flutter are set by text
        // without a unit, low pass and wow by number.
        if (i % 2 == 0)
            value->setValueAsString (juce::String (k.setTo));
        else
            value->setValue (k.setTo);
        pumpMessages (20);
        // Parameter values are floats, and -33.33 as a float differs slightly from the double in
        // the table, hence the tolerance.
        EXPECT_NEAR (parameterValue (screen.processor, k.id), k.setTo, 1.0e-4);
        EXPECT_EQ (value->getCurrentValueAsString(), k.valueTextAfter);
        EXPECT_EQ (host.counts[i], oneGesture);
    }

    auto& presetBox = *children[0];
    ASSERT_EQ (presetBox.getChildren().size(), 1u);
    EXPECT_EQ (presetBox.getChildren()[0]->getRole(), Role::editableText) << "the name field is not the box's";
    ASSERT_NE (presetBox.getValueInterface(), nullptr);
    EXPECT_EQ (presetBox.getValueInterface()->getCurrentValueAsString(), "Default");
    EXPECT_TRUE (presetBox.getCurrentState().isExpandable());
    EXPECT_TRUE (presetBox.getActions().contains (juce::AccessibilityActionType::showMenu));
    EXPECT_TRUE (children[1]->getActions().contains (juce::AccessibilityActionType::press));

    // The menu, opened as a screen reader opens it: each preset an item
    // that can be pressed, the section headings not.
    ignoreXErrorsAsHostsDo();
    ASSERT_TRUE (presetBox.getActions().invoke (juce::AccessibilityActionType::showMenu));
    auto* menu = juce::Component::getCurrentlyModalComponent();
    ASSERT_NE (menu, nullptr);
    // Pairs with the isExpandable check above: the state has to follow the menu and not merely say
    // that one exists.
    EXPECT_TRUE (presetBox.getCurrentState().isExpanded());

    std::vector<juce::String> pressable, notPressable;
    // A std::function and not `auto`, because the lambda calls itself by name to descend into each
    // node's children.
    std::function<void (const juce::AccessibilityHandler&)> walk = [&] (const juce::AccessibilityHandler& node)
    {
        // Other roles are passed over but still descended into, so items are found however deeply
        // the menu nests them, and in the order it shows them.
        if (node.getRole() == Role::menuItem)
            (node.getActions().contains (juce::AccessibilityActionType::press) ? pressable : notPressable).push_back (node.getTitle());
        for (auto* child : node.getChildren())
            walk (*child);
    };
    walk (*menu->getAccessibilityHandler());
    // The menu is a window of its own, so Escape goes to its peer, not the editor's. The walk has
    // to come first; the titles were copied into the vectors and stay valid once the menu has
    // gone.
    menu->getPeer()->handleKeyPress (keyPress (juce::KeyPress::escapeKey));
    pumpMessages();

    EXPECT_EQ (notPressable, (std::vector<juce::String> { "Factory Presets", "User Presets" }));
    // Fatal, since front and back of an empty vector are undefined.
    ASSERT_EQ (pressable.size(), 15u);
    EXPECT_EQ (pressable.front(), "Default");
    EXPECT_EQ (pressable.back(), "Warm Vibrato");
}
