// The editor window: builds and lays out the controls, runs the preset menu
// and paints the cassette face.
#include "PluginEditor.h"

#include "BinaryData.h"
#include "PresetLibrary.h"

using namespace marrowtone;

namespace
{
constexpr const char* versionText = "v" JucePlugin_VersionString;

// A circle as a polygon of 0.05-radian steps, angle 0 at twelve o'clock.
// Tracing it anticlockwise punches a hole into a clockwise outer circle.
void addTracedCircle (juce::Path& path, juce::Point<float> centre, float radius, bool clockwise)
{
    const auto pointAt = [&] (float angle)
    { return centre.getPointOnCircumference (radius, angle); };
    const auto twoPi = juce::MathConstants<float>::twoPi;
    const auto start = pointAt (0.0f);

    path.startNewSubPath (start);

    if (clockwise)
        for (float angle = 0.0f; angle < twoPi; angle += 0.05f)
            path.lineTo (pointAt (angle));
    else
        for (float angle = twoPi; angle > 0.0f; angle -= 0.05f)
            path.lineTo (pointAt (angle));

    path.lineTo (start);
    path.closeSubPath();
}

// A guide roller of radius 15 as four Bezier quarters, clockwise from the top.
void addRoller (juce::Path& path, float cx, float cy)
{
    constexpr float r = 15.0f, k = 8.25f;

    path.startNewSubPath (cx, cy - r);
    path.cubicTo (cx + k, cy - r, cx + r, cy - k, cx + r, cy);
    path.cubicTo (cx + r, cy + k, cx + k, cy + r, cx, cy + r);
    path.cubicTo (cx - k, cy + r, cx - r, cy + k, cx - r, cy);
    path.cubicTo (cx - r, cy - k, cx - k, cy - r, cx, cy - r);
    path.closeSubPath();
}

// Six 2-pixel bars, 60 degrees apart, from 15 to 25 pixels out, one of them
// straight below the centre.
juce::Path makeHubWheel (float cx, float cy)
{
    juce::Path wheel;

    for (int bar = 0; bar < 6; ++bar)
    {
        wheel.addLineSegment ({ cx, cy + 25.0f, cx, cy + 15.0f }, 2.0f);
        wheel.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi / 3.0f, cx, cy));
    }

    return wheel;
}

// The box rebuilds its text label whenever its look changes, so the label is
// looked up each time rather than kept.
bool isBeingEdited (const juce::ComboBox& box)
{
    for (auto* child : box.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label->isBeingEdited();

    return false;
}
} // namespace

TapeAudioProcessorEditor::TapeAudioProcessorEditor (TapeAudioProcessor& p, juce::AudioProcessorValueTreeState& state) :
    juce::AudioProcessorEditor (p),
    valueTreeState (state),
    tapeProcessor (p)
{
    setLookAndFeel (&userInterface);
    // One named group in the accessibility tree, holding the controls.
    setTitle (JucePlugin_Name);
    setFocusContainerType (FocusContainerType::focusContainer);

    for (size_t i = 0; i < numKnobs; ++i)
    {
        const auto& entry = parameterTable[i];
        auto& caption = captions[i];
        auto& knob = knobs[i];

        caption.setText (entry.name, juce::dontSendNotification);
        addAndMakeVisible (caption);
        addAndMakeVisible (knob);

        attachments[i] = std::make_unique<SliderAttachment> (valueTreeState, entry.id, knob);
        knob.setTextValueSuffix (entry.suffix);
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 70, 16);

        caption.attachToComponent (&knob, false);
        caption.setColour (juce::Label::textColourId, juce::Colour (palette::light));
        caption.setJustificationType (juce::Justification::centred);
        // The knob carries the caption as its name; read twice it is noise.
        caption.setAccessible (false);
    }

    addAndMakeVisible (presetBox);
    presetBox.setEditableText (true);
    presetBox.onMenuOpening = [this]
    { populatePresets(); };
    populatePresets();
    showCurrentPreset();
    presetBox.onChange = [this]
    { presetChanged(); };

    addAndMakeVisible (saveButton);
    saveButton.setButtonText ("Save");
    saveButton.setTitle ("Save preset");
    // A click leaves the keyboard where it was: in a host Space is the
    // transport, and a Save clicked with the mouse must not take it over.
    saveButton.setMouseClickGrabsKeyboardFocus (false);
    saveButton.onClick = [this]
    { saveClicked(); };

    // Without a usable document the face is simply painted without its badge.
    if (const auto svg = juce::XmlDocument::parse (juce::String::fromUTF8 (BinaryData::logo_svg, BinaryData::logo_svgSize)))
        logo = juce::Drawable::createFromSVG (*svg);

    setSize (440, 440);
    startTimer (17);

    // Presses on the controls as well as on the face.
    addMouseListener (this, true);
}

