/*
 * Checks the whole shape of the text before decoding: the decimal size is read and bounded, the
 * character count must match it exactly, and only then is the buffer allocated and filled bit by
 * bit. A failure at any point gives nothing, not a partial block.
 */
#include "JuceBase64.h"

#include <cstring>

namespace marrowtone::lv2
{
namespace
{
// JUCE's alphabet: each character carries six bits, least significant first.
constexpr const char* alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

int sixBitsOf (char c)
{
    // strchr also matches the terminating zero, which would otherwise come back as the value 64.
    if (c == '\0')
        return -1;
    const auto* found = std::strchr (alphabet, c);
    return found == nullptr ? -1 : (int) (found - alphabet);
}
} // namespace

std::optional<std::vector<uint8_t>> decodeJuceBase64 (const char* text, size_t length, size_t largestSize)
{
    if (text == nullptr)
        return std::nullopt;

    if (const auto* end = static_cast<const char*> (std::memchr (text, '\0', length)))
        length = (size_t) (end - text);

    size_t position = 0, size = 0;
    for (; position < length && text[position] >= '0' && text[position] <= '9'; ++position)
    {
        size = size * 10 + (size_t) (text[position] - '0');
        if (size > largestSize)
            return std::nullopt;
    }

    if (position == 0 || position == length || text[position] != '.')
        return std::nullopt;

    const auto characters = text + position + 1;
    const auto characterCount = length - position - 1;
    // Rounded up to whole characters: 4 bytes are 32 bits, so (32 + 5) / 6 gives 6 characters.
    if (characterCount != (size * 8 + 5) / 6)
        return std::nullopt;

    std::vector<uint8_t> bytes (size, 0);
    for (size_t i = 0; i < characterCount; ++i)
    {
        const auto bits = sixBitsOf (characters[i]);
        if (bits < 0)
            return std::nullopt;

        for (size_t bit = 0; bit < 6; ++bit)
        {
            const auto target = i * 6 + bit;
            // The last character may carry padding: with 4 bytes its bits 32 to 35 lie past the
            // block and are dropped.
            if (target < size * 8 && ((bits >> bit) & 1) != 0)
                bytes[target / 8] |= (uint8_t) (1u << (target % 8));
        }
    }

    return bytes;
}
} // namespace marrowtone::lv2
