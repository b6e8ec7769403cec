// Proves a batch takes the right files with their relative paths, splits into
// shards that together are exactly the batch, and is refused before any work
// for every reason that would otherwise surface half-way through a library.
#include "BatchPlan.h"
#include "RenderFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace marrowtone::render;

namespace
{
// Plans from inside the scratch folder, so paths read as a user types them.
class PlanInFolder
{
public:
    // The working directory belongs to the whole process, so one of these at a time. Declare it
    // after the RenderFolder: it is then destroyed first, and the directory is put back before the
    // scratch object goes.
    explicit PlanInFolder (const RenderFolder& scratch) { scratch.file ({}).setAsCurrentWorkingDirectory(); }
    ~PlanInFolder() { previous.setAsCurrentWorkingDirectory(); }

private:
    // Initialised before the constructor's body runs, so it holds the directory from before the
    // change.
    const juce::File previous = juce::File::getCurrentWorkingDirectory();
};

// Leaves the other options at their defaults, which the tests rely on: no search of subfolders, no
// overwriting, one shard holding the whole batch.
BatchOptions batchOf (juce::StringArray inputs, const juce::String& outputFolder = "out")
{
    BatchOptions batch;
    batch.inputs = inputs;
    batch.outputFolder = outputFolder;
    return batch;
}

// Keeps the plan's order, so comparing with a literal list checks the sorting as well as the
// choice of files.
juce::StringArray relativePaths (const BatchPlan& plan)
{
    juce::StringArray paths;
    for (const auto& item : plan.items)
        paths.add (item.relativePath);
    return paths;
}
} // namespace

TEST (BatchPlan, TakesAudioFilesFromFoldersWithTheirRelativePathsAndNamedFilesAsTheyAre)
{
    RenderFolder scratch;
    for (const auto* name : { "lib/a.wav", "lib/B.FLAC", "lib/notes.txt", "lib/.hidden.wav", "lib/sub/c.aiff",
                              "lib/sub/deeper/d.wave", "lib/.git/e.wav", "lib/wet/old.wav", "other/x.mp3" })
        scratch.touch (name);

    const PlanInFolder inFolder (scratch);
    // The output folder lies inside an input folder, so a recursive search walks into it and would
    // pick up lib/wet/old.wav as new input.
    auto batch = batchOf ({ "lib/", "other/x.mp3" }, "lib/wet");

    const auto flat = planBatch (batch);
    EXPECT_TRUE (flat.problems.isEmpty()) << flat.problems.joinIntoString ("\n");
    // Sorted by code point, whatever the locale: capitals first.
    EXPECT_EQ (relativePaths (flat), juce::StringArray ("B.FLAC", "a.wav", "x.mp3"));

    batch.recursive = true;
    const auto deep = planBatch (batch);
    ASSERT_TRUE (deep.problems.isEmpty()) << deep.problems.joinIntoString ("\n");
    // Not the hidden folder, nor the output folder's earlier results.
    EXPECT_EQ (relativePaths (deep), juce::StringArray ("B.FLAC", "a.wav", "sub/c.aiff", "sub/deeper/d.wave", "x.mp3"));
    EXPECT_EQ (deep.batchSize, 5);
    // Stops the test here when the count is wrong, because the indexing below would read past the
    // end.
    ASSERT_EQ (deep.items.size(), 5u);

    // The path below the input folder is kept and only the ending changes: sub/deeper/d.wave under
    // lib/wet becomes lib/wet/sub/deeper/d.wav. A file named directly keeps just its file name, so
    // other/x.mp3 lands at lib/wet/x.wav, without "other".
    const auto& d = deep.items[3];
    EXPECT_EQ (d.inputName, "lib/sub/deeper/d.wave");
    EXPECT_EQ (d.outputName, "lib/wet/sub/deeper/d.wav");
    EXPECT_EQ (d.input, scratch.file ("lib/sub/deeper/d.wave"));
    EXPECT_EQ (d.output, scratch.file ("lib/wet/sub/deeper/d.wav"));
    EXPECT_EQ (deep.items[4].inputName, "other/x.mp3");
    EXPECT_EQ (deep.items[4].output, scratch.file ("lib/wet/x.wav"));

    // Planning writes nothing, not even the output folder's subfolders.
    EXPECT_FALSE (scratch.file ("lib/wet/sub").exists());
}

