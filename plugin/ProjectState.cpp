// The project-state block: magic number, text length, the parameter-state
// tree as one line of UTF-8 XML carrying the preset name, a zero byte. Hosts
// hand back whatever their project file holds, so the reader trusts nothing
// in the block and changes nothing unless it finds a usable root element.
#include "ProjectState.h"

#include "ParameterTreeNames.h"
#include "PresetLibrary.h"
#include "PresetStreamCheck.h"
#include "ValueText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <string>
#include <string_view>

namespace marrowtone
{
namespace
{
constexpr juce::uint32 magicNumber = 0x21324356;
constexpr int headerSize = 8;
constexpr int terminatorSize = 1;
const juce::Identifier presetAttribute { "Preset" };

// Our own trees are two elements deep. The XML parser recurses once per
// level, so a block nesting thousands of elements would exhaust the stack.
constexpr int deepestNesting = 64;

bool nestsTooDeeply (const std::string& text)
{
    auto depth = 0;

    for (size_t i = 0; i + 1 < text.size(); ++i)
    {
        if (text[i] == '<' && text[i + 1] != '/' && text[i + 1] != '?' && text[i + 1] != '!')
            ++depth;
        else if ((text[i] == '<' && text[i + 1] == '/') || (text[i] == '/' && text[i + 1] == '>'))
            --depth;

        if (depth > deepestNesting)
            return true;
    }

    return false;
}

// A processing instruction followed by text inside an element sends the
// framework's XML parser round in circles for ever, hanging the host. The
// plug-in only ever writes one, the declaration at the very start.
bool hasInstructionAfterTheDeclaration (const std::string& text)
{
    const size_t searchFrom = text.rfind ("<?xml", 0) == 0 ? 2 : 0;
    return text.find ("<?", searchFrom) != std::string::npos;
}

// The framework's XML parser keeps every copy of a repeated attribute; the
// value tree made from it reads the first copy but writes the last, so the
// next saved block would no longer hold what the parameters hold. Repeated
// attributes are not well-formed XML anyway.
bool repeatsAnAttribute (const juce::XmlElement& element)
{
    std::set<juce::String> names;

    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (! names.insert (element.getAttributeName (i)).second)
            return true;

    for (auto* child : element.getChildIterator())
        if (repeatsAnAttribute (*child))
            return true;

    return false;
}

// The framework's parser reads past the end of the text after a reference
// that is never closed ("&#xa" as the last characters). The plug-in writes
// only the predefined entities and character references, each closed by a
// semicolon, so any other ampersand is damage.
bool hasUnclosedReference (const std::string& text)
{
    static constexpr std::string_view entities[] = { "amp;", "lt;", "gt;", "quot;", "apos;" };
    const std::string_view whole (text);

    for (auto at = whole.find ('&'); at != std::string_view::npos; at = whole.find ('&', at + 1))
    {
        const auto rest = whole.substr (at + 1);
        if (std::any_of (std::begin (entities), std::end (entities), [&] (auto entity) { return rest.substr (0, entity.size()) == entity; }))
            continue;

        if (rest.empty() || rest[0] != '#')
            return true;

        const auto hex = rest.size() > 1 && rest[1] == 'x';
        const auto digitsStart = hex ? size_t { 2 } : size_t { 1 };
        auto end = digitsStart;
        while (end < rest.size() && (hex ? std::isxdigit ((unsigned char) rest[end]) : std::isdigit ((unsigned char) rest[end])))
            ++end;

        if (end == digitsStart || end >= rest.size() || rest[end] != ';')
            return true;
    }

    return false;
}

// The text ends at the length field, at the block's end or at a zero byte,
// whichever comes first. It is copied so that decoding a multi-byte sequence
// cut off by the block's end stops at our own terminator, not beyond the
// host's memory.
std::unique_ptr<juce::XmlElement> parseStateText (const char* block, int sizeInBytes)
{
    if (block == nullptr || sizeInBytes < headerSize)
        return {};

    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (block + 4);
    const auto length = juce::jmin (declaredLength, sizeInBytes - headerSize);

    if (length <= 0)
        return {};

    std::string text (block + headerSize, (size_t) length);

    if (const auto zero = text.find ('\0'); zero != std::string::npos)
        text.resize (zero);

    // The framework's UTF-8 decoding trusts its input: malformed sequences
    // make it write past the string it allocates. The plug-in only ever
    // writes valid UTF-8, so anything else is damage.
    if (! isWellFormedUtf8 (text.c_str(), text.size())
        || nestsTooDeeply (text) || hasInstructionAfterTheDeclaration (text) || hasUnclosedReference (text))
        return {};

    auto xml = juce::parseXML (juce::String (juce::CharPointer_UTF8 (text.c_str())));

    if (xml == nullptr || repeatsAnAttribute (*xml))
        return {};

    return xml;
}

// The framework clamps and snaps a restored value when it sets the
// parameter, but when the result equals what the parameter already held it
// leaves the restored text in the tree, and the next saved block would claim
// a value the parameter never had. So the tree gets the values the
// parameters will hold. Not a number is left for the tree replacement to
// turn into the default.
void snapToWhatTheParametersHold (juce::AudioProcessorValueTreeState& state, juce::ValueTree& tree)
{
    for (auto child : tree)
    {
        auto* parameter = state.getParameter (child[idProperty].toString());

        if (parameter == nullptr || ! child.hasProperty (valueProperty))
            continue;

        const auto restored = valueOf (child[valueProperty]);

        if (std::isnan (restored))
            continue;

        const auto held = parameter->convertFrom0to1 (parameter->convertTo0to1 ((float) restored));

        if (held != (float) restored)
            child.setProperty (valueProperty, (double) held, nullptr);
    }
}
} // namespace

void writeProjectState (juce::AudioProcessorValueTreeState& state,
                        const juce::String& presetName,
                        juce::MemoryBlock& destination)
{
    auto xml = state.copyState().createXml();

    if (xml == nullptr)
    {
        destination.reset();
        return;
    }

    xml->setAttribute (presetAttribute, presetName);

    {
        juce::MemoryOutputStream output (destination, false);
        output.writeInt ((int) magicNumber);
        output.writeInt (0);
        xml->writeTo (output, juce::XmlElement::TextFormat().singleLine());
        output.writeByte (0);
    }

    const auto textLength = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (destination.getSize() - headerSize - terminatorSize));
    destination.copyFrom (&textLength, 4, sizeof (textLength));
}

std::optional<juce::String> readProjectState (juce::AudioProcessorValueTreeState& state,
                                              const void* data,
                                              int sizeInBytes)
{
    auto xml = parseStateText (static_cast<const char*> (data), sizeInBytes);

    if (xml == nullptr)
        return std::nullopt;

    // The name is taken even from a root of another name: it is the preset
    // the user last chose, whatever became of the parameters.
    const auto presetName = xml->getStringAttribute (presetAttribute);
    xml->removeAttribute (presetAttribute);

    if (xml->getTagName().equalsIgnoreCase (state.state.getType().toString()))
    {
        auto tree = juce::ValueTree::fromXml (*xml);
        snapToWhatTheParametersHold (state, tree);
        replaceParameterState (state, tree);
    }

    return presetName;
}
} // namespace marrowtone
