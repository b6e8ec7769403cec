// The editor in a CLAP host's window: the shared embedding, with the CLAP's
// names for the window system and its timers. On Linux the host's timer runs
// JUCE's loop while the editor exists, and without the host's timer-support
// there is no editor. On X11 the host tells the scale of its screen through
// set_scale; on Windows the editor takes the DPI of the monitor the host's
// window is on, and the host's set_scale is not needed.
#pragma once

#include "EditorInHostWindow.h"

#include <clap/ext/gui.h>
#include <clap/ext/timer-support.h>

#include <optional>

namespace marrowtone::clap
{
class EmbeddedEditor
{
public:
    // The window system this build embeds into (CLAP_WINDOW_API_X11 or
    // CLAP_WINDOW_API_WIN32).
    static const char* const windowApi;

    // Whether the editor can run with what the host offers: on Linux only
    // with its timers (null when it has none usable).
    static bool canRunWith (const clap_host_timer_support_t* timers);

    EmbeddedEditor (juce::AudioProcessor& processor, const clap_host_t& host, const clap_host_timer_support_t* timers);
    ~EmbeddedEditor();

    // False when the host refused a needed timer; the editor is then not usable.
    bool isRunning() const;

    bool setParent (const clap_window_t& window);
    bool show();
    bool hide();
    // The size of the host's window the editor fills, in physical pixels.
    uint32_t width() const;
    uint32_t height() const;

    // False where the window system gives the scale itself (Windows), or for
    // a scale outside what a desktop offers.
    bool setScale (double scale);

    bool ownsTimer (clap_id timerId) const;
    void onTimer();

    static bool isApiSupported (const char* api, bool isFloating);

    EmbeddedEditor (const EmbeddedEditor&) = delete;
    EmbeddedEditor& operator= (const EmbeddedEditor&) = delete;

private:
    void askHostForNewSize();

    const clap_host_t& host;
    const clap_host_timer_support_t* timers;
    clap_id timerId = CLAP_INVALID_ID;
    std::optional<embedding::EditorInHostWindow> window;
};
} // namespace marrowtone::clap
