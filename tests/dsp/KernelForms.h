// The kernels run over whole signals through plain functions, one table of
// them per form the kernels are compiled in: the form this build ships (with
// vectors wherever the compiler has them) and the portable scalar form
// (MARROWTONE_SCALAR_KERNELS). The test binary holds both forms of the
// kernels at once (see CMakeLists.txt), so one test can feed them the same
// inputs.
#pragma once

#include <cstdint>
#include <vector>

namespace kernelForms
{
using Channels = std::vector<std::vector<float>>;

struct KernelRuns
{
    // Drive-free 4x oversampled saturation of one or two channels, in blocks.
    Channels (*oversampledSaturation) (Channels input, int blockSize);
    // One or two channels low-passed in blocks, at a cutoff that moves from
    // block to block, beside as many channels of seeded hiss (with two, two
    // generators side by side): the filtered channels, then the hiss.
    Channels (*lowPassBesideHiss) (double sampleRate, std::uint64_t seed, Channels input, int blockSize);
    // One or two channels through one wow-and-flutter modulator at the given depths.
    Channels (*wahFlutter) (double sampleRate, Channels input, int blockSize, float wow, float flutter);
};

const KernelRuns& builtForm();
const KernelRuns& scalarForm();
} // namespace kernelForms
