// The editor in a window of its own on the desktop. A stand-in for the window
// system carries the window: it hands mouse and key events to the editor the
// way the platform layer does, and paints the window at the next turn of the
// message loop whenever the editor has asked for a repaint, keeping the
// frames. No X window takes part, so nothing else on a shared display can
// take the keyboard focus away during a test.
#pragma once

#include "EditorHarness.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

#ifndef _WIN32
#include <dlfcn.h>
#endif

// JUCE leaves X errors to the host unless it is a standalone app, and Xlib's
// own handler ends the process at the first one: a pop-up menu names window
// types that a display without a window manager does not know. Hosts and
// the Standalone app ignore X errors; so do these tests.
inline void ignoreXErrorsAsHostsDo()
{
#ifndef _WIN32
    static const bool installed = []
    {
        using Handler = int (*) (void*, void*);
        if (auto* x11 = dlopen ("libX11.so.6", RTLD_NOW))
            if (auto* setHandler = reinterpret_cast<Handler (*) (Handler)> (dlsym (x11, "XSetErrorHandler")))
                setHandler ([] (void*, void*)
                            { return 0; });
        return true;
    }();
    juce::ignoreUnused (installed);
#endif
}

class ScreenPeer : public juce::ComponentPeer,
                   private PaintsBetweenTurns
{
public:
    ScreenPeer (juce::Component& window, int flags) :
        juce::ComponentPeer (window, flags)
    {
        cursorWindow.addToDesktop (0);
    }
    // Frames the "screen" showed, painted one per message-loop turn after a
    // repaint request, as a window system does.
    int framesPainted() const { return frameCount; }
    // Requests to repaint the whole window, as the editor's timer makes on
    // every tick; the controls ask for their own small areas.
    int wholeWindowRepaints() const { return wholeWindowRequests; }
    const juce::Image& lastFrame() const { return frames[1]; }
    const juce::Image& frameBeforeLast() const { return frames[0]; }

    // JUCE sets the mouse cursor on the peer's native window (and asserts
    // that there is one); a window that is never shown takes it.
    void* getNativeHandle() const override { return cursorWindow.getWindowHandle(); }
    void setVisible (bool) override { }
    void setTitle (const juce::String&) override { }
    void setBounds (const juce::Rectangle<int>& newBounds, bool) override { bounds = newBounds; }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
    using juce::ComponentPeer::globalToLocal;
    using juce::ComponentPeer::localToGlobal;
    void setMinimised (bool) override { }
    bool isMinimised() const override { return false; }
    void setFullScreen (bool) override { }
    bool isFullScreen() const override { return false; }
    void setIcon (const juce::Image&) override { }
    bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop (bool) override { return false; }
    void toFront (bool) override { }
    void toBehind (juce::ComponentPeer*) override { }
    bool isFocused() const override { return true; }
    void grabFocus() override { }
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override { }
    void repaint (const juce::Rectangle<int>& area) override
    {
        if (area.contains (bounds.withZeroOrigin()))
            ++wholeWindowRequests;
        asked = true;
    }
    void performAnyPendingRepaintsNow() override { paintIfAsked(); }
    void setAlpha (float) override { }
    juce::StringArray getAvailableRenderingEngines() override { return { "Software Renderer" }; }

private:
    void paintIfAsked() override
    {
        if (!std::exchange (asked, false))
            return;

        juce::Image frame (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
        {
            juce::LowLevelGraphicsSoftwareRenderer context (frame);
            handlePaint (context);
        }

        frames[0] = frames[1];
        frames[1] = frame;
        ++frameCount;
    }

    juce::Component cursorWindow;
    juce::Rectangle<int> bounds;
    juce::Image frames[2];
    int frameCount = 0;
    int wholeWindowRequests = 0;
    bool asked = false;
};

class ScreenWindow : public juce::Component
{
public:
    explicit ScreenWindow (juce::Component& content)
    {
        ignoreXErrorsAsHostsDo();
        setBounds (content.getBounds().withPosition (100, 100));
        addAndMakeVisible (content);
        addToDesktop (0);
        setVisible (true);
    }

    ~ScreenWindow() override
    {
        removeAllChildren();
        removeFromDesktop();
    }

    ScreenPeer& peer() { return *dynamic_cast<ScreenPeer*> (getPeer()); }

private:
    juce::ComponentPeer* createNewPeer (int style, void*) override { return new ScreenPeer (*this, style); }
};

struct OnScreenEditor : EditorHarness
{
    using EditorHarness::EditorHarness;

    // Returns once the editor's timer has ticked after the call, however
    // late a loaded machine runs it: each tick ends by asking to repaint the
    // whole window.
    ::testing::AssertionResult waitForTimerTick()
    {
        const auto start = window.peer().wholeWindowRepaints();
        if (pumpMessagesUntil ([&]
                               { return window.peer().wholeWindowRepaints() > start; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the editor's timer never ticked";
    }

    ScreenWindow window { *editor };
};
