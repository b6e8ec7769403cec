// marrowtone-render: renders an audio file, or a whole batch of them, through
// the Marrowtone processor offline. Every failure ends as one
// "marrowtone-render: ..." line on stderr and a non-zero exit status.
#include "BatchPlan.h"
#include "BatchRenderer.h"
#include "Interruption.h"
#include "PresetCatalogue.h"
#include "ProgressBar.h"
#include "RenderOptions.h"
#include "Renderer.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <unistd.h>

namespace
{
using namespace marrowtone::render;

const juce::String programName = "marrowtone-render: ";

// The returned 1 is the exit status, so a caller can report and leave in a single return
// statement.
int fail (const juce::String& message)
{
    std::cerr << programName << message << std::endl;
    return 1;
}

int renderOne (const RenderOptions& options)
{
    // The bar shares stderr with the error lines, and isatty turns it off when stderr is a file or
    // a pipe, which would otherwise fill with carriage returns.
    ProgressBar progress (std::cerr, isatty (STDERR_FILENO) != 0);
    const auto result = renderFile (
        options, [&progress] (juce::int64 done, juce::int64 total, double rate)
        { progress.update (done, total, rate); },
        &interruptionRequested());
    // Comes before any message, because the bar leaves the cursor at its own end and the error
    // would be printed on the same line.
    progress.finish();

    // Tested before the result, so that a stopped render ends by its signal and is not reported as
    // an ordinary failure with status 1.
    if (interruptionRequested())
        endByInterruption();

    return result.wasOk() ? 0 : fail (result.getErrorMessage());
}

int renderMany (const RenderOptions& options, const BatchOptions& batch)
{
    // Everything that would refuse the batch is found before the first file.
    auto plan = planBatch (batch);

    // Joins the planner's own problems, so one run shows the user a bad preset and bad paths
    // together.
    if (const auto preset = checkPreset (options.presetName); preset.failed())
        plan.problems.add (preset.getErrorMessage());

    if (!plan.problems.isEmpty())
    {
        for (const auto& problem : plan.problems)
            std::cerr << programName << problem << "\n";

        return fail ("nothing was rendered");
    }

    // Zero can only mean that --jobs was not given, since the parser refuses 0 as a value.
    const auto jobs = batch.jobs > 0 ? batch.jobs : defaultJobs();
    ProgressBar progress (std::cerr, isatty (STDERR_FILENO) != 0);
    // Taken after planning and the preset check, so their time does not slow the pace from which
    // the time left is estimated.
    const auto started = juce::Time::getMillisecondCounterHiRes();

    BatchListener listener;
    // Goes through the bar and not straight to stderr, so the drawn bar is wiped first and put
    // back below the message. It prints without a terminal too.
    listener.fileFailed = [&progress] (const BatchItem& item, const juce::String& message)
    { progress.printLine (programName + item.inputName + ": " + message); };
    listener.progress = [&progress, started] (double filesDone, int totalFiles)
    { progress.updateBatch (filesDone, totalFiles, (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0); };

    const auto outcome = renderBatch (plan.items, options, jobs, listener, interruptionRequested());
    progress.finish();

    // For shard 2 of 4 and a batchSize of 10 this reads " (shard 2/4 of 10 files)". It stays empty
    // for an unsharded batch.
    const auto shard = batch.shardCount > 1 ? " (shard " + juce::String (batch.shardIndex) + "/"
            + juce::String (batch.shardCount) + " of "
            + juce::String (plan.batchSize) + " files)"
                                            : juce::String();
    std::cerr << programName << outcome.rendered << " rendered, " << outcome.failed << " failed" << shard;

    if (outcome.interrupted)
    {
        // What is neither rendered nor failed was not completed: 10 items with 6 rendered and 1
        // failed leave 3.
        std::cerr << ", " << (int) plan.items.size() - outcome.rendered - outcome.failed
                  << " not rendered: interrupted" << std::endl;
        endByInterruption();
    }

    std::cerr << std::endl;
    return outcome.failed > 0 ? 1 : 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    // Parsing needs no JUCE message machinery, so a mistyped command line or --help is answered
    // before any of it is started.
    const auto parsed = parseRenderOptions (arguments);
    if (parsed.error != OptionError::none)
        return fail (parsed.message);

    const auto& options = parsed.options;
    if (options.showHelp)
    {
        std::cout << usageText();
        return 0;
    }

    // The processor's parameter state starts a timer, which needs JUCE's
    // message machinery even though no message loop ever runs here.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    if (options.listPresets)
    {
        for (const auto& name : availablePresetNames())
            std::cout << name << "\n";

        return 0;
    }

    // Installed only once rendering is about to start; until here Ctrl-C keeps the effect it had
    // at launch. The batch is present exactly when --out-dir was given.
    catchInterruptions();
    return parsed.batch ? renderMany (options, *parsed.batch) : renderOne (options);
}
