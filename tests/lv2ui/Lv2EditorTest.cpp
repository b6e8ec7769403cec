// The LV2 editor as a host shows it, in our own small host: embedded in the
// host's X11 window at the scale the host gives (440 x scale physical pixels,
// asked of the host through ui:resize), every change of the editor a port
// write inside a touch, a port the host sets moving the knob without coming
// back as a write, and, with access to the playing instance, the preset name
// shared with it in both directions.
#include "BuiltBundles.h"
#include "ImageSharpness.h"
#include "Lv2UiTestHost.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

// After GoogleTest: Xlib's macros (None) must not reach its headers.
#include "HostWindowPerson.h"
#include "X11Screenshot.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <map>
#include <memory>
#include <thread>

using namespace lv2_test;

namespace
{
juce::File presetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Application Support/Quillfen/Tape");
}

class Lv2Editor : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        display = openHostDisplay();
        // The package checks, or a look at another build, name theirs.
        const auto bundle = built_bundles::bundlePath ("MARROWTONE_LV2_BUNDLE", MARROWTONE_LV2_BUNDLE);
        const auto libraryFile = built_bundles::bundlePath ("MARROWTONE_LV2_LIBRARY", MARROWTONE_LV2_LIBRARY);
        library = new Lv2Library (bundle.toStdString(), libraryFile.toStdString());
    }

    static void TearDownTestSuite()
    {
        delete library;
        library = nullptr;
        if (display != nullptr)
            XCloseDisplay (display);
        display = nullptr;
    }

    void SetUp() override
    {
        if (display == nullptr)
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE (library->isLoaded()) << "no LV2 plug-in and editor in " << library->bundle;

        parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 50, 50, 440, 440, 0, 0, 0);
        XMapWindow (display, parent);
        XSync (display, False);
        plugin = std::make_unique<PluginInstance> (*library, urids);
        ASSERT_NE (plugin->handle, nullptr);
    }

    void TearDown() override
    {
        editor.reset();
        plugin.reset();
        if (display != nullptr)
            XDestroyWindow (display, parent);
    }

    EditorHost& open (EditorHost::Offer offer)
    {
        offer.parentWindow = parent;
        editor = std::make_unique<EditorHost> (*library, urids, *plugin, offer);
        return *editor;
    }

    // The host's loop: the editor's idle call and the plug-in's blocks.
    void runHostFor (int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
        while (std::chrono::steady_clock::now() < end)
        {
            editor->idle();
            plugin->run();
            XSync (display, False);
            std::this_thread::sleep_for (std::chrono::milliseconds (16));
        }
    }

    // A person at the host's window while the host's loop runs.
    HostWindowPerson person()
    {
        return { display, parent, [this] (int milliseconds)
                 { runHostFor (milliseconds); } };
    }

    // Dragging the Saturation knob, the first of the row at the bottom,
    // upwards turns it up.
    void dragSaturationUp() { person().drag (44, 390, 0, -6, 10); }

    juce::uint32 pixel (int x, int y) { return screenPixel (display, parent, x, y); }

    inline static Display* display = nullptr;
    inline static Lv2Library* library = nullptr;
    UridMap urids;
    Window parent = 0;
    std::unique_ptr<PluginInstance> plugin;
    std::unique_ptr<EditorHost> editor;
};

Window parentOf (Display* display, Window window)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    XQueryTree (display, window, &root, &parent, &children, &count);
    if (children != nullptr)
        XFree (children);
    return parent;
}

int windowSide (Display* display, Window window)
{
    XWindowAttributes attributes {};
    return XGetWindowAttributes (display, window, &attributes) && attributes.width == attributes.height ? attributes.width : -1;
}

std::vector<EditorMessage> messagesOn (const std::vector<EditorMessage>& messages, uint32_t port)
{
    std::vector<EditorMessage> on;
    for (const auto& message : messages)
        if (message.port == port)
            on.push_back (message);
    return on;
}

// Each change outside a drag is one touch around one write.
void expectTouchedWrite (const std::vector<EditorMessage>& messages, uint32_t port, float value)
{
    const auto on = messagesOn (messages, port);
    ASSERT_EQ (on.size(), 3u) << "port " << port;
    EXPECT_EQ (on[0].kind, EditorMessage::touchBegin);
    EXPECT_EQ (on[1].kind, EditorMessage::write);
    EXPECT_NEAR (on[1].value, value, 1.0e-4f) << "port " << port;
    EXPECT_EQ (on[2].kind, EditorMessage::touchEnd);
}

