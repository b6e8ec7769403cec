// Proves the kernels' two forms give the same sound: the form this build
// ships (compilers' vector types, processor-specific clones) against the
// portable scalar form a compiler or processor without vectors gets, both
// compiled into this binary and fed the same signals. Where the two do the
// same arithmetic in the same order the results agree bit for bit.
#include "DemoMusic.h"
#include "KernelForms.h"
#include "SameBits.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <string>

using kernelForms::builtForm;
using kernelForms::Channels;
using kernelForms::scalarForm;

namespace
{
constexpr double agreementRates[] { 44100.0, 48000.0, 96000.0 };
constexpr int agreementBlockSizes[] { 1, 17, 512, 4096 };
constexpr int length = 12000;

Channels music (double rate, int numChannels)
{
    const auto buffer = marrowtone::demo::composeDemoMusic (length / rate + 0.01, rate);
    Channels channels;
    for (int channel = 0; channel < numChannels; ++channel)
        channels.emplace_back (buffer.getReadPointer (channel), buffer.getReadPointer (channel) + length);
    return channels;
}

// Driven hard into the curve, with full-scale clicks, so every lane and every
// stretch of the curve is reached.
Channels loudMusicWithClicks (double rate, int numChannels)
{
    auto channels = music (rate, numChannels);
    for (auto& channel : channels)
    {
        for (auto& sample : channel)
            sample *= 8.0f;
        for (size_t n = 100; n < channel.size(); n += 997)
            channel[n] = n % 2 == 0 ? 16.0f : -16.0f;
    }
    return channels;
}

std::string describe (double rate, int blockSize)
{
    return std::to_string ((int) rate) + " Hz, blocks of " + std::to_string (blockSize);
}
} // namespace

TEST (KernelForms, OversampledSaturationIsTheSameBitForBitInBothForms)
{
    for (const auto rate : agreementRates)
        for (const auto blockSize : agreementBlockSizes)
            for (const int numChannels : { 1, 2 })
            {
                const auto input = loudMusicWithClicks (rate, numChannels);
                EXPECT_TRUE (sameBits (builtForm().oversampledSaturation (input, blockSize),
                                       scalarForm().oversampledSaturation (input, blockSize)))
                    << describe (rate, blockSize) << ", " << numChannels << " channel(s)";
            }
}

TEST (KernelForms, LowPassBesideHissIsTheSameBitForBitInBothForms)
{
    for (const auto rate : agreementRates)
        for (const auto blockSize : agreementBlockSizes)
            for (const int numChannels : { 1, 2 })
            {
                const auto input = music (rate, numChannels);
                EXPECT_TRUE (sameBits (builtForm().lowPassBesideHiss (rate, 77, input, blockSize),
                                       scalarForm().lowPassBesideHiss (rate, 77, input, blockSize)))
                    << describe (rate, blockSize) << ", " << numChannels << " channel(s)";
            }
}

// The oscillators' loop may be built with fused multiply-adds for processors
// that have them (VectorClones.h), so a sine can differ in its last bit. That
// can tip a delay's rounding to single precision by one step, which moves the
// read by up to about 5e-5 samples: a change of about 1e-5 on this music at
// most. The bound is ten times that; a wrong weight or a misplaced node in
// either form misses it by orders of magnitude. (Where the forms do the same
// arithmetic, as on a processor without fused multiply-adds, they agree bit
// for bit.)
TEST (KernelForms, WowAndFlutterAgreeWithinRoundingInBothForms)
{
    for (const auto rate : agreementRates)
    {
        for (const auto blockSize : agreementBlockSizes)
        {
            for (const int numChannels : { 1, 2 })
            {
                const auto input = music (rate, numChannels);
                const auto built = builtForm().wahFlutter (rate, input, blockSize, 100.0f, 100.0f);
                const auto scalar = scalarForm().wahFlutter (rate, input, blockSize, 100.0f, 100.0f);

                for (size_t channel = 0; channel < built.size(); ++channel)
                {
                    auto largest = 0.0;
                    for (size_t n = 0; n < built[channel].size(); ++n)
                        largest = std::max (largest, std::abs ((double) built[channel][n] - (double) scalar[channel][n]));
                    EXPECT_LE (largest, 1.0e-4) << describe (rate, blockSize) << ", channel " << channel << " of " << numChannels;
                }
            }
        }
    }
}
