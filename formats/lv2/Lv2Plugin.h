// One LV2 instance: the processor, its ports and its state. The host's
// control ports are the parameters' truth; run() reads each once, applies the
// ones that changed and renders any block length the host sends.
#pragma once

#include "HostParameterValues.h"
#include "InstanceView.h"
#include "Lv2Ports.h"
#include "Lv2State.h"

#include <juce_events/juce_events.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>

#include <array>
#include <atomic>
#include <memory>
#include <optional>

class TapeAudioProcessor;

namespace marrowtone::lv2
{
class Lv2Plugin : public InstanceView
{
public:
    Lv2Plugin (double sampleRate, const LV2_Feature* const* features);
    ~Lv2Plugin() override;

    // [instantiation] Hosts may connect ports at any time outside run().
    void connectPort (uint32_t port, void* data);
    void activate();
    // [audio] No allocation, no lock.
    void run (uint32_t sampleCount);

    // Only where the host maps URIDs: state needs it for its keys and types.
    bool hasState() const { return stateUrids.has_value(); }
    LV2_State_Status store (LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    TapeAudioProcessor& playingProcessor() override;
    int soundRestoreCount() const override;

private:
    void readParameterPorts();
    void render (uint32_t sampleCount);

    // JUCE's message manager, which the processor's parameters need, lives as
    // long as any instance (and the editor) does.
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<TapeAudioProcessor> processor;
    std::unique_ptr<HostParameterValues> values;
    std::optional<StateUrids> stateUrids;
    double sampleRate;
    int blockLength;

    std::array<float*, 4> audio {};
    std::array<const float*, parameterTable.size()> parameterPorts {};
    float* latency = nullptr;

    // What each port held at the last run, to tell a host's change.
    std::array<float, parameterTable.size()> lastPortValues {};

    enum class PortReading
    {
        adoptAll,     // a new instance, or a state that left the sound to the ports
        takeBaseline, // a restored sound the ports do not show yet
        changesOnly
    };
    std::atomic<PortReading> portReading { PortReading::adoptAll };
    std::atomic<int> soundRestores { 0 };

    // One bit per parameter whose playing value came from a restored state
    // and not from its port; cleared when the port changes. While any is
    // set, a saved state carries the values, or a session re-saved without
    // the editor ever open would reopen at the ports' defaults.
    std::atomic<uint32_t> parametersOffThePorts { 0 };
};
} // namespace marrowtone::lv2
