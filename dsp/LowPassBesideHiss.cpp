// The hiss's cascade takes the low-pass's step for each sample into its own
// loop; the low-pass's run holds its states until the block ends.
#include "LowPassBesideHiss.h"

#include "NoiseGenerator.h"
#include "StateVariableLowPass.h"

namespace marrowtone
{
void lowPassBesideHiss (StateVariableLowPass& lowPass, float* const* channels, NoiseGenerator* const* hissGenerators,
                        float* const* hiss, int numChannels, int numSamples) noexcept
{
    if (numChannels >= 2)
    {
        StateVariableLowPass::Run<2> filter (lowPass, channels);
        NoiseGenerator::processPair (*hissGenerators[0], hiss[0], *hissGenerators[1], hiss[1], numSamples,
                                     [&filter] (int i) { filter (i); });
        filter.finish();
    }
    else if (numChannels == 1)
    {
        StateVariableLowPass::Run<1> filter (lowPass, channels);
        hissGenerators[0]->processBuffer (hiss[0], numSamples, [&filter] (int i) { filter (i); });
        filter.finish();
    }
}
} // namespace marrowtone
