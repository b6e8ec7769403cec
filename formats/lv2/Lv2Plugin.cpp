#include "Lv2Plugin.h"

#include "FiniteInput.h"
#include "Lv2Options.h"
#include "PluginProcessor.h"

#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>

namespace marrowtone::lv2
{
namespace
{
// Without a word from the host, a block length hosts commonly use; longer
// blocks are rendered in pieces of the prepared length anyway, so a huge
// announced length is not worth the memory.
constexpr int64_t usualBlockLength = 4096;
constexpr int64_t longestPreparedBlock = 8192;

std::optional<StateUrids> stateUridsFrom (const LV2_Feature* const* features)
{
    const auto* map = static_cast<const LV2_URID_Map*> (findFeature (features, LV2_URID__map));
    if (map == nullptr || map->map == nullptr)
        return std::nullopt;
    return StateUrids (*map);
}

int blockLengthFrom (const LV2_Feature* const* features)
{
    const auto* map = static_cast<const LV2_URID_Map*> (findFeature (features, LV2_URID__map));
    const auto announced = announcedBlockLength (features, map).value_or (usualBlockLength);
    return (int) std::clamp<int64_t> (announced, 1, longestPreparedBlock);
}
} // namespace

Lv2Plugin::Lv2Plugin (double rate, const LV2_Feature* const* features) :
    processor (std::make_unique<TapeAudioProcessor>()),
    values (std::make_unique<HostParameterValues> (processor->parameters)),
    stateUrids (stateUridsFrom (features)),
    sampleRate (rate),
    blockLength (blockLengthFrom (features))
{
    // Prepared at once, so that a host reading the latency port before
    // activating sees the true value.
    processor->prepareToPlay (sampleRate, blockLength);
}

Lv2Plugin::~Lv2Plugin() = default;

void Lv2Plugin::connectPort (uint32_t port, void* data)
{
    if (port < firstParameterPort)
        audio[port] = static_cast<float*> (data);
    else if (isParameterPort (port))
        parameterPorts[(size_t) parameterOfPort (port)] = static_cast<const float*> (data);
    else if (port == PortIndex::latencyPort)
        latency = static_cast<float*> (data);
}

void Lv2Plugin::activate()
{
    processor->prepareToPlay (sampleRate, blockLength);
}

void Lv2Plugin::readParameterPorts()
{
    const auto reading = portReading.exchange (PortReading::changesOnly);

    for (size_t i = 0; i < parameterPorts.size(); ++i)
    {
        if (parameterPorts[i] == nullptr)
            continue;

        const auto value = *parameterPorts[i];
        if (std::isnan (value))
            continue;

        const auto changed = value != lastPortValues[i];
        lastPortValues[i] = value;

        if (reading == PortReading::adoptAll || (reading == PortReading::changesOnly && changed))
        {
            values->setFromHost ((int) i, value);
            parametersOffThePorts.fetch_and (~(1u << i));
        }
    }
}

void Lv2Plugin::run (uint32_t sampleCount)
{
    readParameterPorts();
    render (sampleCount);

    if (latency != nullptr)
        *latency = (float) processor->getLatencySamples();
}

void Lv2Plugin::render (uint32_t sampleCount)
{
    // A host that leaves the second pair unconnected (a mono track) gets the
    // first channel processed alone, as Marrowtone's mono layout does.
    const float* const inputs[] = { audio[audioIn1Port], audio[audioIn2Port] };
    float* const outputs[] = { audio[audioOut1Port], audio[audioOut2Port] };
    const auto channels = inputs[0] == nullptr || outputs[0] == nullptr ? 0
        : inputs[1] == nullptr || outputs[1] == nullptr                 ? 1
                                                                        : 2;
    if (channels == 0 || sampleCount == 0)
        return;

    for (int c = 0; c < channels; ++c)
        copyFiniteInput (inputs[c], outputs[c], sampleCount);

    juce::AudioBuffer<float> buffer (outputs, channels, (int) sampleCount);
    juce::MidiBuffer noMidi;
    processor->processBlock (buffer, noMidi);
}

LV2_State_Status Lv2Plugin::store (LV2_State_Store_Function storeFunction, LV2_State_Handle handle)
{
    if (!stateUrids)
        return LV2_STATE_ERR_NO_FEATURE;

    // The ports' values reach the processor on the audio thread, the tree a
    // state is written from only here: a port moved since a restored session
    // must be saved as moved.
    values->publishHostChanges();
    return storeState (*processor, *stateUrids, parametersOffThePorts.load() != 0, storeFunction, handle);
}

LV2_State_Status Lv2Plugin::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    if (!stateUrids)
        return LV2_STATE_ERR_NO_FEATURE;

    switch (restoreState (*processor, *stateUrids, retrieve, handle))
    {
        case Restored::sound:
            // The host sets the ports after this, to defaults in a session
            // that knew no ports: those must not undo the restored sound.
            portReading.store (PortReading::takeBaseline);
            parametersOffThePorts.store ((1u << parameterTable.size()) - 1);
            soundRestores.fetch_add (1);
            break;
        case Restored::presetName:
            portReading.store (PortReading::adoptAll);
            parametersOffThePorts.store (0);
            break;
        case Restored::nothing:
            break;
    }

    return LV2_STATE_SUCCESS;
}

TapeAudioProcessor& Lv2Plugin::playingProcessor() { return *processor; }

int Lv2Plugin::soundRestoreCount() const { return soundRestores.load(); }

InstanceView& instanceViewOf (LV2_Handle instance)
{
    return *static_cast<Lv2Plugin*> (instance);
}
} // namespace marrowtone::lv2
