// The extension tables a host gets from get_extension: each entry checks
// its thread and hands on to the instance.
#include "ClapPlugin.h"

#include <clap/ext/timer-support.h>

#include <cstring>

namespace marrowtone::clap
{
// One stereo input and one stereo output, processed in place. The CLAP
// 1.1.1 headers Debian ships have no audio-ports-config, through which a
// host could ask for other ports, so a host puts a mono track through them
// as through any stereo effect; a host that hands over one-channel buffers
// anyway gets that channel processed as the processor's mono layout would.
const clap_plugin_audio_ports_t ClapPlugin::audioPortsExtension {
    [] (const clap_plugin_t* p, bool) -> uint32_t
    { return from (p).onMainThreadCheck() ? 1 : 0; },
    [] (const clap_plugin_t* p, uint32_t index, bool isInput, clap_audio_port_info_t* info)
    {
        // Each direction has the single port 0, so index 1 and above is refused, and info stays
        // unwritten on every refusal.
        if (index != 0 || info == nullptr || !from (p).onMainThreadCheck())
            return false;

        *info = {};
        info->id = 0;
        std::strcpy (info->name, isInput ? "Input" : "Output");
        info->flags = CLAP_AUDIO_PORT_IS_MAIN;
        info->channel_count = portChannels;
        info->port_type = CLAP_PORT_STEREO;
        // Names the port of the other direction that may share this one's buffer: input 0 pairs
        // with output 0, since both carry id 0. CLAP_INVALID_ID here would forbid the host to
        // process in place.
        info->in_place_pair = 0;
        return true;
    },
};

// CLAP fixes the order of these entries: count, get_info, get_value, value_to_text, text_to_value,
// flush. The first five answer on the main thread only and refuse while parameters is null. flush
// tests nothing here, because CLAP calls it on the audio thread while the plugin is active and on
// the main thread otherwise.
const clap_plugin_params_t ClapPlugin::paramsExtension {
    [] (const clap_plugin_t* p) -> uint32_t
    {
        auto& self = from (p);
        return self.parameters != nullptr && self.onMainThreadCheck() ? self.parameters->count() : 0;
    },
    [] (const clap_plugin_t* p, uint32_t index, clap_param_info_t* info)
    {
        auto& self = from (p);
        return info != nullptr && self.parameters != nullptr && self.onMainThreadCheck() && self.parameters->getInfo (index, *info);
    },
    [] (const clap_plugin_t* p, clap_id id, double* value)
    {
        auto& self = from (p);
        return value != nullptr && self.parameters != nullptr && self.onMainThreadCheck() && self.parameters->getValue (id, *value);
    },
    [] (const clap_plugin_t* p, clap_id id, double value, char* display, uint32_t size)
    {
        auto& self = from (p);
        return self.parameters != nullptr && self.onMainThreadCheck() && self.parameters->valueToText (id, value, display, size);
    },
    [] (const clap_plugin_t* p, clap_id id, const char* display, double* value)
    {
        auto& self = from (p);
        return value != nullptr && self.parameters != nullptr && self.onMainThreadCheck() && self.parameters->textToValue (id, display, *value);
    },
    [] (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out)
    { from (p).flush (in, out); },
};

// saveState and loadState take references, so a null stream has to be refused before it is
// dereferenced. Their result goes back to the host as the success of the save or load.
const clap_plugin_state_t ClapPlugin::stateExtension {
    [] (const clap_plugin_t* p, const clap_ostream_t* stream)
    { return stream != nullptr && from (p).saveState (*stream); },
    [] (const clap_plugin_t* p, const clap_istream_t* stream)
    { return stream != nullptr && from (p).loadState (*stream); },
};

const clap_plugin_latency_t ClapPlugin::latencyExtension {
    [] (const clap_plugin_t* p) -> uint32_t
    {
        auto& self = from (p);
        // Gives the figure held in the instance rather than asking the processor; off the main
        // thread the host reads 0.
        return self.onMainThreadCheck() ? self.latency : 0;
    },
};

// The entries follow CLAP's order, from is_api_supported to hide. create makes the editor and
// destroy drops it; entries that need the editor test it for null first, so a host calling them
// too early or too late gets false.
const clap_plugin_gui_t ClapPlugin::guiExtension {
    [] (const clap_plugin_t* p, const char* api, bool isFloating)
    {
        auto& self = from (p);
        return EmbeddedEditor::canRunWith (self.hostTimers) && self.onMainThreadCheck() && EmbeddedEditor::isApiSupported (api, isFloating);
    },
    [] (const clap_plugin_t*, const char** api, bool* isFloating)
    {
        if (api == nullptr || isFloating == nullptr)
            return false;
        *api = EmbeddedEditor::windowApi;
        *isFloating = false;
        return true;
    },
    [] (const clap_plugin_t* p, const char* api, bool isFloating)
    {
        auto& self = from (p);
        // A second create without a destroy in between is refused, so a live editor is never
        // replaced under the host's window.
        if (self.processor == nullptr || self.editor != nullptr || !EmbeddedEditor::canRunWith (self.hostTimers) || !self.onMainThreadCheck()
            || !EmbeddedEditor::isApiSupported (api, isFloating))
            return false;

        self.editor = std::make_unique<EmbeddedEditor> (*self.processor, self.host, self.hostTimers);
        // A constructor cannot return failure, so a refused timer or a processor without an editor
        // shows only in isRunning. Dropping the object then keeps the rule that a non-null editor
        // is a usable one.
        if (!self.editor->isRunning())
            self.editor.reset();
        return self.editor != nullptr;
    },
    [] (const clap_plugin_t* p)
    {
        auto& self = from (p);
        if (self.onMainThreadCheck())
            self.editor.reset();
    },
    [] (const clap_plugin_t* p, double scale)
    {
        auto& self = from (p);
        return self.editor != nullptr && self.onMainThreadCheck() && self.editor->setScale (scale);
    },
    [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height)
    {
        auto& self = from (p);
        if (self.editor == nullptr || width == nullptr || height == nullptr || !self.onMainThreadCheck())
            return false;
        *width = self.editor->width();
        *height = self.editor->height();
        return true;
    },
    [] (const clap_plugin_t*)
    { return false; },
    [] (const clap_plugin_t*, clap_gui_resize_hints_t*)
    { return false; },
    // The editor's size is fixed at its scale: any size asked for is
    // answered with that one.
    [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height)
    { return guiExtension.get_size (p, width, height); },
    [] (const clap_plugin_t* p, uint32_t width, uint32_t height)
    {
        auto& self = from (p);
        // Nothing is resized; the call only confirms the present size. With an editor of 800 by
        // 600, a request for 800 by 600 gives true and 801 by 600 gives false.
        return self.editor != nullptr && self.onMainThreadCheck() && width == self.editor->width() && height == self.editor->height();
    },
    [] (const clap_plugin_t* p, const clap_window_t* window)
    {
        auto& self = from (p);
        return self.editor != nullptr && window != nullptr && self.onMainThreadCheck() && self.editor->setParent (*window);
    },
    [] (const clap_plugin_t*, const clap_window_t*)
    { return false; },
    [] (const clap_plugin_t*, const char*) {},
    [] (const clap_plugin_t* p)
    {
        auto& self = from (p);
        return self.editor != nullptr && self.onMainThreadCheck() && self.editor->show();
    },
    [] (const clap_plugin_t* p)
    {
        auto& self = from (p);
        return self.editor != nullptr && self.onMainThreadCheck() && self.editor->hide();
    },
};

// Receives the ticks of the timer that EmbeddedEditor registers with the host, with the id that
// register_timer gave out.
const clap_plugin_timer_support_t ClapPlugin::timerExtension {
    [] (const clap_plugin_t* p, clap_id timerId)
    { from (p).onTimer (timerId); },
};
} // namespace marrowtone::clap