TapeAudioProcessorEditor::~TapeAudioProcessorEditor()
{
    // An open question goes with the window, answered by nobody.
    replaceQuestion.reset();

    if (windowWatchedForTab != nullptr)
        windowWatchedForTab->removeKeyListener (this);

    // The controls still refer to the look-and-feel, which is destroyed before them.
    setLookAndFeel (nullptr);
}

void TapeAudioProcessorEditor::resized()
{
    presetBox.setBounds (90, 1, 210, 28);
    saveButton.setBounds (301, 1, 49, 28);

    for (size_t i = 0; i < numKnobs; ++i)
        knobs[i].setBoundsRelative (0.2f * (float) i, 0.83f, 0.2f, 0.14f);
}

void TapeAudioProcessorEditor::buttonClicked (juce::Button*) { }

void TapeAudioProcessorEditor::timerCallback()
{
    showCurrentPreset();
    repaint();
}

// A host restore or undo renames the current preset behind the editor's back;
// the box follows within a tick, so Save never writes under a stale name.
// Text being typed is left alone until it is committed or dropped.
void TapeAudioProcessorEditor::showCurrentPreset()
{
    const auto change = tapeProcessor.getCurrentPresetChangeCount();

    if (change == shownPresetChange || isBeingEdited (presetBox))
        return;

    shownPresetChange = change;
    const auto name = tapeProcessor.getCurrentPreset();

    // The editor's own record of a refused name keeps its warning; a name
    // the host brought replaces it.
    if (name == presetBox.getText())
        return;

    clearPresetWarning();
    presetBox.setText (name, juce::dontSendNotification);
}

void TapeAudioProcessorEditor::populatePresets()
{
    presetBox.clear (juce::dontSendNotification);

    presetBox.addSectionHeading ("Factory Presets");
    int itemId = 1;
    for (const auto& preset : factoryPresets())
        presetBox.addItem (preset.name, itemId++);

    const auto firstUserId = itemId;
    presetBox.addSectionHeading ("User Presets");
    for (const auto& file : listUserPresetFiles())
        presetBox.addItem (file.getFileNameWithoutExtension(), itemId++);

    // Only a choice from the menu loads a preset, the ticked one included,
    // which is the way back to its stored sound. The box's own change
    // notification cannot tell a choice from typed text, nor a user file
    // named like a factory preset from the factory preset.
    for (juce::PopupMenu::MenuItemIterator it (*presetBox.getRootMenu()); it.next();)
        if (auto& item = it.getItem(); item.itemID != 0)
            item.action = [editor = juce::Component::SafePointer<TapeAudioProcessorEditor> (this), name = item.text,
                           section = item.itemID < firstUserId ? MenuSection::factory : MenuSection::user]
            {
                if (editor != nullptr)
                    editor->presetChosen (name, section);
            };

    // The same name may now stand at another position.
    presetBox.setText (presetBox.getText(), juce::dontSendNotification);
}

void TapeAudioProcessorEditor::presetChosen (const juce::String& name, MenuSection section)
{
    const auto loaded = section == MenuSection::factory ? loadPreset (valueTreeState, name)
                                                        : loadUserPreset (valueTreeState, name);

    // Nothing changed, so the box goes on naming the settings the user
    // hears, and a Save can never write them over the file that failed.
    if (loaded.failed())
    {
        populatePresets();
        presetBox.setText (tapeProcessor.getCurrentPreset(), juce::dontSendNotification);
        showPresetWarning ("Could not read " + name + ": " + loaded.getErrorMessage());
        return;
    }

    clearPresetWarning();
    tapeProcessor.setStoredPreset (section == MenuSection::user ? name : juce::String());
    tapeProcessor.setCurrentPreset (name);
    presetBox.setText (name, juce::dontSendNotification);
}

// Typed text, Return and clicking away only name the current settings: the
// name goes into the project, every parameter stays as the user hears it.
// A name that Save would refuse names nothing.
void TapeAudioProcessorEditor::presetChanged()
{
    const auto text = presetBox.getText();

    if (text != refusedPresetText)
        clearPresetWarning();

    // The box also reports its own text put back after a failed load: the
    // same name is no change, and a host must not be told of one.
    if (text != tapeProcessor.getCurrentPreset() && presetNameProblem (userPresetNameFor (text)).isEmpty())
        tapeProcessor.setCurrentPreset (text);
}

