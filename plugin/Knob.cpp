#include "Knob.h"

#include "FocusReturn.h"

#include <cmath>
#include <functional>
#include <utility>

using namespace marrowtone;

namespace
{
// Parameter values sit on a grid of 0.01 in float; this much of a step
// counts as already on the step's own grid.
constexpr double onGrid = 1.0e-4;

juce::String spokenNumber (double value, bool isInteger)
{
    if (isInteger)
        return juce::String (juce::roundToInt (value));

    // Two decimals as the value box shows them, without the zeros a voice
    // would read out.
    auto text = juce::String (value, 2);
    text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return text == "-0" ? juce::String ("0") : text;
}

class KnobAccessibilityHandler : public juce::AccessibilityHandler
{
public:
    KnobAccessibilityHandler (Knob& knob, std::function<void (double)> change, double step) :
        juce::AccessibilityHandler (knob, juce::AccessibilityRole::slider, {},
                                    { std::make_unique<Value> (knob, std::move (change), step) })
    {
    }

private:
    class Value : public juce::AccessibilityValueInterface
    {
    public:
        Value (Knob& k, std::function<void (double)> c, double s) :
            knob (k),
            change (std::move (c)),
            step (s)
        {
        }

        bool isReadOnly() const override { return false; }
        double getCurrentValue() const override { return knob.getValue(); }
        void setValue (double newValue) override { change (newValue); }
        juce::String getCurrentValueAsString() const override { return knob.getSpokenValue(); }
        void setValueAsString (const juce::String& text) override { change (text.getDoubleValue()); }
        AccessibleValueRange getRange() const override { return { { knob.getMinimum(), knob.getMaximum() }, step }; }

    private:
        Knob& knob;
        std::function<void (double)> change;
        double step;
    };
};
} // namespace

Knob::Knob (const ParameterDefinition& definition, const KnobSteps& keySteps) :
    parameter (definition),
    steps (keySteps)
{
    setWantsKeyboardFocus (true);
    setTitle (parameter.name);

    const auto unit = juce::String (" ") + parameter.suffix;
    setHelpText ("Arrow keys by " + spokenNumber (steps.step, false) + unit + ", with Shift by "
                 + spokenNumber (steps.fine, false) + unit + ", Page Up and Down by " + spokenNumber (steps.large, false)
                 + unit + "; Home and End to the ends, Delete to the default, Enter to type a value");
}

juce::String Knob::getSpokenValue() const
{
    return spokenNumber (getValue(), parameter.isInteger) + " " + parameter.suffix;
}

// The value box is reached through its knob (Enter), so it is no tab stop of
// its own, and typing that began with Enter ends back on the knob. The
// slider makes a new box whenever the look changes.
void Knob::lookAndFeelChanged()
{
    juce::Slider::lookAndFeelChanged();

    for (auto* child : getChildren())
        if (auto* valueBox = dynamic_cast<juce::Label*> (child))
        {
            valueBox->setWantsKeyboardFocus (false);
            valueBox->onEditorHide = [this]
            {
                if (std::exchange (typingFromKeyboard, false))
                    takeFocusBackWhenFree (*this);
            };
        }
}

// The W3C slider keys. Other modifiers are left to the host's shortcuts.
bool Knob::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();
    if (modifiers.isCtrlDown() || modifiers.isAltDown() || modifiers.isCommandDown())
        return false;

    const auto step = modifiers.isShiftDown() ? steps.fine : steps.step;

    if (key.isKeyCode (juce::KeyPress::upKey) || key.isKeyCode (juce::KeyPress::rightKey))
        stepBy (step);
    else if (key.isKeyCode (juce::KeyPress::downKey) || key.isKeyCode (juce::KeyPress::leftKey))
        stepBy (-step);
    else if (key.isKeyCode (juce::KeyPress::pageUpKey))
        stepBy (steps.large);
    else if (key.isKeyCode (juce::KeyPress::pageDownKey))
        stepBy (-steps.large);
    else if (key.isKeyCode (juce::KeyPress::homeKey))
        changeTo (getMinimum());
    else if (key.isKeyCode (juce::KeyPress::endKey))
        changeTo (getMaximum());
    else if (key.isKeyCode (juce::KeyPress::deleteKey) || key.isKeyCode (juce::KeyPress::backspaceKey))
        changeTo (parameter.defaultValue);
    else if (key.isKeyCode (juce::KeyPress::returnKey))
    {
        typingFromKeyboard = true;
        showTextBox();
    }
    else
        return false;

    return true;
}

// To the next multiple of the step in that direction, so that values read
// as round numbers however the knob was set before.
void Knob::stepBy (double step)
{
    const auto position = getValue() / std::abs (step);
    const auto multiple = step > 0.0 ? std::floor (position + onGrid) + 1.0 : std::ceil (position - onGrid) - 1.0;
    changeTo (multiple * std::abs (step));
}

// One complete gesture per change, so a host records it as one automation
// point and one undo step; none when the knob is already there.
void Knob::changeTo (double newValue)
{
    const auto target = juce::jlimit (getMinimum(), getMaximum(), newValue);

    if (std::abs (target - getValue()) < getInterval() / 2.0)
        return;

    ScopedDragNotification gesture (*this);
    setValue (target, juce::sendNotificationSync);
}

std::unique_ptr<juce::AccessibilityHandler> Knob::createAccessibilityHandler()
{
    return std::make_unique<KnobAccessibilityHandler> (
        *this, [this] (double value)
        { changeTo (value); },
        steps.step);
}