// The state a session of the earlier JUCE-made bundle holds (Left In The
// Sun, then five knobs turned), as the fixture the plug-in's checks use.
std::vector<PluginInstance::StoredValue> earlierBundlesState (UridMap& urids)
{
    const auto session = juce::File (MARROWTONE_LV2_FIXTURES).getChildFile ("old-bundle-session.ttl").loadFileAsString();
    const auto value = session.fromFirstOccurrenceOf (":StateString> \"", false, false).upToFirstOccurrenceOf ("\"", false, false).toStdString();
    return { { std::to_string (urids.map ("https://quillfen.audio/plugins/marrowtone:StateString")),
               std::to_string (urids.map ("http://lv2plug.in/ns/ext/atom#String")),
               std::vector<char> (value.c_str(), value.c_str() + value.size() + 1) } };
}

std::string stateText (const std::vector<PluginInstance::StoredValue>& state)
{
    std::string text;
    for (const auto& value : state)
        text.append (value.bytes.begin(), value.bytes.end());
    return text;
}
} // namespace

// A host on a scaled screen gives the scale as an option when it opens the
// editor and sizes its window by what the editor asks for. The face is
// where it belongs at that scale, and drawn at that resolution: the knob at
// 2 has the fine detail its picture at 1 enlarged lacks.
TEST_F (Lv2Editor, FillsThePhysicalPixelsOfTheScaleTheHostGivesAndAsksForThatSize)
{
    const struct
    {
        std::optional<float> scale;
        int side;
    } scales[] = { { std::nullopt, 440 }, { 1.5f, 660 }, { 2.0f, 880 } };

    const struct
    {
        const char* where;
        int x, y;
        juce::uint32 colour;
    } face[] = {
        { "light strip between badge and menu", 60, 15, 0xffe5e5e5 },
        { "dark band above the body", 220, 35, 0xff222222 },
        { "orange body, top left", 20, 50, 0xffe2883a },
        { "orange body, bottom right", 420, 330, 0xffe2883a },
        { "centre of the left tape pack", 135, 175, 0xffe2883a },
        { "left guide roller", 65, 285, 0xff222222 },
        { "dark area below the knobs", 220, 436, 0xff222222 },
    };

    std::map<int, juce::Image> firstKnob;
    for (const auto& row : scales)
    {
        const auto scale = row.scale.value_or (1.0f);
        SCOPED_TRACE ("scale " + std::to_string (scale));
        XResizeWindow (display, parent, (unsigned) row.side, (unsigned) row.side);
        auto& host = open ({ 0, false, row.scale, true });
        ASSERT_TRUE (host.isOpen());
        runHostFor (1000);

        ASSERT_FALSE (host.sizesAsked.empty());
        EXPECT_EQ (host.sizesAsked.back(), std::make_pair (row.side, row.side));
        EXPECT_EQ (parentOf (display, host.widget()), parent);
        EXPECT_EQ (windowSide (display, host.widget()), row.side);

        const auto picture = screenshot (display, parent, row.side, row.side, "lv2-editor-at-" + juce::String (scale));
        for (const auto& point : face)
            EXPECT_EQ (picture.getPixelAt (juce::roundToInt (point.x * scale), juce::roundToInt (point.y * scale)).getARGB(), point.colour)
                << point.where;
        firstKnob[row.side] = picture.getClippedImage ((juce::Rectangle<float> (20, 365, 48, 48) * scale).toNearestInt());

        editor.reset();
        XSync (display, False);
        EXPECT_EQ (parentOf (display, host.widget()), 0u) << "the editor's window is gone with the editor";
    }

    EXPECT_GT (detailGain (firstKnob[880], firstKnob[440]), 1.6) << "the knob at scale 2 against the one at 1 enlarged";
}

// A window moved to a screen of another scale: the host sets the new scale
// through the options interface, and the editor asks for its new size.
TEST_F (Lv2Editor, TakesANewScaleThroughTheOptionsInterfaceAndAsksForItsNewSize)
{
    auto& host = open ({ 0, false, 1.0f, true });
    ASSERT_TRUE (host.isOpen());
    runHostFor (300);
    XResizeWindow (display, parent, 880, 880);

    ASSERT_TRUE (host.giveScale (2.0f));
    runHostFor (500);
    EXPECT_EQ (host.sizesAsked.back(), std::make_pair (880, 880));
    EXPECT_EQ (windowSide (display, host.widget()), 880);
    EXPECT_EQ (pixel (130, 570), 0xff222222) << "the left guide roller at scale 2";

    EXPECT_FALSE (host.giveScale (0.0f));
    EXPECT_FALSE (host.giveScale (std::nanf ("")));
    runHostFor (100);
    EXPECT_EQ (windowSide (display, host.widget()), 880);
}

