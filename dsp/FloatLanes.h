// A row of floats that the kernels compute on side by side: lane-wise +, -, *,
// reading and setting one lane, and a shift that moves every lane up by one;
// and a pair of doubles, for two channels whose arithmetic needs a double's
// precision.
// With GCC or Clang it is the compilers' portable vector type, which becomes
// SSE or NEON registers wherever the target has them; elsewhere, or when the
// build asks for the scalar path (MARROWTONE_SCALAR_KERNELS), it is a plain
// array with the same operations, so both give the same results.
#pragma once

#include <array>
#include <cstddef>

// __builtin_shufflevector came to GCC in version 12.
#if (defined(__clang__) || (defined(__GNUC__) && __GNUC__ >= 12)) && !defined(MARROWTONE_SCALAR_KERNELS)
#define MARROWTONE_VECTOR_LANES 1
#else
#define MARROWTONE_VECTOR_LANES 0
#endif

namespace marrowtone
{
#if MARROWTONE_VECTOR_LANES

typedef float FloatQuad __attribute__ ((vector_size (16)));

// Eight lanes as two quads: every target with vectors has four-float
// registers, and a shift across two quads stays in registers, where a shift
// across one eight-float vector falls back to memory without AVX.
struct FloatOctet
{
    FloatQuad low, high;

    float operator[] (size_t lane) const noexcept { return lane < 4 ? low[lane] : high[lane - 4]; }
    void set (size_t lane, float value) noexcept
    {
        // Clang, unlike GCC, cannot assign through a conditional of vector elements.
        if (lane < 4)
            low[lane] = value;
        else
            high[lane - 4] = value;
    }

    friend FloatOctet operator+ (FloatOctet a, FloatOctet b) noexcept { return { a.low + b.low, a.high + b.high }; }
    friend FloatOctet operator- (FloatOctet a, FloatOctet b) noexcept { return { a.low - b.low, a.high - b.high }; }
    friend FloatOctet operator* (FloatOctet a, FloatOctet b) noexcept { return { a.low * b.low, a.high * b.high }; }
};

template <size_t size>
struct VectorOfFloats;
template <>
struct VectorOfFloats<4>
{
    using type = FloatQuad;
};
template <>
struct VectorOfFloats<8>
{
    using type = FloatOctet;
};

template <size_t size>
using FloatLanes = typename VectorOfFloats<size>::type;

typedef double DoublePair __attribute__ ((vector_size (16)));

inline FloatQuad makeQuad (float a, float b, float c, float d) noexcept { return FloatQuad { a, b, c, d }; }
inline DoublePair makePair (double a, double b) noexcept { return DoublePair { a, b }; }

// Lanes 0 and 1 of low, lanes 2 and 3 of high.
inline FloatQuad joinHalves (FloatQuad low, FloatQuad high) noexcept
{
    return __builtin_shufflevector (low, high, 0, 1, 6, 7);
}

// Lane 0 becomes first, lane i the old lane i - 1.
inline FloatOctet shiftUp (const FloatOctet& lanes, float first) noexcept
{
    const FloatQuad entering { first };
    return { __builtin_shufflevector (entering, lanes.low, 0, 4, 5, 6),
             __builtin_shufflevector (lanes.low, lanes.high, 3, 4, 5, 6) };
}

#else

template <size_t size>
struct FloatLanes
{
    std::array<float, size> values {};

    float operator[] (size_t lane) const noexcept { return values[lane]; }
    void set (size_t lane, float value) noexcept { values[lane] = value; }

    template <typename Operation>
    friend FloatLanes combine (const FloatLanes& a, const FloatLanes& b, Operation operation) noexcept
    {
        FloatLanes result;
        for (size_t lane = 0; lane < size; ++lane)
            result.set (lane, operation (a[lane], b[lane]));
        return result;
    }

    friend FloatLanes operator+ (const FloatLanes& a, const FloatLanes& b) noexcept
    {
        return combine (a, b, [] (float x, float y)
                        { return x + y; });
    }
    friend FloatLanes operator- (const FloatLanes& a, const FloatLanes& b) noexcept
    {
        return combine (a, b, [] (float x, float y)
                        { return x - y; });
    }
    friend FloatLanes operator* (const FloatLanes& a, const FloatLanes& b) noexcept
    {
        return combine (a, b, [] (float x, float y)
                        { return x * y; });
    }
};

// Scaled by a double, as the compilers' vector types are.
struct DoublePair
{
    std::array<double, 2> values {};

    double operator[] (size_t lane) const noexcept { return values[lane]; }

    friend DoublePair operator+ (const DoublePair& a, const DoublePair& b) noexcept
    {
        return { { a[0] + b[0], a[1] + b[1] } };
    }
    friend DoublePair operator* (double scale, const DoublePair& a) noexcept
    {
        return { { scale * a[0], scale * a[1] } };
    }
    friend DoublePair operator* (const DoublePair& a, double scale) noexcept
    {
        return { { a[0] * scale, a[1] * scale } };
    }
};

inline DoublePair makePair (double a, double b) noexcept { return { { a, b } }; }

inline FloatLanes<4> makeQuad (float a, float b, float c, float d) noexcept
{
    FloatLanes<4> result;
    result.values = { a, b, c, d };
    return result;
}

inline FloatLanes<4> joinHalves (const FloatLanes<4>& low, const FloatLanes<4>& high) noexcept
{
    return makeQuad (low[0], low[1], high[2], high[3]);
}

inline FloatLanes<8> shiftUp (const FloatLanes<8>& lanes, float first) noexcept
{
    FloatLanes<8> result;
    result.set (0, first);
    for (size_t lane = 1; lane < 8; ++lane)
        result.set (lane, lanes[lane - 1]);
    return result;
}

#endif
} // namespace marrowtone
