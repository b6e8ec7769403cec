#include "EditorInHostWindow.h"

#include <cmath>

#if JUCE_WINDOWS
struct HWND__;

namespace juce
{
// How JUCE's VST3 wrapper reads the DPI of the host's window: JUCE's own
// windows inside a plug-in take no DPI of their own.
double getScaleFactorForWindow (HWND__*);
} // namespace juce
#endif

namespace marrowtone::embedding
{
namespace
{
// Desktops scale from 100 % up to 300 %, a few to 400 %.
constexpr double smallestScale = 1.0, largestScale = 4.0;
} // namespace

// The component the host's window holds, with the editor inside. JUCE
// scales an editor by a transform, and a component that is itself a window
// ignores its transform, so the editor sits one level down and this one
// takes the editor's scaled size.
class ScaledEditor final : public juce::Component
{
public:
    explicit ScaledEditor (std::unique_ptr<juce::AudioProcessorEditor> editorToShow) :
        editor (std::move (editorToShow))
    {
        addAndMakeVisible (*editor);
        fitToEditor();
    }

    void setScale (float scale)
    {
        editor->setScaleFactor (scale);
        fitToEditor();
    }

    void childBoundsChanged (juce::Component*) override { fitToEditor(); }

private:
    void fitToEditor()
    {
        const auto scaled = editor->getBoundsInParent();
        setSize (scaled.getRight(), scaled.getBottom());
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

#if JUCE_WINDOWS
// The editor at the DPI of the monitor the host's window is on, looked up
// again now and then as JUCE's VST3 wrapper does, since a window moved to
// another monitor hears nothing of it.
class MonitorScale final : private juce::Timer
{
public:
    MonitorScale (ScaledEditor& editorToScale, void* hostWindowToFollow, std::function<void()> onNewScale) :
        editor (editorToScale),
        hostWindow (static_cast<HWND__*> (hostWindowToFollow)),
        newScaleTaken (std::move (onNewScale))
    {
        timerCallback();
        startTimer (lookupPeriodMs);
    }

private:
    static constexpr int lookupPeriodMs = 500;

    void timerCallback() override
    {
        const auto scale = juce::getScaleFactorForWindow (hostWindow);
        if (scale <= 0.0 || juce::approximatelyEqual (scale, current))
            return;

        current = scale;
        editor.setScale ((float) scale);
        if (newScaleTaken)
            newScaleTaken();
    }

    ScaledEditor& editor;
    HWND__* const hostWindow;
    std::function<void()> newScaleTaken;
    double current = 1.0;
};

const bool EditorInHostWindow::hostGivesScale = false;
#else
const bool EditorInHostWindow::hostGivesScale = true;
#endif

EditorInHostWindow::EditorInHostWindow (juce::AudioProcessor& processor)
{
    if (std::unique_ptr<juce::AudioProcessorEditor> editor { processor.createEditorIfNeeded() })
        content = std::make_unique<ScaledEditor> (std::move (editor));
}

// The monitor's scale goes first: it refers to the editor.
EditorInHostWindow::~EditorInHostWindow() = default;

bool EditorInHostWindow::hasEditor() const { return content != nullptr; }

bool EditorInHostWindow::embedInto (void* hostWindow, [[maybe_unused]] std::function<void()> sizeChanged)
{
    if (content == nullptr || hostWindow == nullptr)
        return false;

    content->addToDesktop (0, hostWindow);
    content->setVisible (true);
#if JUCE_WINDOWS
    monitorScale = std::make_unique<MonitorScale> (*content, hostWindow, std::move (sizeChanged));
#endif
    return true;
}

void* EditorInHostWindow::nativeWindow() const
{
    return content != nullptr && content->isOnDesktop() ? content->getWindowHandle() : nullptr;
}

bool EditorInHostWindow::setVisible (bool visible)
{
    if (content == nullptr)
        return false;

    content->setVisible (visible);
    return true;
}

int EditorInHostWindow::width() const { return content != nullptr ? content->getWidth() : 0; }
int EditorInHostWindow::height() const { return content != nullptr ? content->getHeight() : 0; }

bool EditorInHostWindow::setScale (double scale)
{
    if (content == nullptr || !hostGivesScale || !std::isfinite (scale) || scale < smallestScale || scale > largestScale)
        return false;

    content->setScale ((float) scale);
    return true;
}
} // namespace marrowtone::embedding
