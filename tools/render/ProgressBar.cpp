// Redraws the bar only when its text changes, so a render with tiny blocks
// does not spend its time writing to the terminal.
#include "ProgressBar.h"

#include <cmath>

namespace marrowtone::render
{
namespace
{
// "0:42", "12:05", "1:02:09"
std::string formatDuration (double seconds)
{
    const auto total = (juce::int64) std::llround (seconds);
    const auto hours = total / 3600;
    const auto minutes = (total / 60) % 60;
    const auto secondsPart = juce::String (total % 60).paddedLeft ('0', 2);

    if (hours > 0)
        return (juce::String (hours) + ":" + juce::String (minutes).paddedLeft ('0', 2) + ":" + secondsPart).toStdString();

    return (juce::String (minutes) + ":" + secondsPart).toStdString();
}
} // namespace

ProgressBar::ProgressBar (std::ostream& s, bool isEnabled, double minimum) :
    stream (s),
    enabled (isEnabled),
    minimumSeconds (minimum)
{
}

void ProgressBar::update (juce::int64 samplesDone, juce::int64 totalSamples, double sampleRate)
{
    if (!enabled || totalSamples <= 0 || sampleRate <= 0.0 || (double) totalSamples / sampleRate <= minimumSeconds)
        return;

    const auto percent = (int) (100 * juce::jlimit<juce::int64> (0, totalSamples, samplesDone) / totalSamples);
    draw (percent / 100.0, std::to_string (percent) + "%");
}

void ProgressBar::updateBatch (double filesDone, int totalFiles, double secondsElapsed)
{
    if (!enabled || totalFiles <= 0)
        return;

    const auto fraction = juce::jlimit (0.0, 1.0, filesDone / totalFiles);
    // Until a first share of work is done there is no pace to go by.
    const auto timeLeft = fraction > 0.0 ? formatDuration (secondsElapsed * (1.0 - fraction) / fraction) : "--:--";
    draw (fraction, std::to_string ((int) std::floor (filesDone + 1.0e-9)) + "/" + std::to_string (totalFiles) + " files, " + timeLeft + " left");
}

void ProgressBar::printLine (const juce::String& line)
{
    const auto bar = drawn;
    if (!bar.empty())
        stream << "\r" << std::string (bar.size(), ' ') << "\r";

    stream << line << "\n"
           << bar << std::flush;
}

void ProgressBar::draw (double fraction, const std::string& label)
{
    constexpr int width = 40;
    const auto filled = (size_t) (fraction * width);
    auto text = "[" + std::string (filled, '#') + std::string (width - filled, ' ') + "] " + label;
    if (text == drawn)
        return;

    // A shorter text must cover the end of the longer one before it.
    const auto padding = drawn.size() > text.size() ? drawn.size() - text.size() : 0;
    stream << "\r" << text << std::string (padding, ' ') << std::string (padding, '\b') << std::flush;
    drawn = std::move (text);
}

void ProgressBar::finish()
{
    if (!drawn.empty())
        stream << "\n"
               << std::flush;

    drawn.clear();
}
} // namespace marrowtone::render
