/*
 * Loads a CLAP binary, creates its first plug-in and drives it through activation, processing,
 * flushing and state, while a mock host records what the plug-in asks. ClapLibrary yields the
 * factory, ClapInstance creates the plug-in with TestHost's clap_host_t, and each block carries an
 * InputEvents list in and an OutputEvents list out. The C callbacks find their C++ object through
 * ctx or host_data, so these objects must keep their address while the plug-in can reach them.
 * Both thread roles are played through one flag, actingAsAudioThread. The library and the host
 * must outlive the instance, and activate() comes before process().
 */
#include "ClapTestHost.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace clap_test
{
namespace
{
#if defined(_WIN32)
void* openLibrary (const std::string& path, std::string& error)
{
    auto* const module = LoadLibraryA (path.c_str());
    if (module == nullptr)
        error = "LoadLibrary failed with error " + std::to_string (GetLastError());
    return static_cast<void*> (module);
}

void* findSymbol (void* handle, const char* name)
{
    return reinterpret_cast<void*> (GetProcAddress (static_cast<HMODULE> (handle), name));
}

void closeLibrary (void* handle) { FreeLibrary (static_cast<HMODULE> (handle)); }
#else
void* openLibrary (const std::string& path, std::string& error)
{
    // RTLD_NOW: every symbol the library uses must resolve now, as in the
    // strictest hosts.
    auto* const handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // dlerror() describes the latest failure only, so it is read before another dl call can
    // replace it.
    if (handle == nullptr)
        error = dlerror();
    return handle;
}

void* findSymbol (void* handle, const char* name) { return dlsym (handle, name); }

void closeLibrary (void* handle) { dlclose (handle); }
#endif
} // namespace

std::string builtClapPath()
{
    const auto* fromEnvironment = std::getenv ("MARROWTONE_CLAP_BUNDLE");
    // A variable that is set but empty counts as unset, and the path compiled in through the macro
    // is used.
    return fromEnvironment != nullptr && *fromEnvironment != '\0' ? fromEnvironment : MARROWTONE_CLAP_BUNDLE;
}

ClapLibrary::ClapLibrary (const std::string& path)
{
    handle = openLibrary (path, error);
    if (handle == nullptr)
        return;

    entry = static_cast<const clap_plugin_entry_t*> (findSymbol (handle, "clap_entry"));
    // The order matters: the version is read only from a non-null entry, and init() runs only once
    // the version is known to be compatible.
    if (entry == nullptr || !clap_version_is_compatible (entry->clap_version) || !entry->init (path.c_str()))
    {
        error = "no usable clap_entry";
        // The destructor calls deinit() whenever entry is set, so it is cleared here, where init()
        // did not succeed. The handle stays and is still closed.
        entry = nullptr;
        return;
    }

    factory = static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
}

ClapLibrary::~ClapLibrary()
{
    // deinit() is code inside the library, so it has to run before the library is unloaded.
    if (entry != nullptr)
        entry->deinit();
    if (handle != nullptr)
        closeLibrary (handle);
}

// Works even when clap_entry was rejected, because the handle is kept; null only means no library
// or no such symbol.
void* ClapLibrary::symbol (const char* name) const { return handle != nullptr ? findSymbol (handle, name) : nullptr; }

InputEvents::InputEvents()
{
    events.ctx = this;
    events.size = [] (const clap_input_events_t* list)
    { return (uint32_t) static_cast<const InputEvents*> (list->ctx)->values.size(); };
    events.get = [] (const clap_input_events_t* list, uint32_t index) -> const clap_event_header_t*
    {
        const auto& stored = static_cast<const InputEvents*> (list->ctx)->values;
        // The header is the event's first member, so the plug-in can cast this pointer back to the
        // full event. It points into the vector, so a later value() call may invalidate it.
        return index < stored.size() ? &stored[index].header : nullptr;
    };
}

// Events keep the order of the calls and are not sorted here, so callers add them by ascending
// time. Returning the object lets calls be chained.
InputEvents& InputEvents::value (uint32_t time, clap_id id, double plainValue, uint16_t space)
{
    clap_event_param_value_t event {};
    event.header = { sizeof (event), time, space, CLAP_EVENT_PARAM_VALUE, 0 };
    event.param_id = id;
    event.cookie = nullptr;
    // Minus one is CLAP's wildcard in these four fields: the value applies to the parameter as a
    // whole, not to one note.
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = plainValue;
    values.push_back (event);
    return *this;
}

OutputEvents::OutputEvents()
{
    events.ctx = this;
    events.try_push = [] (const clap_output_events_t* list, const clap_event_header_t* header)
    {
        auto& self = *static_cast<OutputEvents*> (list->ctx);
        // Event types have a meaning only within their space, so foreign spaces are refused before
        // the type is read. With 256 events stored, the 257th is refused too and count stays put.
        if (self.count == capacity || header->space_id != CLAP_CORE_EVENT_SPACE_ID)
            return false;

        auto& received = self.storage[self.count++];
        received.type = header->type;
        if (header->type == CLAP_EVENT_PARAM_VALUE)
        {
            const auto* event = reinterpret_cast<const clap_event_param_value_t*> (header);
            received.id = event->param_id;
            received.value = event->value;
        }
        else
        {
            // Gesture begin and end events carry a param_id but no value, so 0.0 fills the slot
            // and type tells them apart.
            received.id = reinterpret_cast<const clap_event_param_gesture_t*> (header)->param_id;
            received.value = 0.0;
        }
        return true;
    };
}

std::vector<OutputEvents::Received> OutputEvents::received() const
{
    // Copies only the first count slots, since clear() resets the count and leaves old entries in
    // storage.
    return { storage.begin(), storage.begin() + (long) count };
}

TestHost& TestHost::from (const clap_host_t* h) { return *static_cast<TestHost*> (h->host_data); }

TestHost::TestHost()
{
    // The answer comes from the flag, not from the real thread, so exactly one of these two checks
    // is true at any moment.
    threadCheck.is_main_thread = [] (const clap_host_t* h)
    { return !from (h).actingAsAudioThread; };
    threadCheck.is_audio_thread = [] (const clap_host_t* h)
    { return from (h).actingAsAudioThread; };

    params.rescan = [] (const clap_host_t* h, clap_param_rescan_flags flags)
    {
        auto& self = from (h);
        // A call made in the audio role is counted but still recorded, so a test can see both the
        // request and its wrong timing.
        self.wrongThreadHostCalls += self.actingAsAudioThread ? 1 : 0;
        self.rescans.push_back (flags);
    };
    params.clear = [] (const clap_host_t*, clap_id, clap_param_clear_flags) {};
    params.request_flush = [] (const clap_host_t* h)
    {
        auto& self = from (h);
        self.wrongThreadHostCalls += self.actingAsAudioThread ? 1 : 0;
        // Nothing is flushed from here; the test decides when to call ClapInstance::flush().
        ++self.flushesRequested;
    };

    latency.changed = [] (const clap_host_t* h)
    {
        auto& self = from (h);
        self.wrongThreadHostCalls += self.actingAsAudioThread ? 1 : 0;
        ++self.latencyChanges;
    };

    timerSupport.register_timer = [] (const clap_host_t* h, uint32_t periodMs, clap_id* id)
    {
        auto& self = from (h);
        self.wrongThreadHostCalls += self.actingAsAudioThread ? 1 : 0;
        // Refused before nextTimer moves, so a failed registration uses up no id. Ids start at 1
        // and are not reused after unregistering.
        if (id == nullptr)
            return false;
        *id = self.nextTimer++;
        self.timers[*id] = periodMs;
        return true;
    };
    timerSupport.unregister_timer = [] (const clap_host_t* h, clap_id id)
    {
        auto& self = from (h);
        self.wrongThreadHostCalls += self.actingAsAudioThread ? 1 : 0;
        // erase() returns the number of entries removed, so an unknown id or a second unregister
        // gives false.
        return self.timers.erase (id) == 1;
    };

    state.mark_dirty = [] (const clap_host_t* h)
    {
        auto& self = from (h);
        self.wrongThreadHostCalls += self.actingAsAudioThread ? 1 : 0;
        ++self.dirtyMarks;
    };

    gui.resize_hints_changed = [] (const clap_host_t*) {};
    gui.request_resize = [] (const clap_host_t* h, uint32_t width, uint32_t height)
    {
        // The request is granted and noted, but no window is resized here.
        from (h).resizeRequests.push_back ({ width, height });
        return true;
    };
    gui.request_show = [] (const clap_host_t*)
    { return false; };
    gui.request_hide = [] (const clap_host_t*)
    { return false; };
    gui.closed = [] (const clap_host_t*, bool) {};

    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    host.name = "Marrowtone test host";
    host.vendor = "Quillfen";
    host.url = "https://quillfen.audio";
    host.version = "1.0";
    // Ids are compared by content because the plug-in's strings live in another binary. The
    // returned pointers lead into this TestHost.
    host.get_extension = [] (const clap_host_t* h, const char* id) -> const void*
    {
        auto& self = from (h);
        if (std::strcmp (id, CLAP_EXT_THREAD_CHECK) == 0)
            return &self.threadCheck;
        if (std::strcmp (id, CLAP_EXT_PARAMS) == 0)
            return &self.params;
        if (std::strcmp (id, CLAP_EXT_LATENCY) == 0)
            return &self.latency;
        // Read at the moment of the query, so a test that wants a host without timers clears
        // offerTimers before creating the instance.
        if (std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0)
            return self.offerTimers ? &self.timerSupport : nullptr;
        if (std::strcmp (id, CLAP_EXT_STATE) == 0)
            return &self.state;
        if (std::strcmp (id, CLAP_EXT_GUI) == 0)
            return &self.gui;
        return nullptr;
    };
    host.request_restart = [] (const clap_host_t*) {};
    host.request_process = [] (const clap_host_t*) {};
    host.request_callback = [] (const clap_host_t* h)
    { ++from (h).callbacksRequested; };
}

void TestHost::runMainThread (const clap_plugin_t& plugin)
{
    if (callbacksRequested > 0)
    {
        // Cleared before the call, so a request made inside on_main_thread survives until the next
        // run. Three pending requests lead to one call.
        callbacksRequested = 0;
        plugin.on_main_thread (&plugin);
    }
}

void TestHost::fireTimers (const clap_plugin_t& plugin, const clap_plugin_timer_support_t& support)
{
    // Iterates over a copy because on_timer may register or unregister timers, which would disturb
    // a loop over the live map. Periods are ignored: one call fires each registered timer once,
    // without waiting.
    for (const auto& [id, period] : std::map<clap_id, uint32_t> (timers))
        support.on_timer (&plugin, id);
}

ClapInstance::ClapInstance (const ClapLibrary& library, TestHost& hostToUse) :
    host (hostToUse)
{
    if (library.factory == nullptr)
        return;

    const auto* descriptor = library.factory->get_plugin_descriptor (library.factory, 0);
    const auto* created = library.factory->create_plugin (library.factory, host.clapHost(), descriptor->id);
    if (created == nullptr)
        return;

    // CLAP wants destroy() even after a failed init(). The plugin member is still null here, so
    // isValid() reports the failure and the destructor does nothing.
    if (!created->init (created))
    {
        created->destroy (created);
        return;
    }

    plugin = created;
    // Extensions may be queried only after init(). Those the plug-in lacks stay null, so tests
    // check before using them.
    params = static_cast<const clap_plugin_params_t*> (plugin->get_extension (plugin, CLAP_EXT_PARAMS));
    state = static_cast<const clap_plugin_state_t*> (plugin->get_extension (plugin, CLAP_EXT_STATE));
    latency = static_cast<const clap_plugin_latency_t*> (plugin->get_extension (plugin, CLAP_EXT_LATENCY));
    audioPorts = static_cast<const clap_plugin_audio_ports_t*> (plugin->get_extension (plugin, CLAP_EXT_AUDIO_PORTS));
    gui = static_cast<const clap_plugin_gui_t*> (plugin->get_extension (plugin, CLAP_EXT_GUI));
    timerSupport = static_cast<const clap_plugin_timer_support_t*> (plugin->get_extension (plugin, CLAP_EXT_TIMER_SUPPORT));
}

ClapInstance::~ClapInstance()
{
    if (plugin == nullptr)
        return;

    deactivate();
    plugin->destroy (plugin);
}

bool ClapInstance::activate (double sampleRate, uint32_t maxFrames)
{
    active = plugin->activate (plugin, sampleRate, 1, maxFrames);
    if (active)
    {
        // start_processing() belongs to the audio thread, while activate() above runs in the
        // main-thread role.
        TestHost::AudioThreadScope audio (host);
        processing = plugin->start_processing (plugin);
    }
    // If only start_processing() fails, active stays true, so deactivate() still undoes the
    // activation.
    return active && processing;
}

// Undoes activate() in reverse order. Each flag guards its own step, so this also suits a
// half-finished activation or a repeated call.
void ClapInstance::deactivate()
{
    if (processing)
    {
        TestHost::AudioThreadScope audio (host);
        plugin->stop_processing (plugin);
        processing = false;
    }
    if (active)
    {
        plugin->deactivate (plugin);
        active = false;
    }
}

clap_process_status ClapInstance::process (const float* const* inputs, float* const* outputs, uint32_t channels, uint32_t frames,
                                           const InputEvents& events, OutputEvents* out)
{
    clap_audio_buffer_t input {};
    input.data32 = const_cast<float**> (inputs);
    input.channel_count = channels;
    clap_audio_buffer_t output {};
    output.data32 = const_cast<float**> (outputs);
    output.channel_count = channels;

    // CLAP expects an output list in every block, so this one stands in when the caller passes
    // none.
    OutputEvents discarded;
    clap_process_t block {};
    block.steady_time = steadyTime;
    block.frames_count = frames;
    // A null transport tells the plug-in that the host is free-running.
    block.transport = nullptr;
    block.audio_inputs = &input;
    block.audio_outputs = &output;
    block.audio_inputs_count = 1;
    block.audio_outputs_count = 1;
    block.in_events = events.list();
    block.out_events = (out != nullptr ? out : &discarded)->list();
    // The block already holds the old value. Two blocks of 512 frames start at 0 and 512, and the
    // count carries on across deactivate().
    steadyTime += frames;

    clap_process_status status;
    {
        // The inner braces end the audio role before runMainThread(), so the plug-in's callback
        // finds itself on the main thread.
        TestHost::AudioThreadScope audio (host);
        status = plugin->process (plugin, &block);
    }
    host.runMainThread (*plugin);
    return status;
}

void ClapInstance::flush (const InputEvents& events, OutputEvents* out)
{
    OutputEvents discarded;
    {
        TestHost::AudioThreadScope audio (host);
        // Overrides the scope's true while the plug-in is inactive, when CLAP puts flush on the
        // main thread. The scope's destructor resets the flag either way.
        host.actingAsAudioThread = active;
        params->flush (plugin, events.list(), (out != nullptr ? out : &discarded)->list());
    }
    host.runMainThread (*plugin);
}

double ClapInstance::value (clap_id id) const
{
    // Remains as a conspicuous result if the plug-in refuses the id without writing a value.
    double result = -1.0e9;
    params->get_value (plugin, id, &result);
    return result;
}

namespace
{
struct ChunkedOutput
{
    std::vector<uint8_t> bytes;
    size_t perCall;
    clap_ostream_t stream;
};

struct ChunkedInput
{
    // A reference, so the caller's bytes must live as long as the stream.
    const std::vector<uint8_t>& bytes;
    size_t perCall;
    size_t position = 0;
    clap_istream_t stream;
};
} // namespace

std::vector<uint8_t> ClapInstance::save (size_t bytesPerCall) const
{
    ChunkedOutput output { {}, bytesPerCall, {} };
    output.stream.ctx = &output;
    output.stream.write = [] (const clap_ostream_t* stream, const void* buffer, uint64_t size) -> int64_t
    {
        auto& self = *static_cast<ChunkedOutput*> (stream->ctx);
        // Short writes are legal in CLAP, and the plug-in has to loop over them. With perCall at
        // 7, a 16-byte write is taken as 7, 7 and 2.
        const auto taken = std::min ((size_t) size, self.perCall);
        const auto* bytes = static_cast<const uint8_t*> (buffer);
        self.bytes.insert (self.bytes.end(), bytes, bytes + taken);
        return (int64_t) taken;
    };

    // A failed save drops whatever was written so far and gives an empty vector.
    if (!state->save (plugin, &output.stream))
        return {};
    return output.bytes;
}

bool ClapInstance::load (const std::vector<uint8_t>& bytes, size_t bytesPerCall)
{
    ChunkedInput input { bytes, bytesPerCall, 0, {} };
    input.stream.ctx = &input;
    input.stream.read = [] (const clap_istream_t* stream, void* buffer, uint64_t size) -> int64_t
    {
        auto& self = *static_cast<ChunkedInput*> (stream->ctx);
        // The smallest of request, chunk limit and remaining bytes wins. With 10 bytes and perCall
        // at 4, requests for 64 get 4, 4, 2 and then 0, which CLAP reads as end of stream.
        const auto given = std::min ({ (size_t) size, self.perCall, self.bytes.size() - self.position });
        std::memcpy (buffer, self.bytes.data() + self.position, given);
        self.position += given;
        return (int64_t) given;
    };

    return state->load (plugin, &input.stream);
}
} // namespace clap_test
