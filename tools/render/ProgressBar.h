// A one-line progress bar for long renders on a terminal, and the lines that
// must appear above it while it is drawn.
#pragma once

#include <juce_core/juce_core.h>

#include <ostream>
#include <string>

namespace marrowtone::render
{
class ProgressBar
{
public:
    // Draws nothing unless enabled (the caller knows whether its stream is a
    // terminal); a single file must also last longer than minimumSeconds.
    ProgressBar (std::ostream& stream, bool enabled, double minimumSeconds = 10.0);

    // One file: the share of its samples rendered.
    void update (juce::int64 samplesDone, juce::int64 totalSamples, double sampleRate);

    // A batch: files done (with the finished share of those in progress) and
    // the time left, estimated from the pace so far.
    void updateBatch (double filesDone, int totalFiles, double secondsElapsed);

    // Prints a whole line, enabled or not, and redraws the bar below it.
    void printLine (const juce::String& line);

    // Ends the bar's line so that whatever is printed next starts cleanly.
    void finish();

private:
    void draw (double fraction, const std::string& label);

    std::ostream& stream;
    const bool enabled;
    const double minimumSeconds;
    std::string drawn; // the bar's text on the terminal now, empty if none
};
} // namespace marrowtone::render
