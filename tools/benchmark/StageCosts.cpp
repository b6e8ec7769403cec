// Where Marrowtone's time goes, without any plug-in wrapper: the processor
// called directly at three block sizes, and the same chain rebuilt stage by
// stage from the very objects the processor uses (the half-band oversampler,
// the state-variable low-pass beside the hiss, WahFlutter), each stage timed
// on its own around every block. The low-pass and the hiss run in one loop,
// so they are one stage here. The shares are of the sum of the stages. The
// processor is timed in mono too, and per stereo frame; each stage in mono is
// set against the same stage in stereo, which shows the stages whose time is
// a chain of waits rather than work, and so does not halve with the work.
#include "CpuClock.h"
#include "DemoMusic.h"
#include "HalfBandOversampler.h"
#include "LowPassBesideHiss.h"
#include "NoiseGenerator.h"
#include "PluginProcessor.h"
#include "SaturationCurve.h"
#include "StateVariableLowPass.h"
#include "WahFlutter.h"

#include <juce_core/juce_core.h>

#include <iostream>
#include <vector>

namespace
{
// The same rate prepares the processor, builds the chain and composes the material, and it turns
// seconds per minute into time per frame, so one change here moves them all together.
constexpr double rate = 48000.0;
constexpr int blockSizes[] { 64, 512, 2048 };
// Sizes the hiss buffer and the set of generators, and is the channel count of the stereo runs.
// The mono runs pass 1 instead and leave the second channel of the same buffers alone.
constexpr int maxChannels = 2;
constexpr int runs = 5;

using marrowtone::benchmark::median;
using marrowtone::benchmark::threadCpuSeconds;

// Each call builds and prepares its own processor, so no filter or delay state carries over from
// an earlier run. Construction, preparation and the copy of the material all come before the first
// clock reading and are not counted.
double timeProcessor (const juce::AudioBuffer<float>& material, juce::AudioBuffer<float>& work, int blockSize, int numChannels)
{
    TapeAudioProcessor processor;
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    // The layout has to be in place before prepareToPlay, which readies the processor for the
    // channel count that the blocks below will have.
    processor.setBusesLayout (layout);
    processor.prepareToPlay (rate, blockSize);
    // This gives work the material's channel count and length, so the material needs at least
    // numChannels channels. Work is overwritten by each run and must be refilled before the next.
    work.makeCopyOf (material, true);
    juce::MidiBuffer midi;

    const auto start = threadCpuSeconds();
    // The last block may be short: 2,880,000 frames in blocks of 2048 make 1406 full blocks and
    // one of 512.
    for (int offset = 0; offset < work.getNumSamples(); offset += blockSize)
    {
        // A view onto work's own channels from offset on, with no samples copied, so processBlock
        // writes its result straight into work. In mono only the first channel is in view.
        juce::AudioBuffer<float> block (work.getArrayOfWritePointers(), numChannels, offset,
                                        juce::jmin (blockSize, work.getNumSamples() - offset));
        processor.processBlock (block, midi);
    }
    return threadCpuSeconds() - start;
}

// The processor's chain at its default parameters, stage by stage.
struct StagedChain
{
    // The block size given here is an upper limit: the hiss buffer holds that many frames, so
    // later blocks may be shorter but not longer.
    StagedChain (int blockSize, int numChannels) :
        channels (numChannels),
        oversampling (blockSize),
        wahFlutter (rate),
        noiseBuffer (maxChannels, blockSize)
    {
        // Both generators are made even for a mono chain, because lowPassAndDrawHiss takes a
        // pointer from each.
        for (auto& generator : noiseGenerators)
            generator = std::make_unique<marrowtone::NoiseGenerator> (rate);
    }

    void saturation (juce::AudioBuffer<float>& buffer)
    {
        const auto numSamples = buffer.getNumSamples();
        buffer.applyGain (1.0f);
        // The three calls belong together for each block. The raised samples are shaped in place
        // at the higher rate, and processSamplesDown then returns them to the buffer from the
        // oversampler, which is why it takes no pointer to them.
        auto* upsampled = oversampling.processSamplesUp (buffer.getArrayOfReadPointers(), channels, numSamples);
        marrowtone::saturateFrames (upsampled, marrowtone::HalfBandOversampler::factor * numSamples, channels);
        oversampling.processSamplesDown (buffer.getArrayOfWritePointers(), channels, numSamples);
    }

