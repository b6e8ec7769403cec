/*
 * Shows the processor's editor in a window the host owns, and lets the host's timer drive JUCE's
 * event loop where the platform needs it. The constructor registers that timer before it makes the
 * window, and if the timer is refused the window stays empty. Calls for parent, visibility, size
 * and scale go through isRunning first, so without an editor they answer false or 0.
 */
#include "EmbeddedEditor.h"

#include "HostDrivenEventLoop.h"

#include <cstring>

namespace marrowtone::clap
{
#if JUCE_WINDOWS
const char* const EmbeddedEditor::windowApi = CLAP_WINDOW_API_WIN32;
#else
const char* const EmbeddedEditor::windowApi = CLAP_WINDOW_API_X11;
#endif

bool EmbeddedEditor::canRunWith (const clap_host_timer_support_t* timers)
{
    return !embedding::needsHostTicks || timers != nullptr;
}

EmbeddedEditor::EmbeddedEditor (juce::AudioProcessor& processor, const clap_host_t& hostToUse, const clap_host_timer_support_t* timersToUse) :
    host (hostToUse),
    timers (timersToUse)
{
    if (embedding::needsHostTicks)
    {
        if (!canRunWith (timers) || !timers->register_timer (&host, (uint32_t) embedding::hostTickMs, &timerId))
        {
            // The host may have written an id before refusing; resetting it keeps the destructor
            // from unregistering a timer that was never granted.
            timerId = CLAP_INVALID_ID;
            return;
        }
    }

    window.emplace (processor);
}

// The editor goes before its timer: its last messages still find the loop.
EmbeddedEditor::~EmbeddedEditor()
{
    window.reset();

    if (timerId != CLAP_INVALID_ID)
        timers->unregister_timer (&host, timerId);
}

bool EmbeddedEditor::isRunning() const { return window.has_value() && window->hasEditor(); }

bool EmbeddedEditor::isApiSupported (const char* api, bool isFloating)
{
    return !isFloating && api != nullptr && std::strcmp (api, windowApi) == 0;
}

bool EmbeddedEditor::setParent (const clap_window_t& parent)
{
#if JUCE_WINDOWS
    auto* const native = parent.win32;
#else
    auto* const native = reinterpret_cast<void*> (parent.x11);
#endif
    // The api is compared before the handle is used, since the handle comes from a union that only
    // api tells apart. The lambda may hold this because window is a member and goes first in the
    // destructor.
    return isRunning() && isApiSupported (parent.api, false)
        && window->embedInto (native, [this]
                              { askHostForNewSize(); });
}

void EmbeddedEditor::askHostForNewSize()
{
    // The host's gui extension is optional, so the request is dropped when any step to it is
    // missing.
    const auto* const hostGui = host.get_extension != nullptr ? static_cast<const clap_host_gui_t*> (host.get_extension (&host, CLAP_EXT_GUI)) : nullptr;
    if (hostGui != nullptr && hostGui->request_resize != nullptr)
        hostGui->request_resize (&host, width(), height());
}

bool EmbeddedEditor::show() { return isRunning() && window->setVisible (true); }
bool EmbeddedEditor::hide() { return isRunning() && window->setVisible (false); }

uint32_t EmbeddedEditor::width() const { return isRunning() ? (uint32_t) window->width() : 0; }
uint32_t EmbeddedEditor::height() const { return isRunning() ? (uint32_t) window->height() : 0; }

bool EmbeddedEditor::setScale (double scale) { return isRunning() && window->setScale (scale); }

bool EmbeddedEditor::ownsTimer (clap_id id) const { return id != CLAP_INVALID_ID && id == timerId; }

void EmbeddedEditor::onTimer() { embedding::runHostTick(); }
} // namespace marrowtone::clap
