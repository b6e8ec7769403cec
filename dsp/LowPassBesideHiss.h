// The tape low-pass over the signal and the hiss's next block, in one loop.
// The hiss does not depend on the signal, and both are recursions that spend
// most of their time waiting on their own previous results; run side by side,
// each fills the other's waits. Each gives exactly what it gives on its own.
#pragma once

namespace marrowtone
{
class NoiseGenerator;
class StateVariableLowPass;

// Low-passes numChannels channels in place (none, one or two; more are left
// as they are) and writes as many channels of hiss, one generator each, as
// lowPass.process and the generators' processBuffer or processPair would.
void lowPassBesideHiss (StateVariableLowPass& lowPass, float* const* channels, NoiseGenerator* const* hissGenerators,
                        float* const* hiss, int numChannels, int numSamples) noexcept;
} // namespace marrowtone
