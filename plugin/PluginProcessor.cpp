// The processor: parameters, identity towards the host, the render path
// (drive, oversampled saturation, level-dependent low-pass, wow and flutter,
// hiss) and the project state.
#include "PluginProcessor.h"

#include "HalfBandOversampler.h"
#include "LowPassBesideHiss.h"
#include "NoiseGenerator.h"
#include "ParameterTable.h"
#include "PluginEditor.h"
#include "PresetLibrary.h"
#include "ProjectState.h"
#include "SaturationCurve.h"
#include "TerminationSignals.h"
#include "WahFlutter.h"

namespace
{
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& definition : marrowtone::parameterTable)
    {
        if (definition.isInteger)
            layout.add (std::make_unique<juce::AudioParameterInt> (definition.id, definition.name,
                                                                   (int) definition.minimum, (int) definition.maximum,
                                                                   (int) definition.defaultValue));
        else
            layout.add (std::make_unique<juce::AudioParameterFloat> (definition.id, definition.name,
                                                                     definition.minimum, definition.maximum,
                                                                     definition.defaultValue));
    }

    return layout;
}

// Below 44.1 kHz the top of the cutoff range no longer fits under Nyquist.
// Held just under Nyquist, the state-variable filter's states go almost
// undamped and integrate the input, and the next loud block (which lowers the
// cutoff) releases that as a spike; small host blocks at low rates made
// spikes of +20 dB. There the cutoff is held at 0.45 of the rate instead, which
// keeps the filter damped; 44.1 kHz and above are unaffected.
constexpr double lowRateCutoffFraction = 0.45;
constexpr double lowestRateWithFullRange = 44100.0;
constexpr int maxChannels = 2;

double highestCutoff (double sampleRate)
{
    return sampleRate >= lowestRateWithFullRange ? sampleRate * 0.5 - 1.0 : sampleRate * lowRateCutoffFraction;
}

// The state-variable low-pass is the bilinear image of an analogue one with
// damping sqrt(2) and its cutoff prewarped to g = tan (pi fc / fs); towards low
// frequencies its delay is the analogue sqrt(2) / g, halved by the transform.
double lowPassGroupDelayInSamples (double cutoff, double sampleRate)
{
    return juce::MathConstants<double>::sqrt2 / (2.0 * std::tan (juce::MathConstants<double>::pi * cutoff / sampleRate));
}

// What a host must shift the wet signal by to line it up with the dry track:
// the wow/flutter lines at their centre, the oversampler's filters and the
// low-pass at the default cutoff of a quiet passage. Lower cutoffs and loud
// passages delay a little more, but a latency that moved with them would make
// hosts re-align the track whenever the knob or the music changed.
int latencyInSamples (double sampleRate, const marrowtone::HalfBandOversampler& oversampling)
{
    const auto defaultCutoff = juce::jmin ((double) marrowtone::parameterTable[marrowtone::lowPassIndex].defaultValue,
                                           highestCutoff (sampleRate));
    return juce::roundToInt (marrowtone::WahFlutter::centreDelayInSamples (sampleRate)
                             + (double) oversampling.getLatencyInSamples()
                             + lowPassGroupDelayInSamples (defaultCutoff, sampleRate));
}
} // namespace

TapeAudioProcessor::TapeAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, marrowtone::stateTreeType, createParameterLayout())
{
    using marrowtone::parameterTable;
    saturationParameter = parameters.getRawParameterValue (parameterTable[marrowtone::saturationIndex].id);
    lowPassParameter = parameters.getRawParameterValue (parameterTable[marrowtone::lowPassIndex].id);
    noiseParameter = parameters.getRawParameterValue (parameterTable[marrowtone::noiseIndex].id);
    wowParameter = parameters.getRawParameterValue (parameterTable[marrowtone::wowIndex].id);
    flutterParameter = parameters.getRawParameterValue (parameterTable[marrowtone::flutterIndex].id);
    currentPreset = "Default";
    previousSaturationGain = 0.0f;

    if (wrapperType == wrapperType_Standalone)
        marrowtone::quitCleanlyOnTerminationSignals();
}

TapeAudioProcessor::~TapeAudioProcessor() = default;

const juce::String TapeAudioProcessor::getName() const { return "Marrowtone"; }

void TapeAudioProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    const auto maxBlock = juce::jmax (1, maximumExpectedSamplesPerBlock);
    preparedBlockSize = maxBlock;
    preparedChannels = juce::jmin (getMainBusNumOutputChannels(), maxChannels);

    lowPassFilter.reset();

    oversampling = std::make_unique<marrowtone::HalfBandOversampler> (maxBlock);

    for (size_t channel = 0; channel < noiseGenerators.size(); ++channel)
        noiseGenerators[channel] = hissSeed ? std::make_unique<marrowtone::NoiseGenerator> (newSampleRate, marrowtone::mixHissSeed (*hissSeed, channel))
                                            : std::make_unique<marrowtone::NoiseGenerator> (newSampleRate);
    wahFlutter = std::make_unique<marrowtone::WahFlutter> (newSampleRate);

    oversampling->reset();

    sampleRate = newSampleRate;
    setLatencySamples (latencyInSamples (newSampleRate, *oversampling));

    noiseBuffer.setSize (maxChannels, maxBlock);
    noiseBuffer.clear();
}

void TapeAudioProcessor::setHissSeed (std::optional<juce::uint64> seed) { hissSeed = seed; }

void TapeAudioProcessor::releaseResources() {}

void TapeAudioProcessor::reset()
{
    if (preparedBlockSize == 0)
        return;

    previousSaturationGain = 0.0f;
    oversampling->reset();
    lowPassFilter.reset();
    wahFlutter->reset();

    for (auto& generator : noiseGenerators)
        generator->reset();
}

void TapeAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // A host that renders before preparing gets silence, not a crash.
    if (preparedBlockSize == 0)
    {
        buffer.clear();
        return;
    }

    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    // Hosts should never send more than was prepared; if one does, the block is
    // rendered in prepared-size pieces, and only the channels that have
    // prepared state are processed.
    const auto channels = juce::jmin (buffer.getNumChannels(), preparedChannels);
    auto* const* channelPointers = buffer.getArrayOfWritePointers();
    auto remaining = buffer.getNumSamples();
    auto offset = 0;

    do
    {
        const auto chunk = juce::jmin (remaining, preparedBlockSize);
        juce::AudioBuffer<float> view (const_cast<float**> (channelPointers), channels, offset, chunk);
        processChunk (view);
        offset += chunk;
        remaining -= chunk;
    } while (remaining > 0);
}

void TapeAudioProcessor::processChunk (juce::AudioBuffer<float>& buffer)
{
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    // Drive, ramped from the previous block's gain so automation never clicks.
    const auto saturationGain = juce::Decibels::decibelsToGain (saturationParameter->load());
    if (numChannels > 0)
        buffer.applyGainRamp (0, numSamples, previousSaturationGain, saturationGain);
    previousSaturationGain = saturationGain;

    // Saturation, four times oversampled to keep its harmonics from aliasing.
    if (numChannels > 0)
    {
        auto* upsampled = oversampling->processSamplesUp (buffer.getArrayOfReadPointers(), numChannels, numSamples);
        marrowtone::saturateFrames (upsampled, marrowtone::HalfBandOversampler::factor * numSamples, numChannels);
        oversampling->processSamplesDown (buffer.getArrayOfWritePointers(), numChannels, numSamples);
    }

    // Tape bandwidth closes as the signal gets louder.
    auto levelSum = 0.0f;
    for (int channel = 0; channel < numChannels; ++channel)
        levelSum += buffer.getRMSLevel (channel, 0, numSamples);
    const auto level = numChannels > 0 ? levelSum / (float) numChannels : 0.0f;
    const auto lowPass = lowPassParameter->load();
    auto cutoff = lowPass - lowPass * level;
    if (const auto ceiling = highestCutoff (sampleRate); (double) cutoff > ceiling)
        cutoff = (float) ceiling;
    else if (cutoff <= 1.0f)
        cutoff = 1.0f;
    lowPassFilter.setCutOffFrequency (sampleRate, cutoff);

    // The hiss is drawn here, beside the low-pass, though it is added last.
    marrowtone::NoiseGenerator* hissGenerators[] { noiseGenerators[0].get(), noiseGenerators[1].get() };
    marrowtone::lowPassBesideHiss (lowPassFilter, buffer.getArrayOfWritePointers(), hissGenerators,
                                   noiseBuffer.getArrayOfWritePointers(), numChannels, numSamples);

    // Wow and flutter.
    const auto wow = wowParameter->load();
    const auto flutter = flutterParameter->load();
    wahFlutter->processChannels (buffer.getArrayOfWritePointers(), juce::jmin (numChannels, maxChannels), numSamples, wow, flutter);

    // Hiss, added last so it is neither saturated, filtered nor modulated.
    noiseBuffer.applyGain (juce::Decibels::decibelsToGain (noiseParameter->load()));
    for (int channel = 0; channel < juce::jmin (numChannels, 2); ++channel)
        buffer.addFrom (channel, 0, noiseBuffer, channel, 0, numSamples);
}

double TapeAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool TapeAudioProcessor::acceptsMidi() const { return false; }
bool TapeAudioProcessor::producesMidi() const { return false; }
bool TapeAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* TapeAudioProcessor::createEditor()
{
    return new TapeAudioProcessorEditor (*this, parameters);
}

bool TapeAudioProcessor::hasEditor() const { return true; }

int TapeAudioProcessor::getNumPrograms() { return 1; }
int TapeAudioProcessor::getCurrentProgram() { return 0; }
void TapeAudioProcessor::setCurrentProgram (int) {}
const juce::String TapeAudioProcessor::getProgramName (int) { return {}; }
void TapeAudioProcessor::changeProgramName (int, const juce::String&) {}

void TapeAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    marrowtone::writeProjectState (parameters, getCurrentPreset(), destData);
}

void TapeAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The project brings a name, not a file: it may have been typed and never
    // saved, and a file of that name may have come since from elsewhere. So
    // no file counts as the one the restored settings came from, and Save
    // asks before replacing one.
    if (const auto presetName = marrowtone::readProjectState (parameters, data, sizeInBytes))
    {
        setStoredPreset ({});
        setCurrentPreset (*presetName);
    }
}

bool TapeAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == output;
}

juce::Result TapeAudioProcessor::loadPreset (juce::String presetName)
{
    return marrowtone::loadPreset (parameters, presetName);
}

juce::String TapeAudioProcessor::getCurrentPreset() const
{
    const std::lock_guard<std::mutex> lock (currentPresetLock);
    return currentPreset;
}

void TapeAudioProcessor::setCurrentPreset (const juce::String& name)
{
    const std::lock_guard<std::mutex> lock (currentPresetLock);
    currentPreset = name;
    ++currentPresetChangeCount;
}

juce::String TapeAudioProcessor::getStoredPreset() const
{
    const std::lock_guard<std::mutex> lock (currentPresetLock);
    return storedPreset;
}

void TapeAudioProcessor::setStoredPreset (const juce::String& name)
{
    const std::lock_guard<std::mutex> lock (currentPresetLock);
    storedPreset = name;
}

int TapeAudioProcessor::getCurrentPresetChangeCount() const
{
    const std::lock_guard<std::mutex> lock (currentPresetLock);
    return currentPresetChangeCount;
}