// Without access to the playing instance, as in a host that runs plug-ins
// in another process: the drag reaches the host as port writes alone, in
// one touch, and the port ends at the drag's last value.
TEST_F (Lv2Editor, SendsAKnobDragToTheHostAsRisingPortWritesInsideOneTouch)
{
    auto& host = open ({ 0, false, std::nullopt, true });
    ASSERT_TRUE (host.isOpen());
    runHostFor (500);
    host.messages.clear();

    dragSaturationUp();

    const auto& messages = host.messages;
    ASSERT_GE (messages.size(), 4u);
    EXPECT_EQ (messages.front().kind, EditorMessage::touchBegin);
    EXPECT_EQ (messages.back().kind, EditorMessage::touchEnd);
    float last = 0.0f;
    for (size_t i = 1; i + 1 < messages.size(); ++i)
    {
        EXPECT_EQ (messages[i].kind, EditorMessage::write) << i;
        EXPECT_GT (messages[i].value, last) << i;
        last = messages[i].value;
    }
    for (const auto& message : messages)
        EXPECT_EQ (message.port, ports::saturation);
    EXPECT_GT (last, 1.0f);
    EXPECT_EQ (plugin->controls[ports::saturation], last);
}

// Keys, and a preset picked from the menu (a change of all five ports at
// once), reach the host as writes each inside a touch of its own.
TEST_F (Lv2Editor, SendsKeysAndAPresetFromTheMenuAsTouchedPortWrites)
{
    auto& host = open ({ 0, false, std::nullopt, true });
    ASSERT_TRUE (host.isOpen());
    runHostFor (500);

    // A click gives the knob the keyboard; Up is half a decibel more.
    person().click (44, 388);
    host.messages.clear();
    person().typeKey (XK_Up);
    runHostFor (100);
    expectTouchedWrite (host.messages, ports::saturation, 0.5f);
    EXPECT_EQ (host.messages.size(), 3u);

    // The preset box's arrow opens the menu on the current preset, Default;
    // one down is Bass Movement.
    host.messages.clear();
    person().click (290, 14);
    person().typeKey (XK_Down);
    person().typeKey (XK_Return);
    runHostFor (300);
    expectTouchedWrite (host.messages, ports::saturation, 5.46f);
    expectTouchedWrite (host.messages, ports::lowPass, 8000.0f);
    expectTouchedWrite (host.messages, ports::noise, -69.93f);
    expectTouchedWrite (host.messages, ports::wow, 21.42f);
    expectTouchedWrite (host.messages, ports::flutter, 12.93f);
    EXPECT_EQ (plugin->controls[ports::lowPass], 8000.0f);
}

// A host without ui:touch still gets the writes.
TEST_F (Lv2Editor, WritesPortsForAHostWithoutTouch)
{
    auto& host = open ({ 0, false, std::nullopt, false });
    ASSERT_TRUE (host.isOpen());
    runHostFor (500);
    dragSaturationUp();
    ASSERT_FALSE (host.messages.empty());
    for (const auto& message : host.messages)
        EXPECT_EQ (message.kind, EditorMessage::write);
    EXPECT_GT (plugin->controls[ports::saturation], 1.0f);
}

