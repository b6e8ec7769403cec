/*
 * Connects the CLAP C interface to the JUCE processor. The host calls function pointers that lead
 * back to this object; init must succeed before activate, and activate before processing starts.
 * While processing, the host's parameter events cut each block into segments, and an atomic flag
 * asks for a main-thread call that publishes those changes. The other way round, the processor's
 * listener callbacks queue edits in hostBoundEvents, which process and flush deliver. The
 * changesComeFromHost flag keeps the host's own changes from being queued back to it.
 */
#include "ClapPlugin.h"

#include "ClapDescriptor.h"
#include "FiniteInput.h"
#include "StateStreams.h"

#include <clap/ext/timer-support.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace marrowtone::clap
{
namespace
{
// Hosts may announce blocks of up to INT32_MAX frames; the processor renders
// longer blocks in pieces of what it was prepared for.
constexpr uint32_t largestPreparedBlock = 8192;

template <typename Extension>
const Extension* hostExtension (const clap_host_t& host, const char* id)
{
    // The cast is unchecked, so Extension must be the type that belongs to id.
    return host.get_extension != nullptr ? static_cast<const Extension*> (host.get_extension (&host, id)) : nullptr;
}

} // namespace

// Only fills in the function table; the processor waits for init, since a host's extensions may
// not be queried earlier. Lambdas without captures convert to the plain C pointers CLAP wants, and
// plugin_data carries the object they act on, so it must stay at this address.
ClapPlugin::ClapPlugin (const clap_host_t& hostToUse) :
    host (hostToUse)
{
    plugin.desc = &descriptor();
    plugin.plugin_data = this;
    plugin.init = [] (const clap_plugin_t* p)
    { return from (p).init(); };
    // The object deletes itself here, so it must have been created with new.
    plugin.destroy = [] (const clap_plugin_t* p)
    { delete &from (p); };
    plugin.activate = [] (const clap_plugin_t* p, double rate, uint32_t, uint32_t maxFrames)
    { return from (p).activate (rate, maxFrames); };
    plugin.deactivate = [] (const clap_plugin_t* p)
    { from (p).deactivate(); };
    plugin.start_processing = [] (const clap_plugin_t* p)
    {
        auto& self = from (p);
        // Processing can start only once per activation phase until it is stopped, and the refusal
        // leaves the state as it was.
        if (!self.active || self.processing || !self.onAudioThreadCheck())
            return false;
        self.processing = true;
        return true;
    };
    plugin.stop_processing = [] (const clap_plugin_t* p)
    {
        auto& self = from (p);
        if (self.processing && self.onAudioThreadCheck())
            self.processing = false;
    };
    // A host resets on a seek, a loop or a stop: the processor empties its
    // lines and filters in place, without allocating.
    plugin.reset = [] (const clap_plugin_t* p)
    {
        auto& self = from (p);
        if (self.active && self.onAudioThreadCheck())
            self.processor->reset();
    };
    plugin.process = [] (const clap_plugin_t* p, const clap_process_t* process)
    { return process != nullptr ? from (p).process (*process) : CLAP_PROCESS_ERROR; };
    plugin.get_extension = [] (const clap_plugin_t* p, const char* id)
    { return from (p).getExtension (id); };
    plugin.on_main_thread = [] (const clap_plugin_t* p)
    { from (p).onMainThread(); };
}

ClapPlugin::~ClapPlugin()
{
    if (active)
        deactivate();

    // A JUCE editor must be gone before the processor it belongs to.
    editor.reset();

    // There is no processor if init was never called or refused.
    if (processor != nullptr)
        processor->removeListener (this);
}

ClapPlugin& ClapPlugin::from (const clap_plugin_t* p) { return *static_cast<ClapPlugin*> (p->plugin_data); }

bool ClapPlugin::onMainThreadCheck() const
{
    // A host without the thread-check extension is taken at its word.
    return threadCheck == nullptr || threadCheck->is_main_thread (&host);
}

bool ClapPlugin::onAudioThreadCheck() const
{
    return threadCheck == nullptr || threadCheck->is_audio_thread (&host);
}

bool ClapPlugin::init()
{
    // A second init would replace the processor under a running instance, so it is refused.
    if (processor != nullptr)
        return false;

    // Fetched first because onMainThreadCheck relies on it. Each extension with a missing function
    // is dropped as a whole here, so later code need only test the pointer.
    threadCheck = hostExtension<clap_host_thread_check_t> (host, CLAP_EXT_THREAD_CHECK);
    if (threadCheck != nullptr && (threadCheck->is_main_thread == nullptr || threadCheck->is_audio_thread == nullptr))
        threadCheck = nullptr;
    if (!onMainThreadCheck())
        return false;

    hostParams = hostExtension<clap_host_params_t> (host, CLAP_EXT_PARAMS);
    if (hostParams != nullptr && (hostParams->rescan == nullptr || hostParams->request_flush == nullptr))
        hostParams = nullptr;
    hostLatency = hostExtension<clap_host_latency_t> (host, CLAP_EXT_LATENCY);
    if (hostLatency != nullptr && hostLatency->changed == nullptr)
        hostLatency = nullptr;
    hostTimers = hostExtension<clap_host_timer_support_t> (host, CLAP_EXT_TIMER_SUPPORT);
    if (hostTimers != nullptr && (hostTimers->register_timer == nullptr || hostTimers->unregister_timer == nullptr))
        hostTimers = nullptr;
    hostState = hostExtension<clap_host_state_t> (host, CLAP_EXT_STATE);
    if (hostState != nullptr && hostState->mark_dirty == nullptr)
        hostState = nullptr;

    // The order matters: JUCE must be up before the processor exists, the parameters refer to the
    // processor's state, and the listener is added last because its callbacks use parameters.
    juce.emplace();
    processor = std::make_unique<TapeAudioProcessor>();
    parameters = std::make_unique<ClapParameters> (processor->parameters);
    processor->addListener (this);
    presetChangesSeen = processor->getCurrentPresetChangeCount();
    return true;
}

bool ClapPlugin::activate (double sampleRate, uint32_t maxFrames)
{
    // Written as !(sampleRate > 0.0) so that NaN is refused along with zero and negative rates.
    if (processor == nullptr || active || !onMainThreadCheck() || !(sampleRate > 0.0) || maxFrames == 0)
        return false;

    // Capped before the cast, so an announced 1000000 frames prepares 8192 and a huge count can't
    // turn into a negative int.
    const auto blockSize = (int) std::min (maxFrames, largestPreparedBlock);
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    const auto newLatency = (uint32_t) std::max (0, processor->getLatencySamples());
    const auto latencyChanged = newLatency != latency;
    // Stored before the host is told, so the new figure is in place if the host calls back at
    // once.
    latency = newLatency;
    active = true;

    if (latencyChanged && hostLatency != nullptr)
        hostLatency->changed (&host);
    return true;
}

void ClapPlugin::deactivate()
{
    if (!active || !onMainThreadCheck())
        return;

    processor->releaseResources();
    active = false;
    // Cleared as well, so that the next activation needs its own start_processing before process
    // will run.
    processing = false;
}

clap_process_status ClapPlugin::process (const clap_process_t& process)
{
    if (!active || !processing || !onAudioThreadCheck())
        return CLAP_PROCESS_ERROR;

    const auto frames = process.frames_count;
    // Without an output port channels stays 0: nothing is rendered, but the events below still
    // take effect.
    float* outputs[portChannels] = {};
    auto channels = 0;

    if (process.audio_outputs_count > 0 && process.audio_outputs != nullptr)
    {
        auto& output = process.audio_outputs[0];
        if (output.data32 == nullptr)
            return CLAP_PROCESS_ERROR;

        const auto* input = process.audio_inputs_count > 0 && process.audio_inputs != nullptr && process.audio_inputs[0].data32 != nullptr
            ? &process.audio_inputs[0]
            : nullptr;

        for (uint32_t channel = 0; channel < output.channel_count; ++channel)
        {
            auto* destination = output.data32[channel];
            if (destination == nullptr)
                return CLAP_PROCESS_ERROR;

            const auto* source = input != nullptr && channel < input->channel_count ? input->data32[channel] : nullptr;
            // Input is copied to the output first and then processed in place there. Channels past
            // portChannels get no source, even if the input has them, and are not passed to the
            // processor.
            copyFiniteInput (channel < (uint32_t) portChannels ? source : nullptr, destination, frames);
        }

        channels = (int) std::min (output.channel_count, (uint32_t) portChannels);
        std::copy (output.data32, output.data32 + channels, outputs);
        // No channel is claimed to hold one constant value, whatever the host left in the mask.
        output.constant_mask = 0;
    }

    // Each parameter change takes effect at its own sample: the block is
    // rendered in pieces between the events.
    uint32_t start = 0;
    const auto* events = process.in_events;
    const auto eventCount = events != nullptr && events->size != nullptr && events->get != nullptr ? events->size (events) : 0;

    for (uint32_t i = 0; i < eventCount; ++i)
    {
        const auto* header = events->get (events, i);
        if (header == nullptr)
            continue;

        // With 512 frames and events at 100, 100 and 300, the segments are 0 to 100, 100 to 300
        // and 300 to 512. The second event at 100 renders nothing and is just applied. A time past
        // the end is held to the block's length, so that change is first heard in the next block.
        const auto at = std::min (header->time, frames);
        if (at > start)
        {
            renderSegment (outputs, channels, start, at);
            start = at;
        }
        applyEvent (*header);
    }

    if (frames > start)
        renderSegment (outputs, channels, start, frames);

    if (process.out_events != nullptr)
        hostBoundEvents.deliverTo (*process.out_events);

    tellHostOfChanges();
    return CLAP_PROCESS_CONTINUE;
}

void ClapPlugin::renderSegment (float* const* outputs, int channels, uint32_t start, uint32_t end)
{
    if (channels == 0)
        return;

    juce::AudioBuffer<float> segment (outputs, channels, (int) start, (int) (end - start));
    processor->processBlock (segment, noMidi);
}

bool ClapPlugin::applyEvent (const clap_event_header_t& header)
{
    // The size is checked before the cast below, so a header too short for a parameter value is
    // never read as one.
    if (header.space_id != CLAP_CORE_EVENT_SPACE_ID || header.type != CLAP_EVENT_PARAM_VALUE
        || header.size < sizeof (clap_event_param_value_t))
        return false;

    const auto& event = reinterpret_cast<const clap_event_param_value_t&> (header);
    if (!parameters->setFromHost (event.param_id, event.value))
        return false;

    // Set only for accepted changes; the store itself neither blocks nor calls the host.
    mainThreadWorkPending.store (true);
    return true;
}

void ClapPlugin::applyEvents (const clap_input_events_t* events)
{
    if (events == nullptr || events->size == nullptr || events->get == nullptr)
        return;

    const auto count = events->size (events);
    for (uint32_t i = 0; i < count; ++i)
        if (const auto* header = events->get (events, i))
            applyEvent (*header);
}

// The editor and the state tree learn of the host's changes on the main
// thread, where they live; the audio thread only asks for that call.
void ClapPlugin::tellHostOfChanges()
{
    // The exchange turns any number of changes in a block into one request, and a change that
    // arrives after it raises the flag again for the next.
    if (mainThreadWorkPending.exchange (false) && host.request_callback != nullptr)
        host.request_callback (&host);
}

void ClapPlugin::onMainThread()
{
    if (processor == nullptr || !onMainThreadCheck())
        return;

    // Publishing notifies parameter listeners, and this object is one of them. The flag makes
    // queueForHost drop those echoes, which would otherwise go back to the host as edits.
    changesComeFromHost = true;
    parameters->publishHostChanges();
    changesComeFromHost = false;
}

void ClapPlugin::flush (const clap_input_events_t* in, const clap_output_events_t* out)
{
    // CLAP calls flush on the audio thread while the plug-in is active and on the main thread
    // otherwise, so the check depends on active.
    if (processor == nullptr || (active ? !onAudioThreadCheck() : !onMainThreadCheck()))
        return;

    applyEvents (in);

    if (active)
    {
        tellHostOfChanges();
    }
    else
    {
        // Already on the main thread, so the changes are published directly and the request
        // applyEvents raised is no longer needed.
        mainThreadWorkPending.store (false);
        onMainThread();
    }

    if (out != nullptr)
        hostBoundEvents.deliverTo (*out);
}

bool ClapPlugin::saveState (const clap_ostream_t& stream)
{
    if (processor == nullptr || !onMainThreadCheck())
        return false;

    juce::MemoryBlock block;
    processor->getStateInformation (block);
    return writeWhole (stream, block);
}

bool ClapPlugin::loadState (const clap_istream_t& stream)
{
    if (processor == nullptr || !onMainThreadCheck())
        return false;

    juce::MemoryBlock block;
    // The size limit matters because setStateInformation takes an int.
    if (!readWhole (stream, block) || block.getSize() == 0 || block.getSize() > (size_t) std::numeric_limits<int>::max())
        return false;

    // The processor records a preset name exactly when it applied the block.
    const auto changesBefore = processor->getCurrentPresetChangeCount();
    // Loading moves parameters and so triggers the listener callbacks; the host hears of the new
    // values through the single rescan below instead.
    changesComeFromHost = true;
    processor->setStateInformation (block.getData(), (int) block.getSize());
    changesComeFromHost = false;

    // Taken as seen, so onTimer doesn't mistake the host's own load for a preset change and mark
    // the project as modified.
    presetChangesSeen = processor->getCurrentPresetChangeCount();
    const auto applied = presetChangesSeen != changesBefore;
    if (applied && hostParams != nullptr)
        hostParams->rescan (&host, CLAP_PARAM_RESCAN_VALUES);
    return applied;
}

void ClapPlugin::queueForHost (HostBoundEvents::Kind kind, int parameterIndex, float normalisedValue)
{
    clap_id id = CLAP_INVALID_ID;
    double plainValue = 0.0;
    if (changesComeFromHost || !parameters->describeChange (parameterIndex, normalisedValue, id, plainValue))
        return;

    hostBoundEvents.add (kind, id, plainValue);
    // Asks for a flush so the event gets out even when the host isn't calling process.
    if (hostParams != nullptr)
        hostParams->request_flush (&host);
}

void ClapPlugin::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue)
{
    queueForHost (HostBoundEvents::Kind::value, parameterIndex, newValue);
}

