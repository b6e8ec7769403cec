// The editor in an LV2 host's window. It edits a processor of its own, which
// never plays: every change of the editor (a knob, a key, a typed value, a
// preset) goes to the host as a write to the parameter's control port, inside
// a touch where the host offers one, and what the host sets on a port moves
// the editor's knob. So the host's ports stay the one truth, with or without
// access to the instance that plays. With that access the editor also shares
// the preset name with the playing processor and, after a restored state the
// ports do not show, writes the playing values to the ports.
#pragma once

#include "EditorInHostWindow.h"
#include "InstanceView.h"
#include "Lv2Ports.h"
#include "PluginProcessor.h"

#include <lv2/ui/ui.h>

#include <array>
#include <optional>

namespace marrowtone::lv2
{
// What the host offers the editor; all but the parent window are optional.
struct Lv2EditorHost
{
    void* parentWindow = nullptr;
    LV2UI_Write_Function write = nullptr;
    LV2UI_Controller controller = nullptr;
    const LV2UI_Resize* resize = nullptr;
    const LV2UI_Touch* touch = nullptr;
    InstanceView* instance = nullptr;
    std::optional<double> scale;
};

class Lv2Editor : private juce::AudioProcessorListener
{
public:
    // [UI thread] The host's UI thread is JUCE's message thread from here on.
    explicit Lv2Editor (const Lv2EditorHost& host);
    ~Lv2Editor() override;

    // False when the editor could not be put into the host's window.
    bool isOpen() const;
    // The editor's own window, the host's LV2UI_Widget.
    void* widget() const;

    // A value the host shows on a port, sent on to the editor's processor
    // only: it is no change of the editor's to write back.
    void portEvent (uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer);

    // The host's idle call: JUCE's loop, and what the playing instance changed.
    void idle();

    // A scale the host gives after opening; false for one outside what a
    // desktop offers. The host is asked for the new size.
    bool setScale (double scale);
    std::optional<double> scale() const { return currentScale; }

    Lv2Editor (const Lv2Editor&) = delete;
    Lv2Editor& operator= (const Lv2Editor&) = delete;

private:
    static constexpr auto parameterCount = parameterTable.size();

    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { }

    juce::RangedAudioParameter& parameter (size_t parameterIndex) const;
    void writePort (size_t parameterIndex, float plainValue);
    void touchPort (size_t parameterIndex, bool grabbed);
    void tellHostTheSize();
    void sharePresetName();
    void bringPortsToThePlayingSound();

    const Lv2EditorHost host;
    // JUCE's message manager lives as long as any editor or instance does.
    juce::ScopedJuceInitialiser_GUI juce;
    TapeAudioProcessor processor;
    std::optional<embedding::EditorInHostWindow> window;
    std::optional<double> currentScale;

    // What the ports showed the editor; NaN until the host has said.
    std::array<float, parameterCount> portValues;
    std::array<bool, parameterCount> inGesture {};
    bool settingFromHost = false;

    int ownPresetChangesSeen = 0;
    int playingPresetChangesSeen = 0;
    // Restores that set a sound the ports do not show. If there was one
    // before the editor opened, the playing sound is brought to the ports at
    // the first idle call, once the host has shown the port values; then
    // after each further one.
    std::optional<int> soundRestoresSeen;
};
} // namespace marrowtone::lv2
