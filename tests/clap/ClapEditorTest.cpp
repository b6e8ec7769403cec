// The editor as a CLAP host shows it: embedded in the host's own X11 window,
// 440 x 440 and fixed (440 x scale physical pixels at the scale the host
// gives, drawn at that resolution), kept alive by the host's timer alone,
// and gone with its timer when the host destroys it. A knob dragged with
// the mouse reaches the host as a gesture with values.
#include "ClapTestSupport.h"
#include "HostWindowPerson.h"
#include "ImageSharpness.h"
#include "X11Screenshot.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <map>
#include <set>
#include <thread>

using namespace clap_test;

namespace
{
class ClapEditor : public ClapTest
{
protected:
    // One connection for the whole suite: an X server without clients resets
    // itself, and refuses connections while it does.
    static void SetUpTestSuite()
    {
        ClapTest::SetUpTestSuite();
        display = openHostDisplay();
    }

    static void TearDownTestSuite()
    {
        if (display != nullptr)
            XCloseDisplay (display);
        display = nullptr;
        ClapTest::TearDownTestSuite();
    }

    void SetUp() override
    {
        if (display == nullptr)
            GTEST_SKIP() << "no X display";

        parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 50, 50, 440, 440, 0, 0, 0);
        XMapWindow (display, parent);
        XSync (display, False);
    }

    void TearDown() override
    {
        if (display != nullptr)
            XDestroyWindow (display, parent);
    }

    // The host's main loop: its timers fire while time passes.
    void runHostFor (ClapInstance& instance, int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
        while (std::chrono::steady_clock::now() < end)
        {
            host.fireTimers (*instance.plugin, *instance.timerSupport);
            XSync (display, False);
            std::this_thread::sleep_for (std::chrono::milliseconds (16));
        }
    }

    bool openEditor (ClapInstance& instance)
    {
        clap_window_t window {};
        window.api = CLAP_WINDOW_API_X11;
        window.x11 = parent;
        return openEditorIn (instance, window);
    }

    unsigned int childWindowsOfParent()
    {
        Window root = 0, parentOfParent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        XQueryTree (display, parent, &root, &parentOfParent, &children, &count);
        if (children != nullptr)
            XFree (children);
        return count;
    }

    // The editor's own window inside the host's.
    Window editorWindow()
    {
        Window root = 0, parentOfParent = 0, first = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        XQueryTree (display, parent, &root, &parentOfParent, &children, &count);
        if (children != nullptr)
        {
            first = children[0];
            XFree (children);
        }
        return first;
    }

    // A person at the host's window while the host's loop runs.
    HostWindowPerson personAt (ClapInstance& instance)
    {
        return { display, parent, [this, &instance] (int milliseconds)
                 { runHostFor (instance, milliseconds); } };
    }

    inline static Display* display = nullptr;
    Window parent = 0;
};

juce::Image screenshot (Display* display, Window window)
{
    return screenshot (display, window, 440, 440, "clap-editor");
}

std::set<Window> viewableTopLevelWindows (Display* display)
{
    Window root = 0, parentOfRoot = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::set<Window> viewable;
    XQueryTree (display, DefaultRootWindow (display), &root, &parentOfRoot, &children, &count);
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, children[i], &attributes) && attributes.map_state == IsViewable)
            viewable.insert (children[i]);
    }
    if (children != nullptr)
        XFree (children);
    return viewable;
}

int windowWidth (Display* display, Window window)
{
    XWindowAttributes attributes {};
    return XGetWindowAttributes (display, window, &attributes) ? attributes.width : 0;
}
} // namespace

