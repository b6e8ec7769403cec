// The editor inside the host's window: an X11 window on Linux, a Win32 one on
// Windows. On Linux JUCE's windows live on the X connection and message queue
// of JUCE's own event loop, which a plug-in does not run: the host's timer
// drives it instead, every 16 ms while the editor exists, and without the
// host's timer-support there is no editor. On Windows the host's own message
// loop delivers JUCE's window messages, as for the VST3.
// Sizes towards the host are physical pixels, which JUCE's windows inside a
// plug-in draw one to one: on X11 the host tells the scale of its screen
// through set_scale; on Windows the editor takes the DPI of the monitor the
// host's window is on, and the host's set_scale is not needed.
#pragma once

#include <clap/ext/gui.h>
#include <clap/ext/timer-support.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace marrowtone::clap
{
class ScaledEditor;
class MonitorScale;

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
    const clap_host_t& host;
    const clap_host_timer_support_t* timers;
    clap_id timerId = CLAP_INVALID_ID;
    std::unique_ptr<ScaledEditor> content;
#if JUCE_WINDOWS
    std::unique_ptr<MonitorScale> monitorScale;

    void askHostForNewSize();
#endif
};
} // namespace marrowtone::clap
