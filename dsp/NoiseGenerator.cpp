// Tape hiss: the filter chain below gives white noise the spectrum of a
// cassette's hiss (a low bump, a dip through the mids and a darkened top).
#include "NoiseGenerator.h"

namespace marrowtone
{
namespace
{
enum class Design
{
    highPass,
    peak,
    highShelf
};

struct HissFilter
{
    Design design;
    double frequency;
    double q;
    double gainDb;
};

// In processing order.
constexpr HissFilter hissFilters[] {
    { Design::highPass, 30.0, 1.0 / juce::MathConstants<double>::sqrt2, 0.0 },
    { Design::peak, 300.0, 3.2, 6.78 },
    { Design::peak, 5260.0, 0.87, -0.92 },
    { Design::peak, 1840.0, 0.08, -10.8 },
    { Design::highShelf, 4970.0, 0.1, -18.52 },
    { Design::highShelf, 9000.0, 0.1, -5.0 },
};

// A biquad designed at or above Nyquist has poles outside the unit circle, so at
// unusually low host rates the upper corners are pulled just below it.
constexpr double highestDesignFraction = 0.45;

juce::IIRCoefficients makeCoefficients (const HissFilter& filter, double sampleRate)
{
    const auto frequency = juce::jmin (filter.frequency, sampleRate * highestDesignFraction);
    const auto gain = (float) juce::Decibels::decibelsToGain (filter.gainDb);

    switch (filter.design)
    {
        case Design::highPass:
            return juce::IIRCoefficients::makeHighPass (sampleRate, frequency, filter.q);
        case Design::peak:
            return juce::IIRCoefficients::makePeakFilter (sampleRate, frequency, filter.q, gain);
        case Design::highShelf:
            return juce::IIRCoefficients::makeHighShelf (sampleRate, frequency, filter.q, gain);
    }

    return {};
}
} // namespace

juce::uint64 mixHissSeed (juce::uint64 seed, juce::uint64 salt)
{
    // SplitMix64's finaliser: every input bit reaches every output bit.
    auto z = seed + 0x9e3779b97f4a7c15ull * (salt + 1);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

NoiseGenerator::NoiseGenerator (double sampleRate) :
    NoiseGenerator (sampleRate, juce::Random(), std::nullopt)
{
}

NoiseGenerator::NoiseGenerator (double sampleRate, juce::uint64 fixedSeed) :
    NoiseGenerator (sampleRate, juce::Random ((juce::int64) fixedSeed), fixedSeed)
{
}

NoiseGenerator::NoiseGenerator (double sampleRate, juce::Random source, std::optional<juce::uint64> fixedSeed) :
    random (source),
    seed (fixedSeed)
{
    static_assert (std::size (hissFilters) == 6, "one pipeline section per filter");

    for (const auto& filter : hissFilters)
        filters.addSection (makeCoefficients (filter, sampleRate));
}

void NoiseGenerator::reset() noexcept
{
    filters.reset();

    if (seed)
        random.setSeed ((juce::int64) *seed);
}

void NoiseGenerator::processBuffer (float* samples, int numSamples)
{
    processBuffer (samples, numSamples, [] (int) {});
}

void NoiseGenerator::processPair (NoiseGenerator& first, float* firstSamples, NoiseGenerator& second, float* secondSamples, int numSamples)
{
    processPair (first, firstSamples, second, secondSamples, numSamples, [] (int) {});
}
} // namespace marrowtone
