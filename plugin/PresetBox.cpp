#include "PresetBox.h"

#include "FocusReturn.h"

#include <utility>

namespace
{
constexpr const char* accessibleName = "Preset";

class PresetBoxAccessibilityHandler : public juce::AccessibilityHandler
{
public:
    explicit PresetBoxAccessibilityHandler (PresetBox& presetBox) :
        juce::AccessibilityHandler (presetBox, juce::AccessibilityRole::comboBox,
                                    juce::AccessibilityActions()
                                        .addAction (juce::AccessibilityActionType::press, [&presetBox]
                                                    { presetBox.showPopup(); })
                                        .addAction (juce::AccessibilityActionType::showMenu, [&presetBox]
                                                    { presetBox.showPopup(); }),
                                    { std::make_unique<ShownName> (presetBox) }),
        box (presetBox)
    {
    }

    juce::AccessibleState getCurrentState() const override
    {
        const auto state = juce::AccessibilityHandler::getCurrentState().withExpandable();
        return box.isPopupActive() ? state.withExpanded() : state.withCollapsed();
    }

    // Why the last name was not saved or the last preset not read, for as
    // long as the box shows that name.
    juce::String getHelp() const override { return box.getTooltip(); }

private:
    class ShownName : public juce::AccessibilityTextValueInterface
    {
    public:
        explicit ShownName (PresetBox& b) :
            box (b)
        {
        }

        bool isReadOnly() const override { return true; }
        juce::String getCurrentValueAsString() const override { return box.getText(); }
        void setValueAsString (const juce::String&) override { }

    private:
        PresetBox& box;
    };

    PresetBox& box;
};
} // namespace

PresetBox::PresetBox()
{
    setTitle (accessibleName);
    // The name field belongs to the box in the accessibility tree rather
    // than standing beside it as a second, unnamed control.
    setFocusContainerType (FocusContainerType::focusContainer);
    watchNameField();
}

void PresetBox::showPopup()
{
    if (onMenuOpening != nullptr)
        onMenuOpening();

    juce::ComboBox::showPopup();
}

bool PresetBox::opensTheMenu (const juce::KeyPress& key)
{
    return key.isKeyCode (juce::KeyPress::downKey) || key.isKeyCode (juce::KeyPress::upKey)
        || key.isKeyCode (juce::KeyPress::F4Key);
}

// With the name not being typed. The combo box's own arrow keys would step
// through the list and only rename the sound; here they open the menu, where
// a choice loads. Return types a name, as a click does.
bool PresetBox::keyPressed (const juce::KeyPress& key)
{
    if (opensTheMenu (key) || key == juce::KeyPress (juce::KeyPress::spaceKey))
    {
        showPopup();
        return true;
    }

    if (key == juce::KeyPress (juce::KeyPress::returnKey))
    {
        if (auto* field = nameField())
            field->showEditor();
        return true;
    }

    return key.isKeyCode (juce::KeyPress::leftKey) || key.isKeyCode (juce::KeyPress::rightKey);
}

// While the name is being typed: the text editor would take the arrows as
// caret moves, so the menu keys are caught before it; the typed name is
// committed first, as a click on the box's arrow does.
bool PresetBox::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (!opensTheMenu (key))
        return false;

    if (auto* field = nameField())
        field->hideEditor (false);

    showPopup();
    return true;
}

// The combo box makes a new name field whenever its look changes.
void PresetBox::lookAndFeelChanged()
{
    juce::ComboBox::lookAndFeelChanged();
    watchNameField();
}

void PresetBox::watchNameField()
{
    auto* field = nameField();
    if (field == nullptr)
        return;

    field->onEditorShow = [this, field]
    {
        typingFromKeyboard = !clicked;

        if (auto* editor = field->getCurrentTextEditor())
        {
            editor->setTitle (accessibleName);
            editor->addKeyListener (this);
        }
    };
    field->onEditorHide = [this]
    {
        if (std::exchange (typingFromKeyboard, false))
            takeFocusBackWhenFree (*this);
    };
}

// The box hears the presses on its name field too.
void PresetBox::mouseDown (const juce::MouseEvent& e)
{
    clicked = true;
    juce::ComboBox::mouseDown (e);
}

void PresetBox::mouseUp (const juce::MouseEvent& e)
{
    juce::ComboBox::mouseUp (e);
    clicked = false;
}

juce::Label* PresetBox::nameField() const
{
    for (auto* child : getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;

    return nullptr;
}

std::unique_ptr<juce::AccessibilityHandler> PresetBox::createAccessibilityHandler()
{
    return std::make_unique<PresetBoxAccessibilityHandler> (*this);
}
