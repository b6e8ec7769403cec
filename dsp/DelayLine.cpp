// Fixed-length circular delay.
#include "DelayLine.h"

namespace marrowtone
{
DelayLine::DelayLine (int channels, int samplesPerChannel) :
    buffer (channels, samplesPerChannel),
    numChannels (channels),
    length (samplesPerChannel),
    writeIndex ((size_t) channels, 0)
{
    // The first length calls on each channel read these zeros.
    buffer.clear();
}

float DelayLine::processValue (float sample, int channel)
{
    // Read before write overwrites the same slot: with length 3, the fourth call returns the first
    // call's sample.
    const auto delayed = buffer.getSample (channel, writeIndex[(size_t) channel]);
    write (sample, channel);
    return delayed;
}
} // namespace marrowtone
