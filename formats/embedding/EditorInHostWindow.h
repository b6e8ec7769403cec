// The editor inside a host's window, as every format we wrap embeds it: an
// X11 window on Linux, a Win32 one on Windows. What differs between formats
// (how the host names its window, how it is told of a new size, whose timer
// runs JUCE's loop) stays in the format's wrapper.
// Sizes are physical pixels, which JUCE's windows inside a plug-in draw one
// to one: on X11 the host tells the scale of its screen; on Windows the
// editor takes the DPI of the monitor the host's window is on.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace marrowtone::embedding
{
class ScaledEditor;
class MonitorScale;

class EditorInHostWindow
{
public:
    // Whether the host gives the scale (X11) or the monitor does (Windows).
    static const bool hostGivesScale;

    explicit EditorInHostWindow (juce::AudioProcessor& processor);
    ~EditorInHostWindow();

    // False when the processor made no editor; nothing else then works.
    bool hasEditor() const;

    // Puts the editor into the host's window (an X11 window id or an HWND).
    // On Windows sizeChanged is called whenever the editor has taken the DPI
    // of another monitor and wants a window of another size.
    bool embedInto (void* hostWindow, std::function<void()> sizeChanged);
    // The editor's own window inside the host's, once embedded.
    void* nativeWindow() const;

    bool setVisible (bool visible);

    int width() const;
    int height() const;

    // False where the monitor gives the scale (Windows), or for a scale
    // outside what a desktop offers.
    bool setScale (double scale);

    EditorInHostWindow (const EditorInHostWindow&) = delete;
    EditorInHostWindow& operator= (const EditorInHostWindow&) = delete;

private:
    std::unique_ptr<ScaledEditor> content;
#if JUCE_WINDOWS
    std::unique_ptr<MonitorScale> monitorScale;
#endif
};
} // namespace marrowtone::embedding
