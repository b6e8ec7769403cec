// Proves that the knobs and the parameters follow each other both ways, that
// typed values and double-clicks reach the parameters, and that editors can
// come and go while the processor runs without leaking.
#include "OnScreenEditor.h"
#include "ParameterTable.h"
#include "PersonInput.h"
#include "ProcessorHarness.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <malloc.h>
#include <thread>
#include <vector>

using namespace marrowtone;

namespace
{
juce::Label& valueBox (juce::Slider& knob)
{
    return *childrenOfType<juce::Label> (knob).at (0);
}

// A click into the value box, the number typed over the old one, Return.
void typeIntoValueBox (juce::Slider& knob, const juce::String& text)
{
    auto& box = valueBox (knob);
    person::press (box);
    ASSERT_TRUE (box.isBeingEdited()) << "a click did not open the value box for typing";
    person::type (box, text);
    person::pressReturn (box);
}

size_t heapInUse()
{
#ifdef _WIN32
    size_t inUse = 0;
    _HEAPINFO block {};
    while (_heapwalk (&block) == _HEAPOK)
        if (block._useflag == _USEDENTRY)
            inUse += block._size;
    return inUse;
#else
    return mallinfo2().uordblks;
#endif
}
} // namespace

TEST (EditorControls, KnobsTakeTheirParametersRangeValueAndSuffix)
{
    struct Knob
    {
        const char* caption;
        double minimum, maximum, value;
        const char* valueText;
    };

    // Left to right, as the user reads them.
    const Knob expected[] = {
        { "Saturation", -24.0, 24.0, 0.0, "0.00dB" },
        { "Low Pass", 8000.0, 22000.0, 18000.0, "18000Hz" },
        { "Noise", -80.0, 0.0, -20.0, "-20.00dB" },
        { "Wow", 0.0, 100.0, 2.0, "2.00%" },
        { "Flutter", 0.0, 100.0, 2.0, "2.00%" },
    };

    EditorHarness harness;

    for (size_t i = 0; i < std::size (expected); ++i)
    {
        const auto& e = expected[i];
        auto& knob = harness.knob (i);
        SCOPED_TRACE (e.caption);

        EXPECT_EQ (harness.caption (i).getText(), juce::String (e.caption));
        EXPECT_EQ (knob.getMinimum(), e.minimum);
        EXPECT_EQ (knob.getMaximum(), e.maximum);
        EXPECT_EQ (knob.getValue(), e.value);
        EXPECT_EQ (valueBox (knob).getText(), juce::String (e.valueText));
    }
}

TEST (EditorControls, KnobsSitInARowAlongTheBottomOfTheWindow)
{
    EditorHarness harness;

    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ (harness.knob (i).getBounds(), juce::Rectangle<int> (88 * (int) i, 365, 88, 62)) << "knob " << i + 1;
        // The value box, 70 x 16, centred on the knob's bottom edge.
        EXPECT_EQ (valueBox (harness.knob (i)).getBounds(), juce::Rectangle<int> (9, 46, 70, 16)) << "knob " << i + 1;
    }
}

TEST (EditorControls, CaptionsSitCentredAboveTheirKnobsInLightText)
{
    EditorHarness harness;
    const auto image = harness.paintOnce();

    for (size_t i = 0; i < parameterTable.size(); ++i)
    {
        const auto knob = harness.knob (i).getBounds();
        const auto caption = harness.caption (i).getBounds();
        EXPECT_EQ (caption.getBottom(), knob.getY());
        EXPECT_EQ (caption.getX(), knob.getX());
        EXPECT_EQ (caption.getWidth(), knob.getWidth());

        // Text lit up around the middle of the caption and not at its edges.
        const auto lightPixelsIn = [&] (int left, int right)
        {
            int count = 0;
            for (int y = caption.getY(); y < caption.getBottom(); ++y)
                for (int x = left; x < right; ++x)
                    count += brightnessAt (image, x, y) > 0.6f ? 1 : 0;
            return count;
        };

        const auto middle = caption.getCentreX();
        EXPECT_GT (lightPixelsIn (middle - 8, middle + 8), 10) << parameterTable[i].name;
        EXPECT_EQ (lightPixelsIn (caption.getX(), caption.getX() + 4), 0) << parameterTable[i].name;
        EXPECT_EQ (lightPixelsIn (caption.getRight() - 4, caption.getRight()), 0) << parameterTable[i].name;
    }
}

TEST (EditorControls, HostAutomationMovesTheKnob)
{
    EditorHarness harness;

    setParameter (harness.processor, parameterTable[lowPassIndex].id, 9000.0f);
    EXPECT_EQ (harness.knob (lowPassIndex).getValue(), 9000.0);

    // Automation from the audio thread arrives through the message loop.
    const auto automate = [&]
    { setParameter (harness.processor, parameterTable[wowIndex].id, 55.5f); };
    std::thread host (automate);
    host.join();
    pumpMessages();
    EXPECT_FLOAT_EQ ((float) harness.knob (wowIndex).getValue(), 55.5f);
    EXPECT_EQ (valueBox (harness.knob (wowIndex)).getText(), "55.50%");
}

