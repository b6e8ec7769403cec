// JUCE's own base64 form of a memory block, "<size>.<characters>", in which
// the earlier JUCE-made bundle saved the project state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace marrowtone::lv2
{
// The bytes, or nothing when the text is not one complete block of at most
// largestSize bytes in that form: a missing or unreadable size, a character
// outside JUCE's alphabet, too few or too many characters. The text may end
// at a zero byte.
std::optional<std::vector<uint8_t>> decodeJuceBase64 (const char* text, size_t length, size_t largestSize);
} // namespace marrowtone::lv2
