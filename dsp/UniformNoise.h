// The hiss's white noise: the sequence of juce::Random's nextFloat() - 0.5,
// drawn a block at a time without a call per sample.
#pragma once

#include <juce_core/juce_core.h>

namespace marrowtone
{
// Writes what numSamples calls of random.nextFloat() - 0.5f would give, and
// leaves random where those calls would have left it.
void drawUniformNoise (juce::Random& random, float* samples, int numSamples) noexcept;
} // namespace marrowtone
