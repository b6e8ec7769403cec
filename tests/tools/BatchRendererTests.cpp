// Proves a batch renders every good file past a bad one and reports only that
// one, and that with a seed its files do not depend on the number of jobs
// while files of the same content at different paths still hiss differently.
#include "BatchRenderer.h"
#include "ProcessorHarness.h"
#include "RenderFolder.h"

#include "ParameterTable.h"

#include <gtest/gtest.h>

#include <map>

using namespace marrowtone::render;

namespace
{
constexpr double libraryRate = 44100.0;

struct Recorded
{
    BatchOutcome outcome;
    std::vector<std::pair<juce::String, juce::String>> failures; // input name, message
    double lastFilesDone = -1.0;
};

Recorded runBatch (const RenderFolder& scratch, const juce::String& outputFolder, int jobs,
                   std::optional<juce::uint64> seed)
{
    BatchOptions batch;
    batch.inputs = { scratch.file ("lib").getFullPathName() };
    batch.outputFolder = scratch.file (outputFolder).getFullPathName();
    batch.recursive = true;
    const auto plan = planBatch (batch);
    EXPECT_TRUE (plan.problems.isEmpty()) << plan.problems.joinIntoString ("\n");

    RenderOptions options;
    options.seed = seed;
    options.blockSize = 300;

    Recorded recorded;
    BatchListener listener;
    listener.fileFailed = [&recorded] (const BatchItem& item, const juce::String& message)
    { recorded.failures.emplace_back (item.relativePath, message); };
    listener.progress = [&recorded] (double filesDone, int)
    { recorded.lastFilesDone = filesDone; };

    const std::atomic<bool> neverStop { false };
    recorded.outcome = renderBatch (plan.items, options, jobs, listener, neverStop);
    return recorded;
}

// A few short files of the same tune in two folders, one unreadable among them.
void writeLibrary (const RenderFolder& scratch)
{
    const auto tune = makeSine (2, 6000, libraryRate, 440.0, 0.5f);
    for (const auto* name : { "lib/a.wav", "lib/b.wav", "lib/sub/d.wav", "lib/sub/e.wav" })
        scratch.writeWav (name, tune, libraryRate);

    scratch.writeWav ("lib/sub/mono.wav", makeSine (1, 5000, libraryRate, 220.0, 0.5f), libraryRate);
    scratch.file ("lib/c_bad.wav").replaceWithText ("not audio at all");
}
} // namespace

TEST (BatchRenderer, ABadFileFailsAloneAndEveryOtherFileIsRendered)
{
    RenderFolder scratch;
    writeLibrary (scratch);

    const auto recorded = runBatch (scratch, "out", 2, std::nullopt);

    EXPECT_EQ (recorded.outcome.rendered, 5);
    EXPECT_EQ (recorded.outcome.failed, 1);
    EXPECT_FALSE (recorded.outcome.interrupted);
    ASSERT_EQ (recorded.failures.size(), 1u);
    EXPECT_EQ (recorded.failures[0].first, "c_bad.wav");
    EXPECT_TRUE (recorded.failures[0].second.contains ("c_bad.wav")) << recorded.failures[0].second;
    EXPECT_EQ (recorded.lastFilesDone, 6.0);

    // Nothing for the bad file and no unfinished file of any kind.
    EXPECT_EQ (scratch.filesBelow ("out"), juce::StringArray ("a.wav", "b.wav", "sub/d.wav", "sub/e.wav", "sub/mono.wav"));

    double rate = 0.0;
    int bits = 0;
    const auto mono = scratch.readWav ("out/sub/mono.wav", rate, bits);
    EXPECT_EQ (mono.getNumChannels(), 1);
    EXPECT_EQ (mono.getNumSamples(), 5000);
    EXPECT_EQ (rate, libraryRate);
}

TEST (BatchRenderer, WithASeedTheFilesAreTheSameForAnyNumberOfJobs)
{
    RenderFolder scratch;
    writeLibrary (scratch);

    runBatch (scratch, "one", 1, 99);
    runBatch (scratch, "three", 3, 99);
    runBatch (scratch, "otherSeed", 3, 100);

    const auto names = scratch.filesBelow ("one");
    ASSERT_EQ (names.size(), 5);
    EXPECT_EQ (scratch.filesBelow ("three"), names);

    for (const auto& name : names)
    {
        EXPECT_EQ (scratch.bytesOf ("one/" + name), scratch.bytesOf ("three/" + name)) << name;
        EXPECT_NE (scratch.bytesOf ("one/" + name), scratch.bytesOf ("otherSeed/" + name)) << name;
    }

    // The same tune at two paths: each file has hiss of its own.
    EXPECT_NE (scratch.bytesOf ("one/a.wav"), scratch.bytesOf ("one/b.wav"));
    EXPECT_NE (scratch.bytesOf ("one/a.wav"), scratch.bytesOf ("one/sub/d.wav"));
}