void ClapPlugin::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    queueForHost (HostBoundEvents::Kind::gestureBegin, parameterIndex, 0.0f);
}

void ClapPlugin::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    queueForHost (HostBoundEvents::Kind::gestureEnd, parameterIndex, 0.0f);
}

const void* ClapPlugin::getExtension (const char* id) const
{
    if (id == nullptr)
        return nullptr;

    const std::pair<const char*, const void*> extensions[] = {
        { CLAP_EXT_AUDIO_PORTS, &audioPortsExtension },
        { CLAP_EXT_PARAMS, &paramsExtension },
        { CLAP_EXT_STATE, &stateExtension },
        { CLAP_EXT_LATENCY, &latencyExtension },
        { CLAP_EXT_GUI, &guiExtension },
        { CLAP_EXT_TIMER_SUPPORT, &timerExtension },
    };

    // Compared by content, since the host passes its own copy of the name. Anything not in the
    // table yields null, which is CLAP's answer for an unsupported extension.
    for (const auto& [name, extension] : extensions)
        if (std::strcmp (id, name) == 0)
            return extension;
    return nullptr;
}

void ClapPlugin::onTimer (clap_id timerId)
{
    if (editor == nullptr || !editor->ownsTimer (timerId) || !onMainThreadCheck())
        return;

    editor->onTimer();

    // A preset change is found by comparing counters on the editor's timer. The new count is
    // stored even if the host has no state extension, so each change is handled once.
    const auto presetChanges = processor->getCurrentPresetChangeCount();
    if (presetChanges != presetChangesSeen)
    {
        presetChangesSeen = presetChanges;
        if (hostState != nullptr)
            hostState->mark_dirty (&host);
    }
}
} // namespace marrowtone::clap
