#include "AssertionReporter.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <sanitizer/common_interface_defs.h>
#define MARROWTONE_HAS_SANITIZER_STACK 1
#endif

namespace marrowtone::test_support
{
namespace
{
// JUCE's own wording, juce::logAssertion (juce_Logger.cpp).
constexpr const char* assertionPrefix = "JUCE Assertion failure in ";

// Where the failing jassert is would not tell which call of ours broke
// JUCE's rule; the stack does.
void printStack()
{
#if MARROWTONE_HAS_SANITIZER_STACK
    __sanitizer_print_stack_trace();
#else
    std::fputs (juce::SystemStats::getStackBacktrace().toRawUTF8(), stderr);
#endif
}
} // namespace

AssertionReporter::AssertionReporter() { juce::Logger::setCurrentLogger (this); }

void AssertionReporter::logMessage (const juce::String& message)
{
    if (!message.startsWith (assertionPrefix))
    {
        juce::Logger::outputDebugString (message);
        return;
    }

    const auto location = message.fromFirstOccurrenceOf (assertionPrefix, false, false);
    const auto file = location.upToLastOccurrenceOf (":", false, false);
    const auto line = location.fromLastOccurrenceOf (":", false, false).getIntValue();
    const auto thread = juce::MessageManager::existsAndIsCurrentThread() ? juce::String ("the message thread")
                                                                         : "thread " + juce::String::toHexString ((juce::pointer_sized_int) juce::Thread::getCurrentThreadId());

    std::fprintf (stderr, "%s (on %s), from:\n", message.toRawUTF8(), thread.toRawUTF8());
    printStack();

    if (ended)
        std::_Exit (EXIT_FAILURE);

    // From another thread too, GoogleTest gives the failure to the test that
    // is running; between tests it fails the run as a whole.
    ADD_FAILURE_AT (file.toRawUTF8(), line) << "JUCE assertion failed at " << location << " on " << thread;
}
} // namespace marrowtone::test_support
