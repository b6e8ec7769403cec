// Workers take the next file from a shared counter; the calling thread only
// reports, so failures and the progress bar reach the terminal from one thread.
#include "BatchRenderer.h"

#include "Renderer.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

namespace marrowtone::render
{
namespace
{
// Renders a list of files on worker threads and reports failures and progress from the calling
// thread. The workers and renderBatch meet in one SharedProgress: atomics hand out the files and
// count them, while the failure queue and the number of running workers are guarded by its lock.
// renderBatch wakes on a worker's signal or after this interval, empties the queue and calls the
// listener, until no worker is left. The interval also keeps the progress moving during long
// files, when no worker signals.
constexpr auto reportInterval = std::chrono::milliseconds (200);

struct Failure
{
    // Index into the items given to renderBatch, which the listener needs to be handed the
    // BatchItem.
    size_t item;
    juce::String message;
};

class SharedProgress
{
public:
    explicit SharedProgress (int numWorkers) :
        shareOfCurrentFile ((size_t) numWorkers)
    {
    }

    std::atomic<size_t> nextItem { 0 };
    std::atomic<int> finished { 0 };
    std::atomic<int> rendered { 0 };
    // Per worker, the finished share of the file it is rendering, in parts per million.
    std::vector<std::atomic<int>> shareOfCurrentFile;

    // skip
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Failure> failures; // guarded by lock
    int workersRunning = 0;       // guarded by lock

    double filesDone() const
    {
        // Read before the shares: a worker clears its share before it raises finished, so in this
        // order a file is not counted twice. With 3 files finished and shares of 500000 and 250000
        // the result is 3.75.
        auto done = (double) finished.load();
        for (const auto& share : shareOfCurrentFile)
            done += share.load() * 1.0e-6;

        return done;
    }
};

RenderOptions optionsFor (const BatchItem& item, const RenderOptions& shared)
{
    auto options = shared;
    options.inputPath = item.input.getFullPathName();
    options.outputPath = item.output.getFullPathName();

    // Without a shared seed the options keep none, and the relative path plays no part.
    if (shared.seed)
        options.seed = seedForFile (*shared.seed, item.relativePath);

    return options;
}

void work (int worker, const std::vector<BatchItem>& items, const RenderOptions& shared, SharedProgress& progress,
           const std::atomic<bool>& stopRequested)
{
    auto& share = progress.shareOfCurrentFile[(size_t) worker];

    // The increment is atomic, so no two workers get the same index. The counter runs past the end
    // as each worker finds the list used up, and an index taken just as a stop arrives is left
    // unrendered.
    for (auto index = progress.nextItem++; index < items.size() && !stopRequested; index = progress.nextItem++)
    {
        const auto& item = items[index];
        auto result = juce::Result::ok();

        // Unlike juce::File's, this one accepts a folder another worker made a moment ago.
        std::error_code folderError;
        std::filesystem::create_directories (item.output.getParentDirectory().getFullPathName().toStdString(),
                                             folderError);

        if (folderError)
            result = juce::Result::fail ("cannot create the folder for " + item.outputName + ": "
                                         + juce::String (folderError.message()));
        else
            result = renderFile (
                optionsFor (item, shared),
                [&share] (juce::int64 done, juce::int64 total, double)
                { share = (int) (1.0e6 * (double) done / (double) total); },
                &stopRequested);

        share = 0;
        ++progress.finished;

        // A file cut short by a stop is neither rendered nor a failure of its own.
        if (result.wasOk())
            ++progress.rendered;
        else if (!stopRequested)
        {
            const std::lock_guard<std::mutex> guard (progress.lock);
            progress.failures.push_back ({ index, result.getErrorMessage() });
        }

        // Sent without the lock, so it can fall between two waits and be lost; the timed wait then
        // picks up the change at its next timeout.
        progress.changed.notify_one();
    }

    // Comes after the worker's last failure was queued. A caller that sees zero under the lock has
    // therefore taken the last failures in the same turn.
    const std::lock_guard<std::mutex> guard (progress.lock);
    --progress.workersRunning;
    progress.changed.notify_one();
}
} // namespace

BatchOutcome renderBatch (const std::vector<BatchItem>& items, const RenderOptions& options, int jobs,
                          const BatchListener& listener, const std::atomic<bool>& stopRequested)
{
    // No more workers than files, and at least one: 8 jobs for 3 files give 3, and 0 jobs give 1.
    // An empty list still starts one worker, which finds nothing and ends.
    const auto numWorkers = (int) std::max<size_t> (1, std::min ((size_t) std::max (1, jobs), items.size()));
    SharedProgress progress (numWorkers);
    // Set before the threads start, or the loop below could see zero and end too early.
    progress.workersRunning = numWorkers;

    std::vector<std::thread> workers;
    for (int worker = 0; worker < numWorkers; ++worker)
        workers.emplace_back (work, worker, std::cref (items), std::cref (options), std::ref (progress),
                              std::cref (stopRequested));

    BatchOutcome outcome;
    for (auto running = true; running;)
    {
        // Swapped out under the lock and reported after it is released, so a slow listener does
        // not hold up the workers.
        std::deque<Failure> newFailures;
        {
            std::unique_lock<std::mutex> guard (progress.lock);
            progress.changed.wait_for (guard, reportInterval);
            newFailures.swap (progress.failures);
            running = progress.workersRunning > 0;
        }

        for (const auto& failure : newFailures)
        {
            ++outcome.failed;
            if (listener.fileFailed)
                listener.fileFailed (items[failure.item], failure.message);
        }

        // Also runs on the last turn, after the workers have ended, so the final call carries the
        // final count.
        if (listener.progress)
            listener.progress (progress.filesDone(), (int) items.size());
    }

    for (auto& worker : workers)
        worker.join();

    outcome.rendered = progress.rendered;
    // A stop that arrives after the last file is done interrupts nothing: of 10 files, 9 rendered
    // and 1 failed is a complete batch, 6 and 1 is not.
    outcome.interrupted = stopRequested && outcome.rendered + outcome.failed < (int) items.size();
    return outcome;
}
} // namespace marrowtone::render
