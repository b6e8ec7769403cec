// A processor with its editor, found controls, a message pump for the
// controls' asynchronous callbacks, and pixel helpers for painted pictures.
#pragma once

#include "MessageQueueStep.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

// Windows on the tests' stand-in screen (OnScreenEditor.h) paint between
// turns of the message loop, as a window system does. Painting inside a
// message would starve the loop: JUCE's queue delivers messages until none
// is left, and in an instrumented build a frame takes longer than the
// editor's timer period, so the next tick is always queued already.
class PaintsBetweenTurns
{
public:
    PaintsBetweenTurns() { windows().push_back (this); }
    virtual ~PaintsBetweenTurns() { windows().erase (std::find (windows().begin(), windows().end(), this)); }

    virtual void paintIfAsked() = 0;

    static void paintAll()
    {
        for (auto* window : std::vector<PaintsBetweenTurns*> (windows()))
            window->paintIfAsked();
    }

private:
    static std::vector<PaintsBetweenTurns*>& windows()
    {
        static std::vector<PaintsBetweenTurns*> all;
        return all;
    }
};

// One turn of the loop: every queued message, then the frames asked for.
inline void turnMessageLoop()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }

    PaintsBetweenTurns::paintAll();
    juce::Thread::sleep (1);
}

// Runs the message loop for a while, so that asynchronous combo box changes,
// button clicks and parameter updates are delivered as in a host. Whatever is
// queued is always delivered, however late a busy machine schedules the test.
inline void pumpMessages (int milliseconds = 100)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    do
        turnMessageLoop();
    while (juce::Time::getMillisecondCounter() < end);
}

// Runs the message loop until condition holds, however long a loaded machine
// takes to get there; the cap only ends a wait for something that never
// comes. Returns whether it came.
template <typename Condition>
bool pumpMessagesUntil (Condition condition, int capMilliseconds = 30000)
{
    const auto start = juce::Time::getMillisecondCounter();

    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() - start > (juce::uint32) capMilliseconds)
            return false;

        turnMessageLoop();
    }

    return true;
}

template <typename ComponentType>
std::vector<ComponentType*> childrenOfType (juce::Component& parent)
{
    std::vector<ComponentType*> found;

    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<ComponentType*> (child))
            found.push_back (typed);

    return found;
}

struct EditorHarness
{
    explicit EditorHarness (const juce::String& currentPreset = "Default")
    {
        processor.setCurrentPreset (currentPreset);
        editor.reset (dynamic_cast<TapeAudioProcessorEditor*> (processor.createEditor()));
    }

    juce::ComboBox& presetBox() { return *childrenOfType<juce::ComboBox> (*editor).at (0); }
    juce::TextButton& saveButton() { return *childrenOfType<juce::TextButton> (*editor).at (0); }
    juce::Slider& knob (size_t index) { return *childrenOfType<juce::Slider> (*editor).at (index); }
    juce::Label& caption (size_t index) { return *childrenOfType<juce::Label> (*editor).at (index); }

    // One call of paint: every snapshot advances the hub-wheel animation.
    juce::Image paintOnce() { return editor->createComponentSnapshot (editor->getLocalBounds()); }

    TapeAudioProcessor processor;
    std::unique_ptr<TapeAudioProcessorEditor> editor;
};

namespace juce
{
inline void PrintTo (const Rectangle<int>& r, std::ostream* os) { *os << "(" << r.toString() << ")"; }
} // namespace juce

// The colours a user sees, written out here rather than taken from the
// editor's palette, so a changed palette shows up as a failing test.
namespace seen
{
constexpr juce::uint32 lightGrey = 0xffe5e5e5;
constexpr juce::uint32 nearBlack = 0xff222222;
constexpr juce::uint32 orange = 0xffe2883a;
} // namespace seen

// Exact by default; a tolerance per channel allows for the rasteriser's
// rounding where shapes overlap.
inline ::testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::uint32 argb, int tolerance = 0)
{
    const auto actual = image.getPixelAt (x, y).getARGB();
    bool close = true;

    for (int shift = 0; shift < 32; shift += 8)
        close = close && std::abs ((int) ((actual >> shift) & 0xff) - (int) ((argb >> shift) & 0xff)) <= tolerance;

    if (close)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is "
                                         << juce::String::toHexString (actual) << ", expected "
                                         << juce::String::toHexString (argb);
}

inline float brightnessAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getPerceivedBrightness();
}
