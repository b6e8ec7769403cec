// The factory preset table, the preset folder and the reading and writing of
// preset files. A preset file is only ever trusted after its whole stream
// has been walked, and a user preset is only ever replaced by a complete one.
#include "PresetLibrary.h"

#include "BinaryData.h"
#include "ParameterTreeNames.h"
#include "PresetStreamCheck.h"
#include "ValueText.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace marrowtone
{
namespace
{

// A preset is about two hundred bytes; anything far larger is not one, and
// reading it whole would only cost memory.
constexpr size_t largestPresetFile = 64 * 1024;

// The parameter-state object lists its parameters by ID in byte order, and
// every tree the plug-in writes keeps that layout.
std::array<ParameterIndex, parameterTable.size()> parametersInTreeOrder()
{
    std::array<ParameterIndex, parameterTable.size()> order {};
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = (ParameterIndex) i;

    std::sort (order.begin(), order.end(), [] (auto a, auto b)
               { return std::strcmp (parameterTable[(size_t) a].id, parameterTable[(size_t) b].id) < 0; });
    return order;
}

juce::ValueTree makeParameterChild (ParameterIndex index, float value)
{
    return juce::ValueTree (parameterType, { { idProperty, parameterTable[(size_t) index].id }, { valueProperty, (double) value } });
}

juce::ValueTree readPresetTree (const void* data, size_t size)
{
    if (!holdsOneCompleteValueTree (data, size))
        return {};

    return juce::ValueTree::readFromData (data, size);
}

// The project state writes the parameter-state tree out, so only a real
// preset tree may ever take its place.
juce::Result applyPresetTree (juce::AudioProcessorValueTreeState& state, const juce::ValueTree& tree)
{
    if (!tree.isValid())
        return juce::Result::fail ("the file is damaged");

    if (!tree.getType().toString().equalsIgnoreCase (stateTreeType))
        return juce::Result::fail ("the file is not a Marrowtone preset");

    replaceParameterState (state, tree);
    return juce::Result::ok();
}

juce::File userPresetFile (const juce::File& folder, const juce::String& name)
{
    return folder.getChildFile (name + presetFileExtension);
}

// A save writes beside the old preset under this hidden name and renames it
// into place. The name does not end in the preset extension, so the menu
// never lists a save in progress.
const juce::String temporaryPrefix { ".saving-" };

juce::File makeTemporaryFile (const juce::File& folder)
{
    return folder.getChildFile (temporaryPrefix + juce::Uuid().toString());
}

bool isLeftoverTemporaryFile (const juce::File& file)
{
    const auto name = file.getFileName();
    const auto uuid = name.fromFirstOccurrenceOf (temporaryPrefix, false, false);

    if (!name.startsWith (temporaryPrefix) || uuid.length() != 32 || !uuid.containsOnly ("0123456789abcdef"))
        return false;

    // Another instance may be halfway through its own save right now; a
    // save takes milliseconds, so only files a minute old are abandoned.
    return file.getLastModificationTime() < juce::Time::getCurrentTime() - juce::RelativeTime::minutes (1);
}

void removeLeftoverTemporaryFiles (const juce::File& folder)
{
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, temporaryPrefix + "*"))
        if (isLeftoverTemporaryFile (file))
            file.deleteFile();
}

// The longest file name the file systems in use accept, in bytes.
constexpr size_t longestFileName = 255;

// A short write is not reported by the file stream, so the file is read back
// before it is allowed to replace anything.
bool writeCompletely (const juce::File& file, const juce::MemoryBlock& bytes)
{
    {
        juce::FileOutputStream output (file);

        if (!output.openedOk() || !output.write (bytes.getData(), bytes.getSize()))
            return false;

        output.flush();

        if (output.getStatus().failed())
            return false;
    }

    juce::MemoryBlock written;
    return file.loadFileAsData (written) && written == bytes;
}
} // namespace

