// Proves the progress bar stays silent for short files and disabled streams,
// and otherwise ends at 100% on a line of its own; that a batch's bar counts
// files and estimates the time left; and that lines printed meanwhile stay
// whole above the bar.
#include "ProgressBar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

using marrowtone::render::ProgressBar;

namespace
{
std::string drawRender (bool enabled, double seconds)
{
    constexpr double sampleRate = 1000.0;
    const auto total = (juce::int64) (seconds * sampleRate);
    std::ostringstream stream;
    ProgressBar bar (stream, enabled);

    for (juce::int64 done = 0; done < total;)
    {
        done = std::min<juce::int64> (done + 7, total);
        bar.update (done, total, sampleRate);
    }

    bar.finish();
    return stream.str();
}
} // namespace

TEST (ProgressBar, DrawsNothingForShortFilesOrWhenDisabled)
{
    EXPECT_EQ (drawRender (true, 10.0), "");
    EXPECT_EQ (drawRender (false, 60.0), "");
}

TEST (ProgressBar, LongFilesEndAtOneHundredPercentOnTheirOwnLine)
{
    const auto drawn = drawRender (true, 60.0);

    EXPECT_EQ (drawn.substr (drawn.size() - 5), "100%\n");
    // Redrawn once per whole percent, not once per block.
    EXPECT_EQ (std::count (drawn.begin(), drawn.end(), '\r'), 101);
}

TEST (ProgressBar, ABatchShowsFilesDoneAndTheTimeLeftAtThePaceSoFar)
{
    struct Case
    {
        double filesDone;
        double secondsElapsed;
        const char* expectedEnd;
    };

    const Case cases[] = {
        { 0.0, 3.0, "0/80 files, --:-- left" },
        { 20.5, 41.0, "20/80 files, 1:59 left" }, // 41 s for 20.5 files: 59.5 files to go at 2 s each
        { 8.0, 3600.0, "8/80 files, 9:00:00 left" },
        { 80.0, 200.0, "80/80 files, 0:00 left" },
    };

    for (const auto& testCase : cases)
    {
        std::ostringstream stream;
        ProgressBar bar (stream, true);
        bar.updateBatch (testCase.filesDone, 80, testCase.secondsElapsed);
        const auto drawn = stream.str();

        EXPECT_EQ (drawn.substr (0, 1), "\r");
        EXPECT_EQ (drawn.substr (drawn.size() - std::strlen (testCase.expectedEnd)), testCase.expectedEnd);
    }

    std::ostringstream silent;
    ProgressBar disabled (silent, false);
    disabled.updateBatch (3.0, 10, 1.0);
    EXPECT_EQ (silent.str(), "");
}

TEST (ProgressBar, ALinePrintedMeanwhileClearsTheBarAndTheBarIsRedrawnBelowIt)
{
    std::ostringstream stream;
    ProgressBar bar (stream, true);
    bar.updateBatch (1.0, 4, 2.0);
    const auto barText = stream.str().substr (1);
    stream.str ("");

    bar.printLine ("marrowtone-render: dry/bad.wav: cannot read it");

    EXPECT_EQ (stream.str(), "\r" + std::string (barText.size(), ' ') + "\rmarrowtone-render: dry/bad.wav: cannot read it\n" + barText);

    // Without a terminal the line alone is printed.
    std::ostringstream plain;
    ProgressBar disabled (plain, false);
    disabled.updateBatch (1.0, 4, 2.0);
    disabled.printLine ("a line");
    EXPECT_EQ (plain.str(), "a line\n");
}
