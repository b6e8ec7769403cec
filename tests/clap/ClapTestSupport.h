// What the CLAP tests share: the parameter ids a host stores (written out
// here, so a changed id fails the tests) and stereo blocks with guard
// samples; level measures come from SignalAnalysis.h.
#pragma once

#include "ClapTestHost.h"
#include "SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace clap_test
{
namespace ids
{
constexpr clap_id saturation = 1916992466;
constexpr clap_id lowPass = 356364677;
constexpr clap_id noise = 104998682;
constexpr clap_id wow = 117919;
constexpr clap_id flutter = 1387149340;
} // namespace ids

// Two channels of `frames` samples plus guard samples after them, which a
// plug-in that writes past its block would overwrite.
struct StereoBlock
{
    static constexpr uint32_t guard = 64;
    static constexpr float guardValue = 1234.5f;

    explicit StereoBlock (uint32_t framesIn) :
        frames (framesIn),
        left (framesIn + guard, guardValue),
        right (framesIn + guard, guardValue)
    {
        pointers[0] = left.data();
        pointers[1] = right.data();
    }

    bool guardsIntact() const
    {
        for (uint32_t i = frames; i < frames + guard; ++i)
            if (left[i] != guardValue || right[i] != guardValue)
                return false;
        return true;
    }

    uint32_t frames;
    std::vector<float> left, right;
    float* pointers[2];
};

// The editor embedded in a host's window, as a host opens it: created for
// the window's API, given the window as its parent, shown.
inline bool openEditorIn (ClapInstance& instance, clap_window_t window)
{
    return instance.gui->create (instance.plugin, window.api, false)
        && instance.gui->set_parent (instance.plugin, &window)
        && instance.gui->show (instance.plugin);
}

// A loaded library shared by a test suite, and a host for each test.
class ClapTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { library = new ClapLibrary (builtClapPath()); }
    static void TearDownTestSuite()
    {
        delete library;
        library = nullptr;
    }

    inline static ClapLibrary* library = nullptr;
    TestHost host;
};
} // namespace clap_test
