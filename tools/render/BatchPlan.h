// Turns a batch command line into the list of files to render, and finds
// every reason to refuse the batch before any file is rendered.
#pragma once

#include "RenderOptions.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace marrowtone::render
{
struct BatchItem
{
    juce::File input;
    juce::File output;
    juce::String relativePath; // of the input, '/'-separated: sorts the shards and seeds the hiss
    juce::String inputName;    // the input as the user typed it, for messages
    juce::String outputName;
};

struct BatchPlan
{
    std::vector<BatchItem> items; // this shard's, sorted by relative path
    int batchSize = 0;            // all shards together
    juce::StringArray problems;   // one line each; any of them refuses the whole batch
};

// Reads folders but writes nothing. Folder contents are the WAV, AIFF and
// FLAC files (by ending) that are not hidden; files named on the command line
// are taken whatever their ending.
BatchPlan planBatch (const BatchOptions& batch);

// The seed of one file of a batch rendered with --seed batchSeed.
juce::uint64 seedForFile (juce::uint64 batchSeed, const juce::String& relativePath);
} // namespace marrowtone::render
