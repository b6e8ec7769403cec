// Compiled twice: into the test binary with the kernels of this build, and
// into the scalar copy of the kernels, where the namespace marrowtone is
// renamed so the two forms' classes can live side by side.
#include "KernelForms.h"

#include "HalfBandOversampler.h"
#include "LowPassBesideHiss.h"
#include "NoiseGenerator.h"
#include "SaturationCurve.h"
#include "StateVariableLowPass.h"
#include "WahFlutter.h"

#include <algorithm>

namespace
{
// The input arrives by value, so the work happens in place on a private copy. It must hold one or
// two channels, each at least as long as the first, and blockSize must be positive or the loop
// never advances.
kernelForms::Channels oversampledSaturation (kernelForms::Channels input, int blockSize)
{
    const auto numChannels = (int) input.size();
    const auto length = (int) input[0].size();
    marrowtone::HalfBandOversampler oversampler (blockSize);

    for (int start = 0; start < length; start += blockSize)
    {
        // The last block may be short: 1000 samples in blocks of 512 run as 512, then 488.
        const auto n = std::min (blockSize, length - start);
        float* channels[2] {};
        for (int channel = 0; channel < numChannels; ++channel)
            channels[channel] = input[(size_t) channel].data() + start;

        auto* frames = oversampler.processSamplesUp (channels, numChannels, n);
        // The curve must overwrite the oversampler's own frames, because processSamplesDown is
        // handed no frames and only writes back to the channels.
        marrowtone::saturateFrames (frames, marrowtone::HalfBandOversampler::factor * n, numChannels);
        oversampler.processSamplesDown (channels, numChannels, n);
    }
    return input;
}

kernelForms::Channels lowPassBesideHiss (double sampleRate, std::uint64_t seed, kernelForms::Channels input, int blockSize)
{
    marrowtone::StateVariableLowPass lowPass;
    // Neighbouring seeds give the two channels separate generators; with one channel the second
    // goes unused.
    marrowtone::NoiseGenerator first (sampleRate, seed), second (sampleRate, seed + 1);
    marrowtone::NoiseGenerator* generators[] { &first, &second };
    const auto numChannels = input.size();
    const auto length = (int) input[0].size();
    kernelForms::Channels hiss (numChannels, std::vector<float> ((size_t) length));

    for (int start = 0, block = 0; start < length; start += blockSize, ++block)
    {
        // The cutoff climbs from 1500 Hz at block 0 to 8500 Hz at block 10, then starts over at
        // block 11. It follows the block count, so runs compare only at equal block sizes.
        lowPass.setCutOffFrequency (sampleRate, 1500.0f + 700.0f * (float) (block % 11));
        float* channels[2] {};
        float* hissChannels[2] {};
        for (size_t channel = 0; channel < numChannels; ++channel)
        {
            channels[channel] = input[channel].data() + start;
            hissChannels[channel] = hiss[channel].data() + start;
        }
        marrowtone::lowPassBesideHiss (lowPass, channels, generators, hissChannels, (int) numChannels,
                                       std::min (blockSize, length - start));
    }

    // Two channels in give four out: 0 and 1 filtered, 2 and 3 hiss.
    input.insert (input.end(), hiss.begin(), hiss.end());
    return input;
}

kernelForms::Channels wahFlutter (double sampleRate, kernelForms::Channels input, int blockSize, float wow, float flutter)
{
    marrowtone::WahFlutter modulator (sampleRate);
    const auto numChannels = (int) input.size();
    const auto length = (int) input[0].size();
    for (int start = 0; start < length; start += blockSize)
    {
        // With one channel both entries point at the same samples, which keeps the index in range.
        float* channels[2] { input[0].data() + start, input[(size_t) numChannels - 1].data() + start };
        modulator.processChannels (channels, numChannels, std::min (blockSize, length - start), wow, flutter);
    }
    return input;
}

// Entries are matched to the KernelRuns members by position.
const kernelForms::KernelRuns runs { oversampledSaturation, lowPassBesideHiss, wahFlutter };
} // namespace

#if MARROWTONE_SCALAR_COPY
// Each compilation defines just one of the two accessors, so both objects can link into one
// binary.
const kernelForms::KernelRuns& kernelForms::scalarForm()
#else
const kernelForms::KernelRuns& kernelForms::builtForm()
#endif
{
    return runs;
}
