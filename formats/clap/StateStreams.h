// The host's state streams, which may take or give any number of bytes per
// call: the project-state block goes through them whole, or not at all.
#pragma once

#include <clap/stream.h>
#include <juce_core/juce_core.h>

namespace marrowtone::clap
{
bool writeWhole (const clap_ostream_t& stream, const juce::MemoryBlock& block);

// Reads to the end of the stream. False on a read error, or when the stream
// holds more than any project state could.
bool readWhole (const clap_istream_t& stream, juce::MemoryBlock& block);
} // namespace marrowtone::clap