TEST (BatchPlan, RefusesTheBatchForEachProblemFoundBeforeWork)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> files;
        juce::StringArray inputs;
        juce::String outputFolder;
        bool overwrite;
        juce::String expectedProblem;
    };

    // Two cases set overwrite to show that the flag lifts neither refusal: an output that is its
    // own input, and a folder holding the output's name. In "no audio" a WAV does exist, but in a
    // subfolder that a flat search leaves out. In "two endings" both names turn into a.wav.
    const Case cases[] = {
        { "two endings", { "lib/a.wav", "lib/a.flac" }, { "lib" }, "out", false, "'lib/a.flac' and 'lib/a.wav' would both be written to 'out/a.wav'" },
        { "two folders", { "one/a.wav", "two/a.wav" }, { "one", "two" }, "out", false, "'one/a.wav' and 'two/a.wav' would both be written to 'out/a.wav'" },
        { "a file named twice", { "lib/a.wav" }, { "lib/a.wav", "lib" }, "out", false, "'lib/a.wav' and 'lib/a.wav' would both be written to 'out/a.wav'" },
        { "one existing output", { "lib/a.wav", "lib/b.wav", "out/b.wav" }, { "lib" }, "out", false, "'out/b.wav' already exists (--overwrite replaces it)" },
        { "several existing outputs", { "lib/a.wav", "lib/b.wav", "out/a.wav", "out/b.wav" }, { "lib" }, "out", false, "2 outputs already exist, 'out/a.wav' the first (--overwrite replaces them)" },
        { "output over its input", { "lib/a.wav" }, { "lib" }, "lib", true, "refusing to overwrite the input 'lib/a.wav'" },
        { "a folder in the way", { "lib/a.wav", "out/a.wav/x.txt" }, { "lib" }, "out", true, "cannot write 'out/a.wav': a folder has that name" },
        { "missing input", { "lib/a.wav" }, { "lib", "nowhere" }, "out", false, "cannot find the input 'nowhere'" },
        { "no audio", { "lib/notes.txt", "lib/sub/a.wav" }, { "lib" }, "out", false, "found no WAV, AIFF or FLAC files in the inputs (--recursive searches subfolders)" },
        { "output folder is a file", { "lib/a.wav", "out" }, { "lib" }, "out", false, "'out' is not a folder" },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        // A new folder for each case, so that one case's files cannot cause a problem in the next.
        RenderFolder scratch;
        for (const auto* name : testCase.files)
            scratch.touch (name);

        const PlanInFolder inFolder (scratch);
        auto batch = batchOf (testCase.inputs, testCase.outputFolder);
        batch.overwrite = testCase.overwrite;
        const auto plan = planBatch (batch);

        // Compares the whole list, so a second, unexpected problem fails the case too.
        EXPECT_EQ (plan.problems, juce::StringArray (testCase.expectedProblem));
    }
}

// The existing outputs include one whose input has another ending: lib/b.aiff is written to
// out/b.wav.
TEST (BatchPlan, OverwriteAcceptsExistingOutputsThatAreNoInput)
{
    RenderFolder scratch;
    for (const auto* name : { "lib/a.wav", "lib/b.aiff", "out/a.wav", "out/b.wav" })
        scratch.touch (name);

    const PlanInFolder inFolder (scratch);
    auto batch = batchOf ({ "lib" });
    batch.overwrite = true;

    const auto plan = planBatch (batch);
    EXPECT_TRUE (plan.problems.isEmpty()) << plan.problems.joinIntoString ("\n");
    EXPECT_EQ (plan.items.size(), 2u);
}

TEST (BatchPlan, ShardsTogetherAreExactlyTheBatchWithoutOverlap)
{
    RenderFolder scratch;
    juce::StringArray everything;
    // 7 and 11 share no factor, so (i * 7) % 11 gives each number from 0 to 10 once: 0, 7, 3, 10
    // and so on. The folder follows i, not the number, hence even/3.wav for i = 2.
    for (int i = 0; i < 11; ++i)
    {
        // Created out of order, in two folders, so neither listing nor
        // argument order can pass for sorting.
        const auto name = juce::String (i % 2 == 0 ? "even/" : "odd/") + juce::String ((i * 7) % 11) + ".wav";
        scratch.touch ("lib/" + name);
        everything.add (name);
    }
    everything.sort (false);

    const PlanInFolder inFolder (scratch);
    // One shard is the whole batch, 3 and 4 do not divide 11, and 11 gives one file each. With 20
    // at least nine shards are empty, which must not be reported as a problem.
    for (const auto count : { 1, 3, 4, 11, 20 })
    {
        juce::StringArray together;
        // Shards are numbered from 1 up to and including the count.
        for (int index = 1; index <= count; ++index)
        {
            auto batch = batchOf ({ "lib" });
            batch.recursive = true;
            batch.shardIndex = index;
            batch.shardCount = count;
            const auto shard = planBatch (batch);

            ASSERT_TRUE (shard.problems.isEmpty()) << shard.problems.joinIntoString ("\n");
            // The size of the whole batch, whichever shard is planned.
            EXPECT_EQ (shard.batchSize, 11);
            // Even shares: no machine waits long for another.
            EXPECT_LE (std::abs ((int) shard.items.size() - 11 / count), 1) << index << "/" << count;
            together.addArray (relativePaths (shard));
        }

        // Both lists are sorted the same way and duplicates stay in, so a file taken by two shards
        // or by none makes them differ.
        together.sort (false);
        EXPECT_EQ (together, everything) << count << " shards";
    }
}

// Two files in two shards: a.wav falls to the first and b.wav to the second, so the existing
// out/b.wav stops only the second.
TEST (BatchPlan, AShardChecksOnlyItsOwnOutputs)
{
    // Other machines may be writing the other shards' outputs right now.
    RenderFolder scratch;
    for (const auto* name : { "lib/a.wav", "lib/b.wav", "out/b.wav" })
        scratch.touch (name);

    const PlanInFolder inFolder (scratch);
    auto batch = batchOf ({ "lib" });
    batch.shardCount = 2;

    batch.shardIndex = 1;
    EXPECT_TRUE (planBatch (batch).problems.isEmpty());
    batch.shardIndex = 2;
    EXPECT_EQ (planBatch (batch).problems, juce::StringArray ("'out/b.wav' already exists (--overwrite replaces it)"));
}
