// Input as a person gives it: presses of a realistic length with the message
// loop running while the button is held, typed keys and Return, all
// delivered through the window's peer as the platform's own events are, so
// focus changes, modal fields and asynchronous updates happen as they do for
// a user. The target must be on screen (OnScreenEditor).
#pragma once

#include "OnScreenEditor.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace person
{
// The times a person's events carry. JUCE tells a double click from two
// clicks, and a press from a long press, by these times alone, as a window
// system stamps events when the hand makes them. A gesture starts now; each
// later event of it comes its own interval after the one before, however
// late a loaded machine delivers the events in between. The stamps never run
// ahead of the clock, so the next gesture's are later still.
class Gesture
{
public:
    juce::int64 now() const { return time; }
    juce::int64 after (int milliseconds)
    {
        time += milliseconds;
        return time;
    }

private:
    juce::int64 time = juce::Time::currentTimeMillis();
};

// JUCE reads a mouse's position back from the X pointer whenever a modal
// field closes (as the preset box's text does when a press lands on Save).
// So the stand-in window is first moved to put the spot under the pointer,
// as a person moves the mouse there; the pointer itself is left alone, for
// other programs on a shared display may be using it.
inline void sendMouse (juce::Component& target, juce::Point<int> where, juce::ModifierKeys buttons, juce::int64 whenMilliseconds)
{
    auto* peer = target.getPeer();
    ASSERT_NE (peer, nullptr) << "put the component on screen first";

    auto& window = peer->getComponent();
    const auto inWindow = window.getLocalPoint (&target, where);
    window.setTopLeftPosition (juce::Desktop::getMousePosition() - inWindow);

    juce::ModifierKeys::currentModifiers = buttons;
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inWindow.toFloat(), buttons,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            whenMilliseconds);
}

// Moves there, presses the left button, holds it for heldMilliseconds while
// the message loop runs, and lets go; with keys such as Alt held throughout.
inline void press (juce::Component& target, juce::Point<int> where, int heldMilliseconds = 120, int heldKeys = 0)
{
    const juce::ModifierKeys keys (heldKeys), left (heldKeys | juce::ModifierKeys::leftButtonModifier);

    Gesture gesture;
    sendMouse (target, where, keys, gesture.now());
    pumpMessages (20);
    sendMouse (target, where, left, gesture.after (20));
    pumpMessages (heldMilliseconds);
    sendMouse (target, where, keys, gesture.after (heldMilliseconds));
    pumpMessages (20);
}

inline void press (juce::Component& target, int heldMilliseconds = 120)
{
    press (target, target.getLocalBounds().getCentre(), heldMilliseconds);
}

// Two presses at one spot, 120 ms apart: well inside JUCE's 400 ms
// double-click window, whatever the message loop takes in between.
inline void doubleClick (juce::Component& target)
{
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    const auto centre = target.getLocalBounds().getCentre();
    Gesture gesture;

    for (int i = 0; i < 2; ++i)
    {
        sendMouse (target, centre, left, i == 0 ? gesture.now() : gesture.after (60));
        pumpMessages (60);
        sendMouse (target, centre, {}, gesture.after (60));
        pumpMessages (60);
    }
}

inline void key (juce::Component& anywhereOnScreen, const juce::KeyPress& keyPress)
{
    auto* peer = anywhereOnScreen.getPeer();
    ASSERT_NE (peer, nullptr) << "put the component on screen first";

    peer->handleKeyPress (keyPress);
    pumpMessages (15);
}

// Each character as its own key press, to whatever has the keyboard focus.
inline void type (juce::Component& anywhereOnScreen, const juce::String& text)
{
    for (auto character : text)
        key (anywhereOnScreen, juce::KeyPress ((int) character, {}, character));
}

inline void pressReturn (juce::Component& anywhereOnScreen)
{
    key (anywhereOnScreen, juce::KeyPress (juce::KeyPress::returnKey));
}

// Opens the box's menu and picks the item with the arrow keys and Return;
// the last item of that text, so a user preset named like a factory preset
// is reached. The menu closes itself in a process that owns no focused X
// window, as a test process does, so it is opened and used within one turn
// of the message loop; what the choice sets off is then delivered by the loop
// as usual. whileOpen runs with the menu open, as the world goes on.
inline void chooseFromMenu (juce::ComboBox& box, const juce::String& itemText,
                            const std::function<void()>& whileOpen = {})
{
    ignoreXErrorsAsHostsDo();

    box.showPopup();
    auto* menu = juce::Component::getCurrentlyModalComponent();
    ASSERT_NE (menu, nullptr);
    ASSERT_NE (menu->getPeer(), nullptr);

    // Opening the menu may have brought its list up to date. The ticked item
    // starts highlighted; with none ticked the first Down highlights the
    // first item. The menu skips its headings itself.
    const auto from = box.indexOfItemId (box.getSelectedId());
    int target = -1;
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemText (i) == itemText)
            target = i;

    if (target < 0)
    {
        menu->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
        pumpMessages();
        FAIL() << itemText << " is not in the menu";
    }

    if (whileOpen != nullptr)
        whileOpen();

    const auto direction = target > from ? juce::KeyPress::downKey : juce::KeyPress::upKey;
    for (int step = 0; step < std::abs (target - from); ++step)
        menu->getPeer()->handleKeyPress (juce::KeyPress (direction));

    menu->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages();
}
} // namespace person
