// Tape hiss: uniform white noise shaped by six fixed biquads.
#pragma once

#include "PipelinedBiquadCascade.h"

#include <juce_core/juce_core.h>

class NoiseGenerator
{
public:
    explicit NoiseGenerator (double sampleRate);
    // The same hiss drawn from a fixed random sequence, for checks that need
    // to know it.
    NoiseGenerator (double sampleRate, juce::int64 seed);

    // Overwrites numSamples samples with new hiss, continuing the previous block.
    void processBuffer (float* samples, int numSamples);

    // Both generators' processBuffer at once, their filters running side by
    // side (the two channels of a stereo hiss).
    static void processPair (NoiseGenerator& first, float* firstSamples, NoiseGenerator& second, float* secondSamples, int numSamples);

private:
    void drawWhiteNoise (float* samples, int numSamples);

    marrowtone::PipelinedBiquadCascade<6> filters;
    // Seeds itself from the time and its own address, so every generator (every
    // channel, every instance) hisses differently.
    juce::Random random;
};