// Saving over the preset the settings came from is one click; saving over
// any other preset in the folder, whoever put it there, asks first.
void TapeAudioProcessorEditor::saveClicked()
{
    const auto name = userPresetNameFor (presetBox.getText());

    if (const auto problem = presetNameProblem (name); problem.isNotEmpty())
    {
        showPresetWarning (problem);
        return;
    }

    if (userPresetExists (name) && name != tapeProcessor.getStoredPreset())
        askToReplace (name);
    else
        savePreset (name);
}

// Inside the editor and asynchronous: a plug-in must never run a modal loop
// of its own inside the host's.
void TapeAudioProcessorEditor::askToReplace (const juce::String& name)
{
    // Before the question shows, which takes the focus.
    const auto askedFromTheKeyboard = saveButton.hasKeyboardFocus (false);
    replaceQuestion = std::make_unique<juce::AlertWindow> ("Replace " + name + "?",
                                                           "A preset of this name exists. Replacing it cannot be undone.",
                                                           juce::MessageBoxIconType::QuestionIcon, this);
    replaceQuestion->addButton ("Replace", 1, juce::KeyPress (juce::KeyPress::returnKey));
    replaceQuestion->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    // Tab goes round its two buttons; a screen reader reads its question.
    replaceQuestion->setTitle (replaceQuestion->getName());
    replaceQuestion->setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    addAndMakeVisible (*replaceQuestion);
    replaceQuestion->setCentrePosition (getLocalBounds().getCentre());

    const auto answered = [editor = juce::Component::SafePointer<TapeAudioProcessorEditor> (this), name,
                           askedFromTheKeyboard] (int replace)
    {
        if (editor == nullptr)
            return;

        if (replace != 0)
            editor->savePreset (name);

        // Not from inside the window's own callback. Once the question is
        // gone the focus goes back to Save if the keyboard pressed it, as a
        // keyboard user expects; a mouse user's keys stay with the host.
        juce::MessageManager::callAsync ([editor, askedFromTheKeyboard]
                                         {
                                             if (editor == nullptr)
                                                 return;

                                             editor->replaceQuestion.reset();
                                             if (askedFromTheKeyboard && editor->isShowing())
                                                 editor->saveButton.grabKeyboardFocus(); });
    };
    replaceQuestion->enterModalState (true, juce::ModalCallbackFunction::create (answered));
}

void TapeAudioProcessorEditor::savePreset (const juce::String& name)
{
    if (!saveUserPreset (valueTreeState, name))
    {
        showPresetWarning ("Could not write " + name + presetFileExtension);
        return;
    }

    clearPresetWarning();
    populatePresets();
    presetBox.setText (name, juce::dontSendNotification);
    tapeProcessor.setStoredPreset (name);
    tapeProcessor.setCurrentPreset (name);
}

// The box keeps the text that was not saved, in the warning colour, with the
// reason as its tooltip and, for an empty box, in place of the text; until
// the text changes or a preset is chosen.
void TapeAudioProcessorEditor::showPresetWarning (const juce::String& reason)
{
    if (presetBox.getText().trim().isEmpty())
        presetBox.setText ({}, juce::dontSendNotification);

    refusedPresetText = presetBox.getText();
    presetBox.setColour (juce::ComboBox::textColourId, juce::Colour (palette::warning));
    presetBox.setTooltip (reason);
    presetBox.setTextWhenNothingSelected (reason);
    announce (reason);
}

void TapeAudioProcessorEditor::clearPresetWarning()
{
    if (presetBox.getTooltip().isEmpty())
        return;

    refusedPresetText = {};
    presetBox.removeColour (juce::ComboBox::textColourId);
    presetBox.setTooltip ({});
    presetBox.setTextWhenNothingSelected ({});
}

void TapeAudioProcessorEditor::mouseDown (const juce::MouseEvent&)
{
    showsKeyboardFocus = false;
    repaint();
}

// Tab moves the focus inside the editor, or into it from the window around
// it (a Standalone app's title bar, a host's wrapper), so the window is
// watched as well.
bool TapeAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    return keyPressed (key, this);
}

bool TapeAudioProcessorEditor::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (!key.isKeyCode (juce::KeyPress::tabKey))
        return false;

    showsKeyboardFocus = true;
    repaint();

    // A window that has just opened or been switched to may hold the
    // keyboard with no control focused, where JUCE's Tab goes nowhere: it
    // enters the editor at its first control, or with Shift at its last.
    if (getCurrentlyFocusedComponent() != nullptr || !isShowing())
        return false;

    if (key.getModifiers().isShiftDown())
        knobs.back().grabKeyboardFocus();
    else
        presetBox.grabKeyboardFocus();

    return true;
}