TEST_F (ClapEditor, ShowsTheCassetteFaceInTheHostsWindowAndLeavesNothingBehind)
{
    ClapInstance instance (*library, host);
    ASSERT_TRUE (instance.isValid());
    ASSERT_NE (instance.gui, nullptr);
    ASSERT_NE (instance.timerSupport, nullptr);

    EXPECT_TRUE (instance.gui->is_api_supported (instance.plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (instance.gui->is_api_supported (instance.plugin, CLAP_WINDOW_API_X11, true));
    EXPECT_FALSE (instance.gui->is_api_supported (instance.plugin, CLAP_WINDOW_API_WAYLAND, false));

    ASSERT_TRUE (openEditor (instance));
    ASSERT_EQ (host.timers.size(), 1u);
    EXPECT_LE (host.timers.begin()->second, 33u);

    uint32_t width = 0, height = 0;
    ASSERT_TRUE (instance.gui->get_size (instance.plugin, &width, &height));
    EXPECT_EQ (width, 440u);
    EXPECT_EQ (height, 440u);
    EXPECT_FALSE (instance.gui->can_resize (instance.plugin));
    EXPECT_FALSE (instance.gui->set_size (instance.plugin, 500, 500));
    EXPECT_FALSE (instance.gui->create (instance.plugin, CLAP_WINDOW_API_X11, false));

    runHostFor (instance, 1500);
    EXPECT_EQ (childWindowsOfParent(), 1u);

    const auto image = screenshot (display, parent);
    const struct
    {
        const char* where;
        int x, y;
        juce::uint32 colour;
    } expected[] = {
        { "light strip between badge and menu", 60, 15, 0xffe5e5e5 },
        { "dark band above the body", 220, 35, 0xff222222 },
        { "body's first row", 220, 40, 0xffe2883a },
        { "orange body, top left", 20, 50, 0xffe2883a },
        { "orange body, bottom right", 420, 330, 0xffe2883a },
        { "dark column left of the body", 9, 200, 0xff222222 },
        { "dark area below the knobs", 220, 436, 0xff222222 },
    };
    for (const auto& pixel : expected)
        EXPECT_EQ (image.getPixelAt (pixel.x, pixel.y).getARGB(), pixel.colour) << pixel.where;

    instance.gui->destroy (instance.plugin);
    XSync (display, False);
    EXPECT_TRUE (host.timers.empty());
    EXPECT_EQ (childWindowsOfParent(), 0u);

    // A second editor after the first is gone.
    ASSERT_TRUE (openEditor (instance));
    runHostFor (instance, 200);
    instance.gui->destroy (instance.plugin);
    EXPECT_TRUE (host.timers.empty());
    EXPECT_EQ (host.wrongThreadHostCalls, 0);
}

TEST_F (ClapEditor, SendsAKnobDragToTheHostAsAGestureWithRisingValues)
{
    ClapInstance instance (*library, host);
    ASSERT_TRUE (instance.isValid());
    ASSERT_TRUE (openEditor (instance));
    runHostFor (instance, 500);

    // The Saturation knob fills the first fifth of the row at the bottom;
    // dragging upwards turns it up. A person's drag: press, move a few
    // pixels at a time, release, with the host's loop running throughout.
    personAt (instance).drag (44, 390, 0, -6, 10);

    EXPECT_GT (host.flushesRequested, 0);
    OutputEvents out;
    instance.flush (InputEvents(), &out);
    const auto events = out.received();
    ASSERT_GE (events.size(), 3u);
    EXPECT_EQ (events.front().type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ (events.back().type, CLAP_EVENT_PARAM_GESTURE_END);

    double last = 0.0;
    for (size_t i = 1; i + 1 < events.size(); ++i)
    {
        EXPECT_EQ (events[i].type, CLAP_EVENT_PARAM_VALUE) << i;
        EXPECT_GT (events[i].value, last) << i;
        last = events[i].value;
    }
    for (const auto& event : events)
        EXPECT_EQ (event.id, ids::saturation);
    EXPECT_GT (last, 1.0);
    EXPECT_EQ (instance.value (ids::saturation), last);

    instance.gui->destroy (instance.plugin);
}

TEST_F (ClapEditor, IsNotOfferedToAHostWithoutTimers)
{
    host.offerTimers = false;
    ClapInstance instance (*library, host);
    ASSERT_TRUE (instance.isValid());
    EXPECT_FALSE (instance.gui->is_api_supported (instance.plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (instance.gui->create (instance.plugin, CLAP_WINDOW_API_X11, false));
}

// The preset name is saved with the project but is no parameter, so the host
// learns of a new name only by being told its state is out of date.
TEST_F (ClapEditor, TellsTheHostItsStateIsDirtyWhenAPresetNameIsTyped)
{
    ClapInstance instance (*library, host);
    ASSERT_TRUE (instance.isValid());
    ASSERT_TRUE (openEditor (instance));
    runHostFor (instance, 500);
    EXPECT_EQ (host.dirtyMarks, 0);

    // The preset box spans the top strip from x = 90 to 300.
    auto person = personAt (instance);
    person.click (200, 14);
    for (const auto key : { (KeySym) XK_m, (KeySym) XK_i, (KeySym) XK_n, (KeySym) XK_e, (KeySym) XK_Return })
        person.typeKey (key);
    runHostFor (instance, 300);

    EXPECT_EQ (host.dirtyMarks, 1);
    const auto state = instance.save (4096);
    const std::string xml (state.begin() + 8, state.end() - 1);
    EXPECT_NE (xml.find ("Preset=\"mine\""), std::string::npos) << xml;

    // A state the host loads itself is nothing to report back.
    ASSERT_TRUE (instance.load (state, 64));
    runHostFor (instance, 100);
    EXPECT_EQ (host.dirtyMarks, 1);

    instance.gui->destroy (instance.plugin);
}

// A host on a scaled X11 screen gives the editor the screen's scale before
// it asks for the size, and sizes its window by the answer. The editor then
// fills 440 x scale physical pixels, drawn at that resolution (a knob at 2
// has the fine detail its picture at 1 enlarged lacks), and its preset menu
// opens at the same scale.
TEST_F (ClapEditor, FillsThePhysicalPixelsOfTheScaleTheHostGivesDrawnAtThatResolution)
{
    const struct
    {
        double scale;
        int side;
    } scales[] = { { 1.0, 440 }, { 1.5, 660 }, { 2.0, 880 } };

    const struct
    {
        const char* where;
        double x, y;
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

    std::map<double, juce::Image> firstKnob;
    std::map<double, int> menuWidth;
    for (const auto& row : scales)
    {
        SCOPED_TRACE ("scale " + std::to_string (row.scale));
        const auto side = (uint32_t) row.side;
        ClapInstance instance (*library, host);
        ASSERT_TRUE (instance.isValid());
        ASSERT_TRUE (instance.gui->create (instance.plugin, CLAP_WINDOW_API_X11, false));
        ASSERT_TRUE (instance.gui->set_scale (instance.plugin, row.scale));

        uint32_t width = 0, height = 0;
        ASSERT_TRUE (instance.gui->get_size (instance.plugin, &width, &height));
        EXPECT_EQ (width, side);
        EXPECT_EQ (height, side);
        EXPECT_FALSE (instance.gui->can_resize (instance.plugin));
        width = 1000;
        height = 300;
        ASSERT_TRUE (instance.gui->adjust_size (instance.plugin, &width, &height));
        EXPECT_EQ (width, side);
        EXPECT_EQ (height, side);
        EXPECT_TRUE (instance.gui->set_size (instance.plugin, side, side));
        EXPECT_EQ (instance.gui->set_size (instance.plugin, 440, 440), side == 440);

        XResizeWindow (display, parent, side, side);
        clap_window_t window {};
        window.api = CLAP_WINDOW_API_X11;
        window.x11 = parent;
        ASSERT_TRUE (instance.gui->set_parent (instance.plugin, &window));
        ASSERT_TRUE (instance.gui->show (instance.plugin));
        runHostFor (instance, 1000);

        XWindowAttributes attributes {};
        ASSERT_TRUE (XGetWindowAttributes (display, editorWindow(), &attributes));
        EXPECT_EQ (attributes.width, row.side);
        EXPECT_EQ (attributes.height, row.side);

        const auto image = screenshot (display, parent, row.side, row.side, "clap-editor-at-" + juce::String (row.scale));
        for (const auto& pixel : face)
            EXPECT_EQ (image.getPixelAt (juce::roundToInt (pixel.x * row.scale), juce::roundToInt (pixel.y * row.scale)).getARGB(), pixel.colour)
                << pixel.where;
        // The first knob with its ring, 48 x 48 at scale 1.
        firstKnob[row.scale] = image.getClippedImage (juce::Rectangle<int> (20, 365, 48, 48) * row.scale);

        // The preset box's arrow, at its right end, opens the menu.
        const auto before = viewableTopLevelWindows (display);
        auto person = personAt (instance);
        person.click (juce::roundToInt (290 * row.scale), juce::roundToInt (14 * row.scale));
        for (const auto window : viewableTopLevelWindows (display))
            if (before.count (window) == 0)
                menuWidth[row.scale] = std::max (menuWidth[row.scale], windowWidth (display, window));
        EXPECT_GT (menuWidth[row.scale], 0) << "no preset menu opened";
        person.typeKey (XK_Escape);
        runHostFor (instance, 200);

        instance.gui->destroy (instance.plugin);
        XResizeWindow (display, parent, 440, 440);
        XSync (display, False);
    }

    for (const auto& row : scales)
        EXPECT_NEAR (menuWidth[row.scale], menuWidth[1.0] * row.scale, 0.05 * menuWidth[1.0] * row.scale) << "scale " << row.scale;

    EXPECT_GT (detailGain (firstKnob[2.0], firstKnob[1.0]), 1.6) << "the knob at scale 2 against the one at 1 enlarged";
    EXPECT_EQ (host.wrongThreadHostCalls, 0);
}