// Host automation, the host's own controls and its presets move the knob;
// the value came from the host, so it is not written back. The Saturation
// knob's pointer, from its centre at (44, 388), points straight up at 0 dB
// and to the lower right at +24 dB.
TEST_F (Lv2Editor, MovesTheKnobWhenTheHostSetsAPortAndWritesNothingBack)
{
    auto& host = open ({ 0, false, std::nullopt, true });
    ASSERT_TRUE (host.isOpen());
    runHostFor (500);
    host.messages.clear();
    EXPECT_EQ (pixel (44, 378), 0xffe5e5e5) << "pointer up at 0 dB";
    EXPECT_EQ (pixel (50, 396), 0xff222222);

    host.showPort (ports::saturation, 24.0f);
    runHostFor (300);
    EXPECT_EQ (pixel (44, 378), 0xff222222);
    EXPECT_EQ (pixel (50, 396), 0xffe5e5e5) << "pointer to the lower right at +24 dB";

    // Values no port can hold change nothing.
    host.showPort (ports::saturation, std::nanf (""));
    host.showPort (ports::latency, 3.0f);
    host.showPort (99, 3.0f);
    runHostFor (200);
    EXPECT_EQ (pixel (50, 396), 0xffe5e5e5);

    host.showPort (ports::saturation, 0.0f);
    runHostFor (300);
    EXPECT_EQ (pixel (44, 378), 0xffe5e5e5);
    EXPECT_TRUE (host.messages.empty()) << host.messages.size() << " messages, the first on port " << host.messages.front().port;
}

// The preset name is no port. A name given in the editor goes into the
// playing instance's state, which the host saves; a name the host restores
// into the instance (a factory preset's state, a saved session) comes to
// the editor, where Save then saves under it.
TEST_F (Lv2Editor, SharesThePresetNameWithThePlayingInstance)
{
    auto& host = open ({ 0, true, std::nullopt, true });
    ASSERT_TRUE (host.isOpen());
    runHostFor (500);

    // The preset box spans the top strip from x = 90 to 300.
    person().click (200, 14);
    for (const auto key : { (KeySym) XK_m, (KeySym) XK_i, (KeySym) XK_n, (KeySym) XK_e, (KeySym) XK_Return })
        person().typeKey (key);
    runHostFor (300);
    EXPECT_NE (stateText (plugin->saveState()).find ("mine"), std::string::npos) << "the name in the state the host saves";

    // The host restores a state naming another preset into the instance.
    const std::string restored = "Their Take";
    const std::vector<PluginInstance::StoredValue> state {
        { std::to_string (urids.map ("https://quillfen.audio/plugins/marrowtone:PresetName")),
          std::to_string (urids.map ("http://lv2plug.in/ns/ext/atom#String")),
          std::vector<char> (restored.c_str(), restored.c_str() + restored.size() + 1) }
    };
    ASSERT_TRUE (plugin->restoreState (state));
    runHostFor (300);

    // Save, at the right end of the top strip, saves under the name shown.
    presetFolder().deleteRecursively();
    person().click (325, 14);
    runHostFor (300);
    EXPECT_TRUE (presetFolder().getChildFile ("usr_Their Take.mtpreset").existsAsFile())
        << "the box did not show the restored name";
}

// A session of the earlier bundle restores its sound into the instance while
// the host's ports stay at their defaults. The editor, opened on it, puts the
// playing values on the ports, each in a touch, so the host's sliders and its
// next save agree with what plays; and again after the next such restore.
TEST_F (Lv2Editor, WritesTheSoundOfAnEarlierBundlesSessionToThePortsTheHostLeftAtDefaults)
{
    const auto state = earlierBundlesState (urids);
    ASSERT_GT (state.front().bytes.size(), 200u) << "no StateString in the fixture";
    ASSERT_TRUE (plugin->restoreState (state));
    plugin->run();
    EXPECT_EQ (plugin->controls[ports::saturation], 0.0f) << "the host's port, untouched by the restore";

    auto& host = open ({ 0, true, std::nullopt, true });
    ASSERT_TRUE (host.isOpen());
    runHostFor (500);
    expectTouchedWrite (host.messages, ports::saturation, -7.25f);
    expectTouchedWrite (host.messages, ports::lowPass, 9876.0f);
    expectTouchedWrite (host.messages, ports::noise, -55.5f);
    expectTouchedWrite (host.messages, ports::wow, 61.0f);
    expectTouchedWrite (host.messages, ports::flutter, 13.37f);
    EXPECT_EQ (plugin->controls[ports::lowPass], 9876.0f);

    // Nothing more while nothing is restored; the host moves a port.
    host.messages.clear();
    host.showPort (ports::saturation, 3.0f);
    runHostFor (300);
    EXPECT_TRUE (host.messages.empty());

    // The same session restored again, with the editor open.
    ASSERT_TRUE (plugin->restoreState (state));
    plugin->run();
    runHostFor (300);
    expectTouchedWrite (host.messages, ports::saturation, -7.25f);
    EXPECT_TRUE (messagesOn (host.messages, ports::lowPass).empty()) << "a port that shows the playing value already";
}
