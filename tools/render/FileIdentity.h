// The one identity that hard links, symbolic links and other spellings of a
// path all share: the batch planner uses it to keep outputs off inputs and
// out of the folders it reads.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <utility>

namespace marrowtone::render
{
// The volume and the file's number on it.
using FileIdentity = std::pair<std::uint64_t, std::uint64_t>;

// Nothing when the file does not exist or cannot be asked.
std::optional<FileIdentity> identityOf (const juce::File& file);
} // namespace marrowtone::render
