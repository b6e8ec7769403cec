#include "EmbeddedEditor.h"

#include <cmath>
#include <cstring>
#include <functional>

#if JUCE_WINDOWS
struct HWND__;

namespace juce
{
// How JUCE's VST3 wrapper reads the DPI of the host's window: JUCE's own
// windows inside a plug-in take no DPI of their own.
double getScaleFactorForWindow (HWND__*);
} // namespace juce
#endif

#if JUCE_LINUX
namespace juce
{
// JUCE's own plug-in wrappers drive its Linux event loop with this when the
// host owns the main loop; it handles queued messages, timers and X events.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce
#endif

namespace marrowtone::clap
{
namespace
{
// About 60 frames a second, enough for the editor's 17 ms hub animation.
constexpr uint32_t timerPeriodMs = 16;

#if JUCE_LINUX
// Bounds one tick's work, so a flood of X events cannot hold the host's
// main thread.
constexpr int mostEventsPerTick = 256;
#endif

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
// another monitor hears nothing of it; the host is asked for the new size.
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
        newScaleTaken();
    }

    ScaledEditor& editor;
    HWND__* const hostWindow;
    std::function<void()> newScaleTaken;
    double current = 1.0;
};

const char* const EmbeddedEditor::windowApi = CLAP_WINDOW_API_WIN32;
constexpr bool needsHostTimer = false;
constexpr bool hostGivesScale = false;
#else
const char* const EmbeddedEditor::windowApi = CLAP_WINDOW_API_X11;
constexpr bool needsHostTimer = true;
constexpr bool hostGivesScale = true;
#endif

bool EmbeddedEditor::canRunWith (const clap_host_timer_support_t* timers)
{
    return !needsHostTimer || timers != nullptr;
}

EmbeddedEditor::EmbeddedEditor (juce::AudioProcessor& processor, const clap_host_t& hostToUse, const clap_host_timer_support_t* timersToUse) :
    host (hostToUse),
    timers (timersToUse)
{
    if (needsHostTimer)
    {
        if (!canRunWith (timers) || !timers->register_timer (&host, timerPeriodMs, &timerId))
        {
            timerId = CLAP_INVALID_ID;
            return;
        }
    }

    if (std::unique_ptr<juce::AudioProcessorEditor> editor { processor.createEditorIfNeeded() })
        content = std::make_unique<ScaledEditor> (std::move (editor));
}

EmbeddedEditor::~EmbeddedEditor()
{
#if JUCE_WINDOWS
    monitorScale.reset();
#endif
    content.reset();

    if (timerId != CLAP_INVALID_ID)
        timers->unregister_timer (&host, timerId);
}

bool EmbeddedEditor::isRunning() const { return content != nullptr; }

bool EmbeddedEditor::isApiSupported (const char* api, bool isFloating)
{
    return !isFloating && api != nullptr && std::strcmp (api, windowApi) == 0;
}

bool EmbeddedEditor::setParent (const clap_window_t& window)
{
#if JUCE_WINDOWS
    auto* const parent = window.win32;
#else
    auto* const parent = reinterpret_cast<void*> (window.x11);
#endif
    if (content == nullptr || !isApiSupported (window.api, false) || parent == nullptr)
        return false;

    content->addToDesktop (0, parent);
    content->setVisible (true);
#if JUCE_WINDOWS
    monitorScale = std::make_unique<MonitorScale> (*content, parent, [this]
                                                   { askHostForNewSize(); });
#endif
    return true;
}

#if JUCE_WINDOWS
void EmbeddedEditor::askHostForNewSize()
{
    const auto* const hostGui = host.get_extension != nullptr ? static_cast<const clap_host_gui_t*> (host.get_extension (&host, CLAP_EXT_GUI)) : nullptr;
    if (hostGui != nullptr && hostGui->request_resize != nullptr)
        hostGui->request_resize (&host, width(), height());
}
#endif

bool EmbeddedEditor::show()
{
    if (content == nullptr)
        return false;

    content->setVisible (true);
    return true;
}

bool EmbeddedEditor::hide()
{
    if (content == nullptr)
        return false;

    content->setVisible (false);
    return true;
}

uint32_t EmbeddedEditor::width() const { return content != nullptr ? (uint32_t) content->getWidth() : 0; }
uint32_t EmbeddedEditor::height() const { return content != nullptr ? (uint32_t) content->getHeight() : 0; }

bool EmbeddedEditor::setScale (double scale)
{
    if (content == nullptr || !hostGivesScale || !std::isfinite (scale) || scale < smallestScale || scale > largestScale)
        return false;

    content->setScale ((float) scale);
    return true;
}

bool EmbeddedEditor::ownsTimer (clap_id id) const { return id != CLAP_INVALID_ID && id == timerId; }

void EmbeddedEditor::onTimer()
{
#if JUCE_LINUX
    for (int i = 0; i < mostEventsPerTick; ++i)
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            break;
#endif
}
} // namespace marrowtone::clap