const std::array<FactoryPreset, 15>& factoryPresets()
{
    using namespace BinaryData;

    // In the order of the table; a renamed resource breaks the build here.
    static const std::array<std::pair<const char*, int>, 15> resources { {
        { default_mtpreset, default_mtpresetSize },
        { bass_movement_mtpreset, bass_movement_mtpresetSize },
        { earthquake_take_mtpreset, earthquake_take_mtpresetSize },
        { elq_mtpreset, elq_mtpresetSize },
        { exterminate_mtpreset, exterminate_mtpresetSize },
        { gentle_ringmod_mtpreset, gentle_ringmod_mtpresetSize },
        { grandmas_piano_mtpreset, grandmas_piano_mtpresetSize },
        { hifi_mtpreset, hifi_mtpresetSize },
        { honey_i_melted_the_kids_mtpreset, honey_i_melted_the_kids_mtpresetSize },
        { just_noise_mtpreset, just_noise_mtpresetSize },
        { left_in_the_sun_mtpreset, left_in_the_sun_mtpresetSize },
        { lofi_mtpreset, lofi_mtpresetSize },
        { saturation_is_king_mtpreset, saturation_is_king_mtpresetSize },
        { softly_softly_mtpreset, softly_softly_mtpresetSize },
        { warm_vibrato_mtpreset, warm_vibrato_mtpresetSize },
    } };

    static const auto presets = []
    {
        std::array<FactoryPreset, 15> made {};
        for (size_t i = 0; i < made.size(); ++i)
            made[i] = { factoryPresetTable[i], resources[i].first, resources[i].second };
        return made;
    }();

    return presets;
}

juce::ValueTree makeFactoryPresetTree (const FactoryPreset& preset)
{
    juce::ValueTree tree (stateTreeType);

    for (auto index : parametersInTreeOrder())
        tree.appendChild (makeParameterChild (index, preset.value (index)), nullptr);

    return tree;
}

void replaceParameterState (juce::AudioProcessorValueTreeState& state, juce::ValueTree newState)
{
    for (auto index : parametersInTreeOrder())
    {
        const juce::var id (parameterTable[(size_t) index].id);
        auto named = false;

        for (auto child : newState)
        {
            if (child[idProperty] != id)
                continue;

            named = true;

            // Values read from XML are text. Held as the numbers the plug-in's
            // own tree holds, a preset saved later keeps the factory layout.
            if (child[valueProperty].isString())
                child.setProperty (valueProperty, valueOf (child[valueProperty]), nullptr);

            // The framework's clamping lets "nan" through to the parameter
            // and on to the audio thread. Not a number is no value at all,
            // which sets the parameter to its default.
            if (std::isnan ((double) child[valueProperty]))
                child.removeProperty (valueProperty, nullptr);
        }

        if (!named)
            newState.appendChild (makeParameterChild (index, state.getRawParameterValue (id.toString())->load()), nullptr);
    }

    state.replaceState (newState);
}

juce::File preparePresetFolder()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                            .getChildFile ("Application Support")
                            .getChildFile ("Quillfen")
                            .getChildFile ("Tape");

    if (!folder.isDirectory())
        folder.createDirectory();

    removeLeftoverTemporaryFiles (folder);
    return folder;
}

bool isSafePresetName (const juce::String& name)
{
    if (name.isEmpty() || name == "." || name == ".." || name.startsWithChar ('~'))
        return false;

    if ((name + presetFileExtension).getNumBytesAsUTF8() > longestFileName)
        return false;

    for (auto character : name)
        if (character < 0x20 || (character >= 0x7f && character < 0xa0) || character == '/' || character == '\\' || character == ':')
            return false;

    return true;
}

juce::String userPresetNameFor (const juce::String& typed)
{
    const auto name = typed.trim();
    return name.startsWith (userPresetPrefix) ? name : userPresetPrefix + name;
}

juce::String presetNameProblem (const juce::String& name)
{
    const auto ownPart = name.fromFirstOccurrenceOf (userPresetPrefix, false, false).trim();

    if (!name.startsWith (userPresetPrefix) || ownPart.isEmpty())
        return "Type a name to save under";

    if (ownPart.startsWithChar ('.'))
        return "A name cannot start with a dot";

    if (name.containsAnyOf ("/\\:*?\"<>|"))
        return "A name cannot contain / \\ : * ? \" < > |";

    if ((name + presetFileExtension).getNumBytesAsUTF8() > longestFileName)
        return "The name is too long";

    if (!isSafePresetName (name))
        return "A name cannot contain control characters";

    return {};
}

