// Proves that a JUCE assertion fails the running test and names the file and
// line of the jassert, wherever it fires: on the test's thread, on a thread
// of its own (as on the audio thread) and in a timer callback. Only trees
// built with assertions (Debug: build-asan, build-tsan) can show it.
#include "MessageQueueStep.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <thread>

namespace
{
// The line is taken on the jassert's own line, as JUCE reports it.
#define FIRE_ASSERTION(line) \
    do                       \
    {                        \
        line = __LINE__;     \
        jassertfalse;        \
    } while (false)

// Runs `fire` with every test failure, from any thread, collected here
// instead of failing this test.
template <typename Fire>
void collectFailures (::testing::TestPartResultArray& failures, Fire&& fire)
{
    ::testing::ScopedFakeTestPartResultReporter reporter (::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
    fire();
}

void expectOneFailureAt (const ::testing::TestPartResultArray& failures, int line)
{
    ASSERT_EQ (failures.size(), 1);
    const auto& failure = failures.GetTestPartResult (0);
    EXPECT_TRUE (failure.nonfatally_failed());
    EXPECT_STREQ (failure.file_name(), "AssertionReporterTest.cpp");
    EXPECT_EQ (failure.line_number(), line);
    EXPECT_THAT (failure.message(), ::testing::HasSubstr ("JUCE assertion failed at AssertionReporterTest.cpp:" + std::to_string (line)));
}

class JuceAssertions : public ::testing::Test
{
protected:
    void SetUp() override
    {
#if !JUCE_LOG_ASSERTIONS
        GTEST_SKIP() << "this tree is built without JUCE's assertions";
#endif
    }
};
} // namespace

TEST_F (JuceAssertions, FailTheTestOnItsOwnThread)
{
    int line = 0;
    ::testing::TestPartResultArray failures;
    collectFailures (failures, [&]
                     { FIRE_ASSERTION (line); });
    expectOneFailureAt (failures, line);
}

TEST_F (JuceAssertions, FailTheTestFromAnotherThread)
{
    int line = 0;
    ::testing::TestPartResultArray failures;
    collectFailures (failures, [&]
                     { std::thread ([&]
                                    { FIRE_ASSERTION (line); })
                           .join(); });
    expectOneFailureAt (failures, line);
}

TEST_F (JuceAssertions, FailTheTestFromATimerCallback)
{
    struct AssertingTimer final : juce::Timer
    {
        void timerCallback() override
        {
            stopTimer();
            FIRE_ASSERTION (line);
        }
        int line = 0;
    };

    AssertingTimer timer;
    ::testing::TestPartResultArray failures;
    collectFailures (failures, [&]
                     {
        timer.startTimer (1);
        // However slow the machine, the tick comes; the cap only ends a hang.
        const auto giveUpAt = juce::Time::getMillisecondCounter() + 30000;
        while (timer.line == 0 && juce::Time::getMillisecondCounter() < giveUpAt)
        {
            while (juce::dispatchNextMessageOnSystemQueue (true))
            {
            }
            juce::Thread::sleep (1);
        } });
    ASSERT_NE (timer.line, 0) << "the timer never ticked";
    expectOneFailureAt (failures, timer.line);
}
