// Planning a batch: gather the inputs, name their outputs, split the shards,
// and check everything that would otherwise fail half-way through a library.
#include "BatchPlan.h"

#include "FileIdentity.h"
#include "NoiseGenerator.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

namespace marrowtone::render
{
namespace
{
namespace fs = std::filesystem;

// Gathers the audio files that the arguments name or contain, sorts them, gives each an output and
// keeps this shard's part. planBatch passes one BatchPlan through the helpers in a fixed order;
// trouble is added to its problems instead of ending the run, so one attempt can report several
// reasons. Clashing names are looked for in the whole batch before the split, existing outputs
// only after it. seedForFile turns the same relative path that orders the files into a seed.
constexpr auto audioEndings = "wav;wave;aif;aiff;flac";

juce::File resolvePath (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

fs::path toPath (const juce::File& file)
{
    return fs::path (file.getFullPathName().toStdString());
}

juce::String fromPath (const fs::path& path)
{
    // generic_string separates with '/' on every platform, which the sorting, the output names and
    // the seeds rely on.
    return juce::String::fromUTF8 (path.generic_string().c_str());
}

juce::String quoted (const juce::String& text)
{
    return "'" + text + "'";
}

// "dry/" and "dry" name the same folder; messages should read "dry/a.wav".
juce::String joinName (const juce::String& folderArgument, const juce::String& relativePath)
{
    return folderArgument.trimCharactersAtEnd ("/") + "/" + relativePath;
}

juce::String outputRelativePath (const juce::String& relativePath)
{
    // Without a slash lastIndexOfChar gives -1, so the name starts at 0. Only a dot after the
    // name's first character counts as an ending: "drums/kick.aif" becomes "drums/kick.wav", while
    // "v1.2/kick" has its dot in the folder and becomes "v1.2/kick.wav".
    const auto nameStart = relativePath.lastIndexOfChar ('/') + 1;
    const auto dot = relativePath.lastIndexOfChar ('.');
    return (dot > nameStart ? relativePath.substring (0, dot) : relativePath) + ".wav";
}

void collectFolder (const juce::String& argument, const juce::File& folder, const BatchOptions& batch,
                    const std::optional<FileIdentity>& outputFolder, BatchPlan& plan)
{
    const auto root = toPath (folder);
    std::error_code error;

    // The error_code overloads keep an unreadable folder from throwing; the walk ends and the
    // problem is added below. typeError is separate, so one entry of unknown type is passed over
    // without ending the walk.
    for (fs::recursive_directory_iterator entries (root, error), end; !error && entries != end; entries.increment (error))
    {
        const auto& path = entries->path();
        const auto name = fromPath (path.filename());
        const juce::File file (fromPath (path));
        std::error_code typeError;

        // Hidden names are skipped: they hold other tools' bookkeeping and our
        // own unfinished outputs. The output folder is skipped so that a
        // second run does not render the first run's results.
        if (entries->is_directory (typeError))
        {
            // outputFolder is tested first because two empty identities compare equal, and a
            // folder that cannot be identified would then be taken for the output folder.
            if (!batch.recursive || name.startsWithChar ('.') || (outputFolder && identityOf (file) == outputFolder))
                entries.disable_recursion_pending();

            continue;
        }

        if (name.startsWithChar ('.') || !entries->is_regular_file (typeError) || !file.hasFileExtension (audioEndings))
            continue;

        // Relative to the argument's folder: with the root "/music/dry", "/music/dry/drums/a.wav"
        // gives "drums/a.wav", wherever the library is mounted.
        const auto relativePath = fromPath (path.lexically_relative (root));
        plan.items.push_back ({ file, {}, relativePath, joinName (argument, relativePath), {} });
    }

    if (error)
        plan.problems.add ("cannot read the folder " + quoted (argument) + ": " + juce::String (error.message()));
}

void collectInputs (const BatchOptions& batch, BatchPlan& plan)
{
    const auto outputFolder = identityOf (resolvePath (batch.outputFolder));

    for (const auto& argument : batch.inputs)
    {
        const auto input = resolvePath (argument);

        // Folders are tested first, since exists() is true for them too. A file named directly has
        // only its file name as relative path, so "x/a.wav" and "y/a.wav" both claim the output
        // "a.wav" and are reported by nameOutputs.
        if (input.isDirectory())
            collectFolder (argument, input, batch, outputFolder, plan);
        else if (input.exists())
            plan.items.push_back ({ input, {}, input.getFileName(), argument, {} });
        else
            plan.problems.add ("cannot find the input " + quoted (argument));
    }
}

void nameOutputs (const BatchOptions& batch, BatchPlan& plan)
{
    const auto folder = resolvePath (batch.outputFolder);
    std::map<juce::String, const BatchItem*> claimed;

    for (auto& item : plan.items)
    {
        const auto relativeOutput = outputRelativePath (item.relativePath);
        item.output = folder.getChildFile (relativeOutput);
        item.outputName = joinName (batch.outputFolder, relativeOutput);

        // emplace keeps the first claimant, so a third file with the same output is also reported
        // against the first. The stored pointers hold because plan.items does not grow in this
        // loop.
        const auto [earlier, isFirst] = claimed.emplace (relativeOutput, &item);
        if (!isFirst)
            plan.problems.add (quoted (earlier->second->inputName) + " and " + quoted (item.inputName)
                               + " would both be written to " + quoted (item.outputName));
    }
}

void keepShard (const BatchOptions& batch, BatchPlan& plan)
{
    std::vector<BatchItem> shard;
    // Deals the sorted files out in turn; shardIndex counts from 1 and shardCount must be at least
    // 1. With five files and two shards, shard 1 gets positions 0, 2 and 4, and shard 2 gets 1 and
    // 3.
    for (size_t i = 0; i < plan.items.size(); ++i)
        if ((int) (i % (size_t) batch.shardCount) == batch.shardIndex - 1)
            shard.push_back (plan.items[i]);

    plan.items = std::move (shard);
}

// Only this shard's outputs: other shards may be writing theirs right now.
void checkOutputs (const BatchOptions& batch, const std::set<FileIdentity>& inputs, BatchPlan& plan)
{
    juce::StringArray existing;

    for (const auto& item : plan.items)
    {
        // No identity is taken to mean that nothing is there yet. Comparing identities also finds
        // an input reached through a link or another spelling of its path.
        const auto identity = identityOf (item.output);
        if (!identity)
            continue;

        // Tested before the overwrite option, so --overwrite never allows an input to be replaced.
        if (inputs.count (*identity) > 0)
            plan.problems.add ("refusing to overwrite the input " + quoted (item.outputName));
        else if (item.output.isDirectory())
            plan.problems.add ("cannot write " + quoted (item.outputName) + ": a folder has that name");
        else if (!batch.overwrite)
            existing.add (item.outputName);
    }

    if (existing.size() == 1)
        plan.problems.add (quoted (existing[0]) + " already exists (--overwrite replaces it)");
    else if (existing.size() > 1)
        plan.problems.add (juce::String (existing.size()) + " outputs already exist, " + quoted (existing[0])
                           + " the first (--overwrite replaces them)");
}

// FNV-1a: stable across machines and runs, unlike std::hash.
juce::uint64 hashOf (const juce::String& text)
{
    juce::uint64 hash = 0xcbf29ce484222325ull;
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would otherwise be
    // sign-extended and flip the upper bits of the hash too. The product wraps at 64 bits, as
    // FNV-1a intends.
    for (auto* byte = text.toRawUTF8(); *byte != 0; ++byte)
        hash = (hash ^ (juce::uint8) *byte) * 0x100000001b3ull;

    return hash;
}
} // namespace

BatchPlan planBatch (const BatchOptions& batch)
{
    BatchPlan plan;
    const auto outputFolder = resolvePath (batch.outputFolder);

    // A missing output folder is no problem, because renderBatch creates the folders it needs.
    if (outputFolder.exists() && !outputFolder.isDirectory())
        plan.problems.add (quoted (batch.outputFolder) + " is not a folder");

    collectInputs (batch, plan);

    // Kept quiet when another problem is known, such as a missing input that already explains the
    // empty list.
    if (plan.items.empty() && plan.problems.isEmpty())
        plan.problems.add (batch.recursive ? "found no WAV, AIFF or FLAC files in the inputs"
                                           : "found no WAV, AIFF or FLAC files in the inputs (--recursive searches subfolders)");

    // The shards of every machine must agree, so the order depends on nothing
    // but the relative paths: not on the arguments' order, the file system's
    // listing order or the locale.
    std::stable_sort (plan.items.begin(), plan.items.end(),
                      [] (const BatchItem& a, const BatchItem& b)
                      { return a.relativePath.compare (b.relativePath) < 0; });

    nameOutputs (batch, plan);
    plan.batchSize = (int) plan.items.size();

    // Collected before keepShard drops the other shards' items, so this shard also refuses to
    // write over an input that another shard reads.
    std::set<FileIdentity> inputs;
    for (const auto& item : plan.items)
        if (const auto identity = identityOf (item.input))
            inputs.insert (*identity);

    keepShard (batch, plan);
    checkOutputs (batch, inputs, plan);
    return plan;
}

juce::uint64 seedForFile (juce::uint64 batchSeed, const juce::String& relativePath)
{
    return mixHissSeed (batchSeed, hashOf (relativePath));
}
} // namespace marrowtone::render
