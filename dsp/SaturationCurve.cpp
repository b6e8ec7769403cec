// The curve over the up-sampled block, compiled a second time for wider
// vectors (see VectorClones.h): its double-precision divisions are most of its
// cost, and AVX does four at a time where the baseline does two.
#include "SaturationCurve.h"

#include "VectorClones.h"

namespace marrowtone
{
MARROWTONE_WIDE_VECTOR_CLONES void saturate (float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        samples[i] = saturate (samples[i]);
}
} // namespace marrowtone
