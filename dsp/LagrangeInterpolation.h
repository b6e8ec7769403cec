// Six-point Lagrange interpolation between samples, split into the weights,
// which depend only on where the read falls, and their sum over the nodes, so
// channels read at the same position can share one set of weights.
#pragma once

#include <juce_core/juce_core.h>

namespace marrowtone
{
// The weights of the Lagrange polynomial through nodes at abscissae 0 ... 5,
// evaluated at t0, times 120. They share their factors (t - j): each is a
// product of a prefix and a suffix of them. Their denominators 120, 24, 12,
// 12, 24, 120 are taken out as the one factor lagrangeScale; a whole-number
// delay (t0 = 2) still returns y2 exactly, as 120 y2 times that factor rounds
// back to y2.
struct ScaledLagrangeWeights
{
    double w0, w1, w2, w3, w4, w5;
};

constexpr double lagrangeScale = 1.0 / 120.0;

forcedinline ScaledLagrangeWeights scaledLagrangeWeights (double t0) noexcept
{
    const auto t1 = t0 - 1.0;
    const auto t2 = t0 - 2.0;
    const auto t3 = t0 - 3.0;
    const auto t4 = t0 - 4.0;
    const auto t5 = t0 - 5.0;

    const auto t01 = t0 * t1;
    const auto t012 = t01 * t2;
    const auto t0123 = t012 * t3;
    const auto t45 = t4 * t5;
    const auto t345 = t3 * t45;
    const auto t2345 = t2 * t345;

    return { -t1 * t2345, 5.0 * t0 * t2345, -10.0 * t01 * t345, 10.0 * t012 * t45, -5.0 * t0123 * t5, t0123 * t4 };
}

// Summed from the first node to the last. Values is a double or a row of
// doubles, one lane per channel; either way each lane is summed in the same
// order.
template <typename Values>
forcedinline Values scaledLagrangeSum (const ScaledLagrangeWeights& w, Values y0, Values y1, Values y2, Values y3,
                                       Values y4, Values y5) noexcept
{
    return w.w0 * y0 + w.w1 * y1 + w.w2 * y2 + w.w3 * y3 + w.w4 * y4 + w.w5 * y5;
}
} // namespace marrowtone
