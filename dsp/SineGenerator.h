// A phase-accumulating sine oscillator. The phase is a whole number of 2^-64
// turns, so stepping it is exact: it never drifts however long the plug-in
// runs, and a block of phases is one vectorisable loop.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <limits>

namespace marrowtone
{
class SineGenerator
{
public:
    explicit SineGenerator (double sampleRate);

    // Setting the frequency it already has changes nothing. A frequency that
    // is not a finite number holds the phase where it is.
    void setFrequency (double hz) noexcept;

    // Back to the phase of a new generator; the frequency stays.
    void reset() noexcept { phase = 0; }

    // Steps the phase first, so the first value is sin (one increment), not sin (0).
    double getNextSample() noexcept;

    // The next numSamples values, exactly as that many getNextSample calls
    // would give them.
    void getNextSamples (double* destination, int numSamples) noexcept;

private:
    double sampleRate;
    std::uint64_t phase = 0;
    // Not a number until set, so the first frequency always takes effect.
    double frequency = std::numeric_limits<double>::quiet_NaN();
    std::uint64_t phaseIncrement = 0;
};
} // namespace marrowtone