void TapeAudioProcessorEditor::parentHierarchyChanged()
{
    auto* window = getTopLevelComponent();

    if (window == windowWatchedForTab.getComponent())
        return;

    if (windowWatchedForTab != nullptr)
        windowWatchedForTab->removeKeyListener (this);

    windowWatchedForTab = window != this ? window : nullptr;

    if (windowWatchedForTab != nullptr)
        windowWatchedForTab->addKeyListener (this);
}

// The control holding the focus: a tab stop of the editor or a button of
// the Replace question, whatever part of it (a text field) has the focus.
juce::Component* TapeAudioProcessorEditor::focusedControl() const
{
    auto* focused = getCurrentlyFocusedComponent();

    if (focused == nullptr || !isParentOf (focused))
        return nullptr;

    while (focused->getParentComponent() != this && focused->getParentComponent() != replaceQuestion.get())
        focused = focused->getParentComponent();

    return focused;
}

// A square ring inside the control, dark on the light strip and in the
// cassette's orange on the dark area; a knob's ring takes in its caption.
void TapeAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    auto* control = showsKeyboardFocus ? focusedControl() : nullptr;

    if (control == nullptr)
        return;

    auto area = getLocalArea (control->getParentComponent(), control->getBounds());

    for (size_t i = 0; i < numKnobs; ++i)
        if (control == &knobs[i])
            area = area.getUnion (captions[i].getBounds());

    g.setColour (juce::Colour (area.getBottom() <= 30 ? palette::dark : palette::body));
    g.drawRect (area.reduced (2), 2);
}

void TapeAudioProcessorEditor::paint (juce::Graphics& g)
{
    const juce::Colour light (palette::light), dark (palette::dark), body (palette::body);
    const juce::PathStrokeType stroke (2.0f);

    g.fillAll (light);
    g.setColour (dark);
    g.fillRect (0, 30, 440, 410);
    g.setColour (body);
    g.fillRect (10, 40, 420, 300);

    g.setColour (dark);
    g.drawRoundedRectangle (27.5f, 70.0f, 382.5f, 240.0f, 10.0f, 2.0f);

    if (logo != nullptr)
        logo->drawWithin (g, { 2.0f, 2.0f, 26.0f, 26.0f }, juce::RectanglePlacement::centred, 1.0f);

    g.drawFittedText (versionText, getWidth() - 35, 2, 26, 26, juce::Justification::centred, 1, 0.0f);

    juce::Path trapezoid;
    trapezoid.startNewSubPath (90.0f, 310.0f);
    trapezoid.lineTo (110.0f, 260.0f);
    trapezoid.lineTo (330.0f, 260.0f);
    trapezoid.lineTo (350.0f, 310.0f);
    g.strokePath (trapezoid, stroke);

    const juce::Point<float> leftReel (135.0f, 175.0f), rightReel (305.0f, 175.0f);

    juce::Path reels;
    addTracedCircle (reels, leftReel, 75.0f, true);
    addTracedCircle (reels, leftReel, 34.95f, false);
    addTracedCircle (reels, rightReel, 55.0f, true);
    addTracedCircle (reels, rightReel, 34.98f, false);
    addRoller (reels, 65.0f, 285.0f);
    addRoller (reels, 375.0f, 285.0f);
    g.fillPath (reels);
    g.strokePath (reels, stroke);

    juce::Path tape;
    tape.startNewSubPath (60.2f, 170.0f);
    tape.lineTo (50.0f, 285.0f);
    tape.lineTo (65.0f, 300.0f);
    tape.lineTo (375.0f, 300.0f);
    tape.lineTo (389.1f, 280.0f);
    tape.lineTo (358.5f, 162.2f);
    g.strokePath (tape, stroke);

    for (const auto& hole : { juce::Rectangle<float> (110.0f, 285.0f, 10.0f, 10.0f),
                              juce::Rectangle<float> (140.0f, 270.0f, 10.0f, 10.0f),
                              juce::Rectangle<float> (285.0f, 270.0f, 10.0f, 10.0f),
                              juce::Rectangle<float> (315.0f, 285.0f, 10.0f, 10.0f),
                              juce::Rectangle<float> (110.0f, 150.0f, 50.0f, 50.0f),
                              juce::Rectangle<float> (280.0f, 150.0f, 50.0f, 50.0f) })
        g.drawEllipse (hole, 2.0f);

    // Both wheels turn anticlockwise by one step per paint; 200 steps are one turn.
    const auto angle = -(float) frameCounter * rotationStep;
    for (const auto& reel : { leftReel, rightReel })
        g.fillPath (makeHubWheel (reel.x, reel.y), juce::AffineTransform::rotation (angle, reel.x, reel.y));

    frameCounter = frameCounter <= 198 ? frameCounter + 1 : 0;
}