    // The cutoff follows the level of the already saturated block, so saturation has to run first.
    // The level is the mean of the channels' RMS values: 0.3 and 0.2 give 0.25, and a cutoff of
    // 18000 - 4500 = 13500 Hz for the whole block.
    void lowPassAndDrawHiss (juce::AudioBuffer<float>& buffer)
    {
        const auto numSamples = buffer.getNumSamples();
        auto level = 0.0f;
        for (int channel = 0; channel < channels; ++channel)
            level += buffer.getRMSLevel (channel, 0, numSamples) / (float) channels;
        // The floor of 1 Hz keeps the cutoff positive when the level reaches 1 or more; a level of
        // 1.2 would otherwise give -3600 Hz.
        lowPass.setCutOffFrequency (rate, juce::jmax (1.0f, 18000.0f - 18000.0f * level));
        marrowtone::NoiseGenerator* generators[] { noiseGenerators[0].get(), noiseGenerators[1].get() };
        marrowtone::lowPassBesideHiss (lowPass, buffer.getArrayOfWritePointers(), generators,
                                       noiseBuffer.getArrayOfWritePointers(), channels, numSamples);
    }

    void wowAndFlutter (juce::AudioBuffer<float>& buffer)
    {
        wahFlutter.processChannels (buffer.getArrayOfWritePointers(), channels, buffer.getNumSamples(), 2.0f, 2.0f);
    }

    // Uses the hiss that lowPassAndDrawHiss left in noiseBuffer for the same block. Adding it
    // after wowAndFlutter keeps the hiss itself free of the pitch modulation.
    void addHiss (juce::AudioBuffer<float>& buffer)
    {
        // The gain works in place on the whole buffer, so this may run only once per draw; a
        // second call would add the hiss at 0.01 instead of 0.1.
        noiseBuffer.applyGain (0.1f);
        for (int channel = 0; channel < channels; ++channel)
            buffer.addFrom (channel, 0, noiseBuffer, channel, 0, buffer.getNumSamples());
    }

    const int channels;
    marrowtone::HalfBandOversampler oversampling;
    marrowtone::StateVariableLowPass lowPass;
    marrowtone::WahFlutter wahFlutter;
    std::array<std::unique_ptr<marrowtone::NoiseGenerator>, maxChannels> noiseGenerators;
    juce::AudioBuffer<float> noiseBuffer;
};

// CPU seconds summed over one whole pass, not scaled to a minute of audio, since only ratios
// between them are printed.
struct StageTimes
{
    double saturation = 0.0, lowPassAndHiss = 0.0, wowAndFlutter = 0.0;
};

// Neighbouring stages share a clock reading, so no time falls between them. The readings
// themselves are counted too and weigh more in small blocks: a minute in blocks of 64 frames is
// 45,000 blocks with five readings each.
StageTimes timeStages (const juce::AudioBuffer<float>& material, juce::AudioBuffer<float>& work, int blockSize, int numChannels)
{
    StagedChain chain (blockSize, numChannels);
    work.makeCopyOf (material, true);
    StageTimes times;

    for (int offset = 0; offset < work.getNumSamples(); offset += blockSize)
    {
        juce::AudioBuffer<float> block (work.getArrayOfWritePointers(), numChannels, offset,
                                        juce::jmin (blockSize, work.getNumSamples() - offset));
        const auto t0 = threadCpuSeconds();
        chain.saturation (block);
        const auto t1 = threadCpuSeconds();
        chain.lowPassAndDrawHiss (block);
        const auto t2 = threadCpuSeconds();
        chain.wowAndFlutter (block);
        const auto t3 = threadCpuSeconds();
        chain.addHiss (block);
        const auto t4 = threadCpuSeconds();
        times.saturation += t1 - t0;
        // The hiss is drawn before the wow and flutter but added after it, so this stage is the
        // sum of two intervals. With readings t1 to t4 of 10, 14, 20 and 21 it gets 4 + 1 = 5, and
        // wow and flutter gets 6.
        times.lowPassAndHiss += t2 - t1 + t4 - t3;
        times.wowAndFlutter += t3 - t2;
    }
    return times;
}

// Each stage's times over the runs, and their medians.
struct StageRuns
{
    void add (const StageTimes& times)
    {
        saturation.push_back (times.saturation);
        lowPassAndHiss.push_back (times.lowPassAndHiss);
        wowAndFlutter.push_back (times.wowAndFlutter);
    }

