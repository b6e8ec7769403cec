// How a wrapper hands the host's input to the processor, shared by the
// formats we wrap ourselves.
#pragma once

#include <cmath>
#include <cstdint>

namespace marrowtone
{
// The output starts as the input, so the processor can work in place without
// touching the host's input buffer (the two may also be one buffer). Non-finite
// input samples enter as silence: one NaN would otherwise stay in the
// filters' states for good. A missing input is silence.
inline void copyFiniteInput (const float* input, float* output, uint32_t frames)
{
    for (uint32_t i = 0; i < frames; ++i)
    {
        const auto sample = input != nullptr ? input[i] : 0.0f;
        output[i] = std::isfinite (sample) ? sample : 0.0f;
    }
}
} // namespace marrowtone
