/*
 * Turns a parameter value into a double: anything but a string converts directly, while a string
 * is first scanned for overlong exponents and is rebuilt only if it has one.
 */
#include "ValueText.h"

namespace marrowtone
{
namespace
{
constexpr int longestExponent = 5;

bool isDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

double valueFromText (const juce::String& text)
{
    juce::String bounded;
    auto start = text.getCharPointer();
    auto position = start;

    while (! position.isEmpty())
    {
        const auto c = position.getAndAdvance();

        if (c != 'e' && c != 'E')
            continue;

        if (*position == '+' || *position == '-')
            ++position;

        // Leading zeros do not count towards the limit: "2e-0123456" has six digits left and
        // becomes "2e-99999", its sign kept, while "1e00012" has two and stays as written.
        auto digits = position;
        while (*digits == '0')
            ++digits;

        auto end = digits;
        while (isDigit (*end))
            ++end;

        // Digits are one byte each.
        if (end.getAddress() - digits.getAddress() > longestExponent)
        {
            bounded << juce::String (start, position) << juce::String::repeatedString ("9", longestExponent);
            start = end;
        }

        position = end;
    }

    if (bounded.isEmpty())
        return text.getDoubleValue();

    bounded << juce::String (start);
    return bounded.getDoubleValue();
}
} // namespace

double valueOf (const juce::var& value)
{
    return value.isString() ? valueFromText (value.toString()) : (double) value;
}
} // namespace marrowtone
