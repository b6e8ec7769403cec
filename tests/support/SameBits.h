// Whether two sets of channels hold the same samples bit for bit, naming the
// first sample where they differ.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

inline ::testing::AssertionResult sameBits (const std::vector<std::vector<float>>& actual,
                                            const std::vector<std::vector<float>>& expected)
{
    for (size_t channel = 0; channel < expected.size(); ++channel)
        for (size_t n = 0; n < expected[channel].size(); ++n)
            if (std::memcmp (&actual[channel][n], &expected[channel][n], sizeof (float)) != 0)
                return ::testing::AssertionFailure() << "channel " << channel << ", sample " << n << ": "
                                                     << actual[channel][n] << " against " << expected[channel][n];
    return ::testing::AssertionSuccess();
}
