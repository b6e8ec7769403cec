// Measures how late a processor's output is against its input, the way a
// user blending it with the dry track hears it: from the phase of a tone.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <complex>

// The Hann-windowed correlation of samples [start, start + length) with a
// tone of angular frequency omega (radians per sample).
inline std::complex<double> toneCorrelation (const float* samples, int start, int length, double omega)
{
    std::complex<double> sum;
    for (int i = 0; i < length; ++i)
    {
        const auto window = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (length - 1));
        const auto n = start + i;
        sum += window * (double) samples[n] * std::polar (1.0, -omega * n);
    }
    return sum;
}

// Feeds a prepared processor a stereo tone of the given frequency and peak
// level in host-sized blocks and returns the delay of its output in samples,
// measured over the second half of a second of tone (the first half lets the
// drive fade in and the filters settle). Phase repeats every period, so the
// answer is taken as the one nearest the processor's reported latency.
inline double measuredDelayInSamples (juce::AudioProcessor& processor, double sampleRate, int blockSize, double hz, float level)
{
    const auto length = (int) sampleRate;
    const auto omega = juce::MathConstants<double>::twoPi * hz / sampleRate;
    juce::AudioBuffer<float> input (2, length), output (2, length);
    for (int i = 0; i < length; ++i)
        for (int channel = 0; channel < 2; ++channel)
            input.setSample (channel, i, level * (float) std::sin (omega * i));
    output.makeCopyOf (input);

    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += blockSize)
    {
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, juce::jmin (blockSize, length - start));
        processor.processBlock (block, midi);
    }

    // Both channels together, so that independent hiss on each averages out.
    const auto windowStart = length / 2;
    const auto windowLength = length - windowStart;
    const auto dry = toneCorrelation (input.getReadPointer (0), windowStart, windowLength, omega);
    const auto wet = toneCorrelation (output.getReadPointer (0), windowStart, windowLength, omega)
        + toneCorrelation (output.getReadPointer (1), windowStart, windowLength, omega);

    const auto reported = processor.getLatencySamples();
    const auto residualPhase = std::arg (wet * std::conj (dry) * std::polar (1.0, omega * reported));
    return reported - residualPhase / omega;
}
