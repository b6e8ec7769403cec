// Runs every test with JUCE initialised and with HOME, XDG_CONFIG_HOME and
// TMPDIR pointing into a fresh temporary folder of this process's own, so no
// test ever touches the real user's preset folder or another test's files.
// On Windows the preset folder comes from the user's profile, not from the
// environment, and the preset tests empty it: there the tests run only when
// MARROWTONE_DISPOSABLE_PROFILE says the profile is a throw-away one
// (tools/run-windows-tests.sh runs them in a fresh Wine prefix).
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "AssertionReporter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#ifdef _WIN32
#include <process.h>
#endif

namespace
{
// A new, private folder; an empty string when none could be made.
std::string makeTemporaryFolder()
{
    const auto base = std::filesystem::temp_directory_path() / "marrowtone-test-";
#ifdef _WIN32
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto folder = base.string() + std::to_string (_getpid()) + "-" + std::to_string (attempt);
        std::error_code error;
        if (std::filesystem::create_directory (folder, error))
            return folder;
    }
    return {};
#else
    std::string pattern = base.string() + "XXXXXX";
    return mkdtemp (pattern.data()) != nullptr ? pattern : std::string();
#endif
}

void setEnvironment (const char* name, const std::string& value)
{
#ifdef _WIN32
    _putenv_s (name, value.c_str());
#else
    setenv (name, value.c_str(), 1);
#endif
}
} // namespace

int main (int argc, char** argv)
{
    // Every JUCE assertion fails the test during which it fires, in the
    // trees built with assertions. Never destroyed: JUCE's shutdown may still
    // assert (objects it finds leaked), up to the last static destructor.
    auto& assertionReporter = *new marrowtone::test_support::AssertionReporter();

#ifdef _WIN32
    if (std::getenv ("MARROWTONE_DISPOSABLE_PROFILE") == nullptr)
    {
        std::fprintf (stderr, "These tests may empty %%APPDATA%%\\Application Support\\Quillfen. Run them in a throw-away\n"
                              "profile or Wine prefix and set MARROWTONE_DISPOSABLE_PROFILE=1 to confirm.\n");
        return 1;
    }
#endif

    const auto home = makeTemporaryFolder();
    if (home.empty())
        return 1;

    setEnvironment ("HOME", home);
    setEnvironment ("XDG_CONFIG_HOME", home + "/.config");

    // ctest runs several of these processes at once; scratch files and
    // folders picked by name in a shared temporary folder could collide.
    const auto scratch = home + "/tmp";
    std::error_code error;
    if (!std::filesystem::create_directory (scratch, error))
        return 1;
    setEnvironment ("TMPDIR", scratch);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        ::testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
        assertionReporter.testsHaveEnded();
    }

    std::filesystem::remove_all (home);
    return result;
}
