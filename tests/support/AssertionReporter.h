// Turns every JUCE assertion, from JUCE's modules or from our own code, into
// a failure of the test that is running, on whichever thread it fires (the
// audio thread, a timer, a worker). Trees built as Debug define
// JUCE_LOG_ASSERTIONS, so each jassert that fails reaches the current
// juce::Logger as "JUCE Assertion failure in FILE:LINE"; this logger is it.
#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace marrowtone::test_support
{
class AssertionReporter final : public juce::Logger
{
public:
    // Installs itself as JUCE's logger for the rest of the process.
    AssertionReporter();

    // From here on no test result can change any more: an assertion (a leak
    // JUCE finds at shutdown, say) ends the process with a failure instead.
    void testsHaveEnded() { ended = true; }

private:
    void logMessage (const juce::String& message) override;

    std::atomic<bool> ended { false };
};
} // namespace marrowtone::test_support
