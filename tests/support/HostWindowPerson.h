// A person at the X server working an editor embedded in a host's window:
// the pointer moved to a point of that window, a button held as long as a
// hand holds it, a key pressed and let go, a drag a few pixels at a time,
// with the host's loop running in between (an instant synthetic click hides
// bugs). Our own CLAP and LV2 test hosts share it.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <utility>

// The X server may still be resetting after the previous test program, and
// refuses connections while it does. Like every toolkit a host is built on
// (Qt, GTK), the host survives X errors: JUCE's windows ask for
// window-manager properties that a bare X server without a window manager
// does not have, and JUCE leaves the handling of that to the host.
inline Display* openHostDisplay()
{
    XSetErrorHandler ([] (Display*, XErrorEvent*)
                      { return 0; });
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        if (auto* display = XOpenDisplay (nullptr))
            return display;
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }
    return nullptr;
}

class HostWindowPerson
{
public:
    HostWindowPerson (Display* displayToUse, Window hostWindow, std::function<void (int milliseconds)> runHostLoopFor) :
        display (displayToUse),
        window (hostWindow),
        runHostFor (std::move (runHostLoopFor))
    {
    }

    // To a point of the host's window, in its pixels.
    void movePointerTo (int x, int y)
    {
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates (display, window, DefaultRootWindow (display), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent (display, -1, rootX, rootY, 0);
        XSync (display, False);
    }

    void click (int x, int y)
    {
        movePointerTo (x, y);
        runHostFor (100);
        XTestFakeButtonEvent (display, 1, True, 0);
        runHostFor (120);
        XTestFakeButtonEvent (display, 1, False, 0);
        runHostFor (200);
    }

    void typeKey (KeySym key)
    {
        const auto code = XKeysymToKeycode (display, key);
        XTestFakeKeyEvent (display, code, True, 0);
        runHostFor (60);
        XTestFakeKeyEvent (display, code, False, 0);
        runHostFor (60);
    }

    // Press at (x, y), then move by (dx, dy) each step, then let go.
    void drag (int x, int y, int dx, int dy, int steps)
    {
        movePointerTo (x, y);
        runHostFor (100);
        XTestFakeButtonEvent (display, 1, True, 0);
        runHostFor (100);
        for (int step = 1; step <= steps; ++step)
        {
            movePointerTo (x + dx * step, y + dy * step);
            runHostFor (40);
        }
        XTestFakeButtonEvent (display, 1, False, 0);
        runHostFor (200);
    }

private:
    Display* display;
    Window window;
    std::function<void (int)> runHostFor;
};
