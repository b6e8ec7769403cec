// Parameter values read from text: project states are XML, and a preset
// file may hold a value as a string.
#pragma once

#include <juce_core/juce_core.h>

namespace marrowtone
{
// A number as it is; a string as the framework's own number parser reads
// it, except that an exponent of more than five significant digits is read
// as 99999: the framework adds such an exponent up in an int, which
// overflows at ten digits. The value is infinite or zero either way.
double valueOf (const juce::var& value);
} // namespace marrowtone
