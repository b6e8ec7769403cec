// Compiled twice: into the test binary with the kernels of this build, and
// into the scalar copy of the kernels, where the namespace marrowtone is
// renamed so the two forms' classes can live side by side.
#include "KernelForms.h"

#include "HalfBandOversampler.h"
#include "NoiseGenerator.h"
#include "SaturationCurve.h"
#include "WahFlutter.h"

#include <algorithm>

namespace
{
kernelForms::Channels oversampledSaturation (kernelForms::Channels input, int blockSize)
{
    const auto numChannels = (int) input.size();
    const auto length = (int) input[0].size();
    marrowtone::HalfBandOversampler oversampler (blockSize);

    for (int start = 0; start < length; start += blockSize)
    {
        const auto n = std::min (blockSize, length - start);
        float* channels[2] {};
        for (int channel = 0; channel < numChannels; ++channel)
            channels[channel] = input[(size_t) channel].data() + start;

        auto* frames = oversampler.processSamplesUp (channels, numChannels, n);
        marrowtone::saturate (frames, 2 * marrowtone::HalfBandOversampler::factor * n);
        oversampler.processSamplesDown (channels, numChannels, n);
    }
    return input;
}

kernelForms::Channels hiss (double sampleRate, std::uint64_t seed, int numSamples, int blockSize, bool pair)
{
    marrowtone::NoiseGenerator first (sampleRate, seed), second (sampleRate, seed + 1);
    kernelForms::Channels output (pair ? 2 : 1, std::vector<float> ((size_t) numSamples));

    for (int start = 0; start < numSamples; start += blockSize)
    {
        const auto n = std::min (blockSize, numSamples - start);
        if (pair)
            marrowtone::NoiseGenerator::processPair (first, output[0].data() + start, second, output[1].data() + start, n);
        else
            first.processBuffer (output[0].data() + start, n);
    }
    return output;
}

kernelForms::Channels wahFlutter (double sampleRate, kernelForms::Channels input, int blockSize, float wow, float flutter)
{
    marrowtone::WahFlutter modulator (sampleRate);
    const auto numChannels = (int) input.size();
    const auto length = (int) input[0].size();
    for (int start = 0; start < length; start += blockSize)
    {
        float* channels[2] { input[0].data() + start, input[(size_t) numChannels - 1].data() + start };
        modulator.processChannels (channels, numChannels, std::min (blockSize, length - start), wow, flutter);
    }
    return input;
}

const kernelForms::KernelRuns runs { oversampledSaturation, hiss, wahFlutter };
} // namespace

#if MARROWTONE_SCALAR_COPY
const kernelForms::KernelRuns& kernelForms::scalarForm()
#else
const kernelForms::KernelRuns& kernelForms::builtForm()
#endif
{
    return runs;
}
