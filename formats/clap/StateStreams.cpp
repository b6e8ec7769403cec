#include "StateStreams.h"

#include <array>

namespace marrowtone::clap
{
namespace
{
// A project state is a few hundred bytes; a preset name cannot make it
// megabytes. Anything larger is not ours, and is not read into memory.
constexpr size_t largestState = 1u << 20;
} // namespace

bool writeWhole (const clap_ostream_t& stream, const juce::MemoryBlock& block)
{
    if (stream.write == nullptr)
        return false;

    const auto* bytes = static_cast<const char*> (block.getData());
    size_t written = 0;

    while (written < block.getSize())
    {
        const auto result = stream.write (&stream, bytes + written, block.getSize() - written);
        if (result <= 0)
            return false;
        written += (size_t) result;
    }

    return true;
}

bool readWhole (const clap_istream_t& stream, juce::MemoryBlock& block)
{
    if (stream.read == nullptr)
        return false;

    juce::MemoryOutputStream collected (block, false);
    std::array<char, 4096> chunk;

    for (;;)
    {
        const auto result = stream.read (&stream, chunk.data(), chunk.size());
        if (result < 0 || (uint64_t) result > chunk.size())
            return false;
        if (result == 0)
            break;
        if (collected.getDataSize() + (size_t) result > largestState)
            return false;
        collected.write (chunk.data(), (size_t) result);
    }

    collected.flush();
    block.setSize (collected.getDataSize());
    return true;
}
} // namespace marrowtone::clap
