// The curve over the up-sampled frames, compiled a second time for wider
// vectors (see VectorClones.h): its double-precision divisions are most of its
// cost, and AVX does four at a time where the baseline does two.
#include "SaturationCurve.h"

#include "VectorClones.h"

namespace marrowtone
{
MARROWTONE_WIDE_VECTOR_CLONES void saturateFrames (float* frames, int numFrames, int numChannels) noexcept
{
    if (numChannels >= 2)
    {
        for (int i = 0; i < 2 * numFrames; ++i)
            frames[i] = saturate (frames[i]);
    }
    else
    {
        for (int i = 0; i < numFrames; ++i)
            frames[2 * i] = saturate (frames[2 * i]);
    }
}
} // namespace marrowtone