    // Each stage's median is taken on its own, so the three may come from different runs. The
    // values must stay in the order of StageTimes' fields.
    StageTimes medians() const { return { median (saturation), median (lowPassAndHiss), median (wowAndFlutter) }; }

    std::vector<double> saturation, lowPassAndHiss, wowAndFlutter;
};

// The two values need the same unit, and whole must not be zero: 0.3 of 1.2 gives "25.0 %".
juce::String percent (double part, double whole)
{
    return juce::String (100.0 * part / whole, 1) + " %";
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    // A missing argument, text that is no number, zero or a negative value all fall back to 60
    // seconds.
    const auto seconds = argc > 1 && juce::String (argv[1]).getDoubleValue() > 0.0 ? juce::String (argv[1]).getDoubleValue() : 60.0;
    const auto minutes = seconds / 60.0;

    const auto material = marrowtone::demo::composeDemoMusic (seconds, rate);
    juce::AudioBuffer<float> work (maxChannels, material.getNumSamples());

    std::cout << "Marrowtone in-process (no plug-in wrapper), stereo 48 kHz, default parameters,\n"
              << "CPU seconds per minute of audio (median of " << runs << " runs)\n\n"
              << " block   processor s/min      x  ns/frame   mono s/min  saturation  low-pass+hiss  wow/flutter\n";

    // Both tables come from the same measurements, so the mono rows wait here until the stereo
    // table is complete.
    std::vector<juce::String> monoRows;

    for (const auto blockSize : blockSizes)
    {
        std::vector<double> whole, mono;
        StageRuns stereoStageRuns, monoStageRuns;
        // The four measurements take turns within each run, so a slow spell of the machine is
        // spread over them. With five runs the median is the third smallest value, which two
        // unusually slow runs cannot drag up to their own.
        for (int run = 0; run < runs; ++run)
        {
            whole.push_back (timeProcessor (material, work, blockSize, maxChannels) / minutes);
            mono.push_back (timeProcessor (material, work, blockSize, 1) / minutes);
            stereoStageRuns.add (timeStages (material, work, blockSize, maxChannels));
            monoStageRuns.add (timeStages (material, work, blockSize, 1));
        }

        const auto perMinute = median (whole);
        const auto stereoStages = stereoStageRuns.medians();
        const auto monoStages = monoStageRuns.medians();
        const auto sum = stereoStages.saturation + stereoStages.lowPassAndHiss + stereoStages.wowAndFlutter;
        std::cout << juce::String (blockSize).paddedLeft (' ', 6)
                  << juce::String (perMinute, 3).paddedLeft (' ', 18)
                  << juce::String (juce::roundToInt (60.0 / perMinute)).paddedLeft (' ', 7)
                  << juce::String (perMinute / (60.0 * rate) * 1.0e9, 1).paddedLeft (' ', 10)
                  << juce::String (median (mono), 3).paddedLeft (' ', 13)
                  << percent (stereoStages.saturation, sum).paddedLeft (' ', 12)
                  << percent (stereoStages.lowPassAndHiss, sum).paddedLeft (' ', 15)
                  << percent (stereoStages.wowAndFlutter, sum).paddedLeft (' ', 13) << "\n";

        // Here 50 % means that the time halved with the channels and 100 % that mono saved
        // nothing. The first ratio is of per-minute figures and the others of raw seconds, but the
        // units cancel within each.
        monoRows.push_back (juce::String (blockSize).paddedLeft (' ', 6)
                            + percent (median (mono), perMinute).paddedLeft (' ', 12)
                            + percent (monoStages.saturation, stereoStages.saturation).paddedLeft (' ', 12)
                            + percent (monoStages.lowPassAndHiss, stereoStages.lowPassAndHiss).paddedLeft (' ', 15)
                            + percent (monoStages.wowAndFlutter, stereoStages.wowAndFlutter).paddedLeft (' ', 13));
    }

    std::cout << "\nMono's time as a share of stereo's, for the processor and for each stage\n\n"
              << " block   processor  saturation  low-pass+hiss  wow/flutter\n";
    for (const auto& row : monoRows)
        std::cout << row << "\n";

    return 0;
}