namespace
{
// Folds the accented Latin letters of Latin-1 and Latin Extended-A onto
// their base letters, so that sorting can put them together; ligatures and
// letters without a base letter stay as they are.
juce::juce_wchar baseLetterOf (juce::juce_wchar c)
{
    // Indexed from U+00C0; a space marks a character left alone.
    static constexpr const char* latin1 = "AAAAAA CEEEEIIII NOOOOO OUUUUY  aaaaaa ceeeeiiii nooooo ouuuuy y";
    static constexpr const char* extendedA = "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi  JjKk LlLlLlLlLlNnNnNn   OoOoOo  RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZz ";

    if (c >= 0xc0 && c <= 0xff && latin1[c - 0xc0] != ' ')
        return (juce::juce_wchar) latin1[c - 0xc0];

    if (c >= 0x100 && c <= 0x17f && extendedA[c - 0x100] != ' ')
        return (juce::juce_wchar) extendedA[c - 0x100];

    return c;
}

juce::String withBaseLetters (const juce::String& name)
{
    juce::String folded;
    folded.preallocateBytes (name.getNumBytesAsUTF8());

    for (auto c : name)
        folded += baseLetterOf (c);

    return folded;
}
} // namespace

bool comesBeforeInPresetList (const juce::String& a, const juce::String& b)
{
    // The framework's natural order takes accented letters for punctuation,
    // so it only ever sees the base letters. Names equal but for accents or
    // letter case still get one fixed order: capitals first, then accents.
    const auto baseA = withBaseLetters (a), baseB = withBaseLetters (b);

    for (const auto ignoringCase : { true, false })
        if (const auto natural = baseA.compareNatural (baseB, !ignoringCase); natural != 0)
            return natural < 0;

    return a.compare (b) < 0;
}

juce::Array<juce::File> listUserPresetFiles()
{
    auto files = preparePresetFolder().findChildFiles (juce::File::findFiles, false,
                                                       juce::String ("*") + presetFileExtension);

    files.removeIf ([] (const juce::File& file)
                    { return !isSafePresetName (file.getFileNameWithoutExtension()); });

    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
               { return comesBeforeInPresetList (a.getFileNameWithoutExtension(), b.getFileNameWithoutExtension()); });

    return files;
}

juce::Result loadPreset (juce::AudioProcessorValueTreeState& state, const juce::String& name)
{
    for (const auto& preset : factoryPresets())
        if (name == juce::String (preset.name))
            return applyPresetTree (state, readPresetTree (preset.data, (size_t) preset.size));

    return loadUserPreset (state, name);
}

juce::Result loadUserPreset (juce::AudioProcessorValueTreeState& state, const juce::String& name)
{
    const auto folder = preparePresetFolder();

    if (!isSafePresetName (name))
        return juce::Result::fail ("the name cannot be a file name");

    const auto file = userPresetFile (folder, name);

    if (!file.existsAsFile())
        return juce::Result::fail ("the file is gone");

    // Checked before reading, so a huge file costs no time at all.
    if (file.getSize() > (juce::int64) largestPresetFile)
        return juce::Result::fail ("the file is too large");

    juce::FileInputStream input (file);

    if (!input.openedOk())
        return juce::Result::fail ("the file cannot be opened");

    juce::MemoryBlock bytes;
    input.readIntoMemoryBlock (bytes, (ssize_t) largestPresetFile + 1);

    // It may have grown since its size was asked.
    if (bytes.getSize() > largestPresetFile)
        return juce::Result::fail ("the file is too large");

    if (bytes.isEmpty())
        return juce::Result::fail ("the file is empty");

    return applyPresetTree (state, readPresetTree (bytes.getData(), bytes.getSize()));
}

bool userPresetExists (const juce::String& name)
{
    return isSafePresetName (name) && userPresetFile (preparePresetFolder(), name).exists();
}

bool saveUserPreset (juce::AudioProcessorValueTreeState& state, const juce::String& name)
{
    const auto folder = preparePresetFolder();

    if (!isSafePresetName (name))
        return false;

    const auto target = userPresetFile (folder, name);

    if (target.isDirectory())
        return false;

    juce::MemoryBlock bytes;
    {
        juce::MemoryOutputStream stream (bytes, false);
        state.copyState().writeToStream (stream);
    }

    // The new preset is written beside the old one and renamed over it, so
    // a failed save never costs the user the preset they had.
    const auto temporary = makeTemporaryFile (folder);

    if (writeCompletely (temporary, bytes) && temporary.replaceFileIn (target))
        return true;

    temporary.deleteFile();
    return false;
}
} // namespace marrowtone