TEST (EditorControls, KnobGesturesAndTypedValuesSetTheParameter)
{
    OnScreenEditor screen;

    screen.knob (saturationIndex).setValue (-6.0);
    pumpMessages (20);
    EXPECT_EQ (parameterValue (screen.processor, "saturation"), -6.0f);

    typeIntoValueBox (screen.knob (lowPassIndex), "15000");
    EXPECT_EQ (parameterValue (screen.processor, "lowPass"), 15000.0f);
    EXPECT_EQ (valueBox (screen.knob (lowPassIndex)).getText(), "15000Hz");

    typeIntoValueBox (screen.knob (noiseIndex), "-33.333");
    EXPECT_FLOAT_EQ (parameterValue (screen.processor, "noise"), -33.33f);
    EXPECT_EQ (valueBox (screen.knob (noiseIndex)).getText(), "-33.33dB");

    // Beyond the range the parameter stops at its end.
    typeIntoValueBox (screen.knob (flutterIndex), "250");
    EXPECT_EQ (parameterValue (screen.processor, "flutter"), 100.0f);
    EXPECT_EQ (valueBox (screen.knob (flutterIndex)).getText(), "100.00%");
}

TEST (EditorControls, DoubleClickOrAltClickReturnsKnobAndParameterToTheDefault)
{
    OnScreenEditor screen;

    struct Case
    {
        const char* id;
        size_t knob;
        float maximum, defaultValue;
    };

    using Click = void (*) (juce::Component&);
    const Click doubleClick = person::doubleClick;
    const Click altClick = [] (juce::Component& knob)
    { person::press (knob, knob.getLocalBounds().getCentre(), 120, juce::ModifierKeys::altModifier); };

    for (const auto click : { doubleClick, altClick })
    {
        for (const auto& c : { Case { "saturation", 0, 24.0f, 0.0f }, Case { "lowPass", 1, 22000.0f, 18000.0f },
                               Case { "flutter", 4, 100.0f, 2.0f } })
        {
            auto& knob = screen.knob (c.knob);
            setParameter (screen.processor, c.id, c.maximum);
            ASSERT_EQ (knob.getValue(), c.maximum);

            click (knob);
            pumpMessages (20);

            EXPECT_EQ (parameterValue (screen.processor, c.id), c.defaultValue) << c.id;
            EXPECT_EQ (knob.getValue(), c.defaultValue) << c.id;

            // Far enough apart that the next press is no double click.
            pumpMessages (450);
        }
    }
}

TEST (EditorControls, WindowKeepsItsFixedSize)
{
    EditorHarness harness;

    EXPECT_EQ (harness.editor->getBounds(), juce::Rectangle<int> (0, 0, 440, 440));
    EXPECT_FALSE (harness.editor->isResizable());
}

TEST (EditorControls, OpeningAndClosingTheEditorWhileProcessingLeaksNothing)
{
    TapeAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    std::atomic<bool> running { true };
    const auto renderUntilStopped = [&]
    {
        const auto sine = makeSine (2, 256, 48000.0, 440.0, 0.5f);
        auto buffer = sine;

        while (running)
        {
            buffer.makeCopyOf (sine, true);
            process (processor, buffer);
        }
    };
    std::thread audio (renderUntilStopped);

    const auto openPaintAndClose = [&]
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        editor->createComponentSnapshot (editor->getLocalBounds());
        setParameter (processor, parameterTable[noiseIndex].id, -30.0f);
        pumpMessages (5);
    };

    // The first few dozen editors fill the framework's glyph and image caches.
    for (int i = 0; i < 60; ++i)
        openPaintAndClose();

    // The heap a round never goes below is what the editors leave behind,
    // whatever messages a busy machine happens to hold queued at one
    // measurement: a leak raises it round after round, the queue does not.
    constexpr int rounds = 5, editorsPerRound = 24;
    std::vector<long long> floors;
    for (int round = 0; round < rounds; ++round)
    {
        auto floor = std::numeric_limits<long long>::max();
        for (int i = 0; i < editorsPerRound; ++i)
        {
            openPaintAndClose();
            floor = std::min (floor, (long long) heapInUse());
        }
        floors.push_back (floor);
    }

    running = false;
    audio.join();

    EXPECT_EQ (processor.getActiveEditor(), nullptr);
    // One leaked editor keeps its components and its logo's pixels (about
    // 100 KB), one leaked label about 1.5 KB. Without a leak the floor still
    // creeps by up to about 20 KB over these rounds while JUCE's caches
    // settle (seen on a loaded machine); 420 bytes per editor would add 40 KB
    // over the 96 editors between the first round and the last.
    EXPECT_LT (floors.back() - floors.front(), 40 * 1024) << ::testing::PrintToString (floors);
}
