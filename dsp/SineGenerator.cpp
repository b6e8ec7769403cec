// Phase-accumulating sine oscillator.
#include "SineGenerator.h"

#include "FastSine.h"
#include "VectorClones.h"

#include <cmath>
#include <cstring>

namespace marrowtone
{
namespace
{
constexpr double twoToThe52 = 4503599627370496.0;
constexpr double twoToThe64 = 18446744073709551616.0;

// The phase rounded to 52 bits, as radians in [0, 2 pi). The bits are set as
// the mantissa of 2^52 and the 2^52 taken away again, which needs no
// conversion from a 64-bit integer: vector units without AVX-512 have none. A
// phase that rounds up to a whole turn wraps to 0, which has the same sine.
forcedinline double radians (std::uint64_t phase) noexcept
{
    const auto rounded = (phase + (std::uint64_t { 1 } << 11)) >> 12;
    const auto bits = rounded | 0x4330000000000000ull; // the exponent of 2^52
    double withTwoToThe52;
    std::memcpy (&withTwoToThe52, &bits, sizeof (bits));
    return (withTwoToThe52 - twoToThe52) * (juce::MathConstants<double>::twoPi / twoToThe52);
}
} // namespace

SineGenerator::SineGenerator (double rate) :
    sampleRate (rate)
{
}

void SineGenerator::setFrequency (double hz) noexcept
{
    if (hz == frequency)
        return;

    frequency = hz;
    // A step's share of a turn. A frequency that is not finite gives not a
    // number here, which fails every comparison below and takes no step.
    auto turns = std::fmod (hz / sampleRate, 1.0);
    if (turns < 0.0)
        turns += 1.0;

    // A share below one times 2^64 stays below 2^64, short by at least 2^11;
    // one just below zero may round up to a whole turn, which is no step either.
    phaseIncrement = turns < 1.0 ? (std::uint64_t) (turns * twoToThe64) : 0;
}

double SineGenerator::getNextSample() noexcept
{
    double value;
    getNextSamples (&value, 1);
    return value;
}

MARROWTONE_WIDE_FMA_CLONES
void SineGenerator::getNextSamples (double* destination, int numSamples) noexcept
{
    // Stepped in a local, which the compiler may keep in a register: the
    // member could alias destination and would be stored and reloaded each step.
    auto runningPhase = phase;
    for (int i = 0; i < numSamples; ++i)
    {
        runningPhase += phaseIncrement;
        destination[i] = fastSine (radians (runningPhase));
    }
    phase = runningPhase;
}
} // namespace marrowtone
