// A small CLAP host of our own for the tests: it loads a built .clap with a
// strict dlopen, creates instances through the entry and factory, offers the
// host extensions a DAW offers (thread-check, params, latency, state,
// timer-support, gui) and records what the plug-in asks of it. The test's own
// thread is the main thread; calls CLAP puts on the audio thread are made
// from it too, with the thread-check saying so, as CLAP allows.
#pragma once

#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin-factory.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace clap_test
{
std::string builtClapPath();

class ClapLibrary
{
public:
    explicit ClapLibrary (const std::string& path);
    ~ClapLibrary();

    bool isLoaded() const { return factory != nullptr; }
    void* symbol (const char* name) const;

    void* handle = nullptr;
    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_factory_t* factory = nullptr;
    std::string error;
};

// Parameter events for one process or flush call, sorted by time.
class InputEvents
{
public:
    InputEvents();
    InputEvents& value (uint32_t time, clap_id id, double plainValue, uint16_t space = CLAP_CORE_EVENT_SPACE_ID);
    const clap_input_events_t* list() const { return &events; }

private:
    std::vector<clap_event_param_value_t> values;
    clap_input_events_t events;
};

// What the plug-in sends back; fixed storage, so pushing never allocates.
class OutputEvents
{
public:
    OutputEvents();
    const clap_output_events_t* list() const { return &events; }

    struct Received
    {
        uint16_t type;
        clap_id id;
        double value;
    };
    std::vector<Received> received() const;
    void clear() { count = 0; }

private:
    static constexpr size_t capacity = 256;
    std::array<Received, capacity> storage {};
    size_t count = 0;
    clap_output_events_t events;
};

class TestHost
{
public:
    TestHost();

    const clap_host_t* clapHost() const { return &host; }

    // Marks this thread as the audio thread while alive.
    struct AudioThreadScope
    {
        explicit AudioThreadScope (TestHost& h) :
            host (h)
        {
            host.actingAsAudioThread = true;
        }
        ~AudioThreadScope() { host.actingAsAudioThread = false; }
        TestHost& host;
    };

    // Runs what the plug-in asked for on the main thread: its on_main_thread
    // callback, and its timers that are due.
    void runMainThread (const clap_plugin_t& plugin);
    void fireTimers (const clap_plugin_t& plugin, const clap_plugin_timer_support_t& timerSupport);

    bool offerTimers = true;
    bool actingAsAudioThread = false;
    int callbacksRequested = 0;
    int flushesRequested = 0;
    int latencyChanges = 0;
    int dirtyMarks = 0;
    std::vector<uint32_t> rescans;
    std::map<clap_id, uint32_t> timers;
    // The sizes the plug-in asked its window to take, in order.
    std::vector<std::pair<uint32_t, uint32_t>> resizeRequests;
    // Calls the thread-check refused: a [main-thread] function called from
    // the audio thread and the other way round never happen in a good host,
    // and the plug-in must not make them either.
    int wrongThreadHostCalls = 0;

private:
    static TestHost& from (const clap_host_t* host);

    clap_host_t host;
    clap_host_thread_check_t threadCheck;
    clap_host_params_t params;
    clap_host_latency_t latency;
    clap_host_timer_support_t timerSupport;
    clap_host_state_t state;
    clap_host_gui_t gui;
    clap_id nextTimer = 1;
};

// One plug-in instance, created and initialised; destroyed (after stopping
// and deactivating it) with the object.
class ClapInstance
{
public:
    ClapInstance (const ClapLibrary& library, TestHost& host);
    ~ClapInstance();

    bool isValid() const { return plugin != nullptr; }

    bool activate (double sampleRate, uint32_t maxFrames);
    void deactivate();

    // Processes one block of separate input and output channels.
    clap_process_status process (const float* const* inputs, float* const* outputs, uint32_t channels, uint32_t frames,
                                 const InputEvents& events = {}, OutputEvents* out = nullptr);

    // The host's flush: on the main thread while inactive, on the audio
    // thread while active; then the main-thread callback it asked for.
    void flush (const InputEvents& events, OutputEvents* out = nullptr);

    double value (clap_id id) const;
    std::vector<uint8_t> save (size_t bytesPerCall) const;
    bool load (const std::vector<uint8_t>& bytes, size_t bytesPerCall);

    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_params_t* params = nullptr;
    const clap_plugin_state_t* state = nullptr;
    const clap_plugin_latency_t* latency = nullptr;
    const clap_plugin_audio_ports_t* audioPorts = nullptr;
    const clap_plugin_gui_t* gui = nullptr;
    const clap_plugin_timer_support_t* timerSupport = nullptr;
    TestHost& host;

private:
    bool active = false;
    bool processing = false;
    int64_t steadyTime = 0;
};
} // namespace clap_test
