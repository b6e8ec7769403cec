#include "EmbeddedEditor.h"

#include <cstring>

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
} // namespace

#if JUCE_WINDOWS
const char* const EmbeddedEditor::windowApi = CLAP_WINDOW_API_WIN32;
constexpr bool needsHostTimer = false;
#else
const char* const EmbeddedEditor::windowApi = CLAP_WINDOW_API_X11;
constexpr bool needsHostTimer = true;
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

    editor.reset (processor.createEditorIfNeeded());
}

EmbeddedEditor::~EmbeddedEditor()
{
    editor.reset();

    if (timerId != CLAP_INVALID_ID)
        timers->unregister_timer (&host, timerId);
}

bool EmbeddedEditor::isRunning() const { return editor != nullptr; }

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
    if (editor == nullptr || !isApiSupported (window.api, false) || parent == nullptr)
        return false;

    editor->addToDesktop (0, parent);
    editor->setVisible (true);
    return true;
}

bool EmbeddedEditor::show()
{
    if (editor == nullptr)
        return false;

    editor->setVisible (true);
    return true;
}

bool EmbeddedEditor::hide()
{
    if (editor == nullptr)
        return false;

    editor->setVisible (false);
    return true;
}

uint32_t EmbeddedEditor::width() const { return editor != nullptr ? (uint32_t) editor->getWidth() : 0; }
uint32_t EmbeddedEditor::height() const { return editor != nullptr ? (uint32_t) editor->getHeight() : 0; }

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
