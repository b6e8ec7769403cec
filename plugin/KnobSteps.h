// How far the keys move each knob, in the parameter's own units: steps a
// musician would choose, so a value reached by keys reads as a round number.
#pragma once

#include "ParameterTable.h"

#include <array>

namespace marrowtone
{
struct KnobSteps
{
    double fine;  // Shift with an arrow key
    double step;  // an arrow key
    double large; // Page Up or Page Down
};

// In the order of the parameter table.
inline constexpr std::array<KnobSteps, parameterTable.size()> knobSteps { {
    { 0.1, 0.5, 3.0 },       // saturation, dB
    { 10.0, 100.0, 1000.0 }, // lowPass, Hz
    { 0.1, 1.0, 6.0 },       // noise, dB
    { 0.1, 1.0, 10.0 },      // wow, %
    { 0.1, 1.0, 10.0 },      // flutter, %
} };
} // namespace marrowtone
