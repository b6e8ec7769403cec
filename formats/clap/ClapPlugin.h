// One Marrowtone instance as a CLAP host sees it: the plugin struct, its
// lifecycle and audio, and the extensions it offers (audio-ports, params,
// state, latency, gui, timer-support). Each host-facing function checks the
// thread and the lifecycle state CLAP gives it, and refuses silently
// otherwise.
#pragma once

#include "ClapParameters.h"
#include "EmbeddedEditor.h"
#include "HostBoundEvents.h"
#include "PluginProcessor.h"

#include <clap/ext/audio-ports.h>
#include <clap/ext/latency.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/plugin.h>

#include <atomic>
#include <memory>
#include <optional>

namespace marrowtone::clap
{
class ClapPlugin : private juce::AudioProcessorListener
{
public:
    // Touches neither the host nor JUCE: CLAP allows no host calls in
    // create_plugin, and JUCE starts on the main thread, in init.
    explicit ClapPlugin (const clap_host_t& host);
    ~ClapPlugin() override;

    const clap_plugin_t* clapPlugin() const { return &plugin; }

    ClapPlugin (const ClapPlugin&) = delete;
    ClapPlugin& operator= (const ClapPlugin&) = delete;

private:
    static ClapPlugin& from (const clap_plugin_t* plugin);

    bool init();
    bool activate (double sampleRate, uint32_t maxFrames);
    void deactivate();
    clap_process_status process (const clap_process_t& process);
    const void* getExtension (const char* id) const;
    void onMainThread();

    void renderSegment (float* const* outputs, int channels, uint32_t start, uint32_t end);
    void applyEvents (const clap_input_events_t* events);
    bool applyEvent (const clap_event_header_t& header);
    void flush (const clap_input_events_t* in, const clap_output_events_t* out);
    void tellHostOfChanges();

    bool saveState (const clap_ostream_t& stream);
    bool loadState (const clap_istream_t& stream);

    bool onMainThreadCheck() const;
    bool onAudioThreadCheck() const;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { }

    void queueForHost (HostBoundEvents::Kind kind, int parameterIndex, float normalisedValue);
    void onTimer (clap_id timerId);

    static constexpr int portChannels = 2;

    static const clap_plugin_audio_ports_t audioPortsExtension;
    static const clap_plugin_params_t paramsExtension;
    static const clap_plugin_state_t stateExtension;
    static const clap_plugin_latency_t latencyExtension;
    static const clap_plugin_gui_t guiExtension;
    static const clap_plugin_timer_support_t timerExtension;

    const clap_host_t& host;
    clap_plugin_t plugin;

    const clap_host_thread_check_t* threadCheck = nullptr;
    const clap_host_params_t* hostParams = nullptr;
    const clap_host_latency_t* hostLatency = nullptr;
    const clap_host_timer_support_t* hostTimers = nullptr;
    const clap_host_state_t* hostState = nullptr;

    std::optional<juce::ScopedJuceInitialiser_GUI> juce;
    std::unique_ptr<TapeAudioProcessor> processor;
    std::unique_ptr<ClapParameters> parameters;
    std::unique_ptr<EmbeddedEditor> editor;
    HostBoundEvents hostBoundEvents;
    juce::MidiBuffer noMidi;

    bool active = false;
    bool processing = false;
    uint32_t latency = 0;
    // The preset name is part of the state but no parameter: when the editor
    // renames it, the host is told its saved state is out of date.
    int presetChangesSeen = 0;
    // Set on the main thread while changes come from the host or a state, so
    // they are not sent back to it as the editor's.
    bool changesComeFromHost = false;
    std::atomic<bool> mainThreadWorkPending { false };
};
} // namespace marrowtone::clap
