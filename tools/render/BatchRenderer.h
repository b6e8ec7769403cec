// Renders the files of a batch plan on several worker threads.
#pragma once

#include "BatchPlan.h"
#include "RenderOptions.h"

#include <atomic>
#include <functional>

namespace marrowtone::render
{
struct BatchOutcome
{
    int rendered = 0;
    int failed = 0;
    bool interrupted = false;
};

// Every call comes from the thread that called renderBatch, so a listener
// needs no locks of its own.
struct BatchListener
{
    std::function<void (const BatchItem&, const juce::String& message)> fileFailed;
    // A few times a second: files finished, plus the finished share of those in progress.
    std::function<void (double filesDone, int totalFiles)> progress;
};

// Each worker renders one file at a time with a processor of its own, made
// fresh for the file, so nothing of one file carries into the next and the
// result does not depend on which worker took it. With options.seed set,
// each file is seeded from it and its relative path. Failures do not stop
// the batch; stopRequested does, between blocks, and leaves no partial file.
BatchOutcome renderBatch (const std::vector<BatchItem>& items, const RenderOptions& options, int jobs,
                          const BatchListener& listener, const std::atomic<bool>& stopRequested);
} // namespace marrowtone::render
