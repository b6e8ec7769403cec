// When a text field that a control opened for typing closes, JUCE gives the
// keyboard focus away rather than back to the control, which would leave a
// keyboard user nowhere: the control takes it back, unless another control
// or another window has it by then.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

inline void takeFocusBackWhenFree (juce::Component& control)
{
    juce::MessageManager::callAsync ([control = juce::Component::SafePointer<juce::Component> (&control)]
                                     {
                                         if (control == nullptr || !control->isShowing()
                                             || juce::Component::getCurrentlyFocusedComponent() != nullptr)
                                             return;

                                         if (auto* peer = control->getPeer(); peer != nullptr && peer->isFocused())
                                             control->grabKeyboardFocus(); });
}
