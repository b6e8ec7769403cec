// Proves that the editor paints the cassette face where the window's layout
// puts it, that the knobs show their value and that the hub wheels turn.
#include "OnScreenEditor.h"
#include "ParameterTable.h"

#include <cmath>

using namespace marrowtone;

namespace
{
struct FacePoint
{
    const char* what;
    int x, y;
    juce::uint32 colour;
};

// Pixels inside each painted shape, away from anti-aliased edges, and on both
// sides of the filled rectangles' edges, which lie on whole pixels.
const FacePoint facePoints[] = {
    { "light strip between badge and menu", 60, 15, seen::lightGrey },
    { "light strip right of the version text", 436, 15, seen::lightGrey },
    { "last row of the light strip", 60, 29, seen::lightGrey },
    { "first row of the dark area", 60, 30, seen::nearBlack },
    { "dark band above the body", 220, 35, seen::nearBlack },
    { "body's first row", 220, 40, seen::orange },
    { "body's last row", 220, 339, seen::orange },
    { "dark row below the body", 220, 340, seen::nearBlack },
    { "body's first column", 10, 200, seen::orange },
    { "dark column left of the body", 9, 200, seen::nearBlack },
    { "body's last column", 429, 200, seen::orange },
    { "dark column right of the body", 430, 200, seen::nearBlack },
    { "dark area below the knobs", 220, 436, seen::nearBlack },
    { "dark area between body and captions", 5, 345, seen::nearBlack },
    { "orange body, top left", 20, 50, seen::orange },
    { "orange body, bottom right", 420, 330, seen::orange },
    { "inner frame, left edge", 27, 200, seen::nearBlack },
    { "body outside the inner frame", 20, 200, seen::orange },
    { "left tape pack centre", 135, 175, seen::orange },
    { "left tape pack hole, above the hub", 135, 145, seen::orange },
    { "left tape pack", 135, 115, seen::nearBlack },
    { "left tape pack, left side", 75, 175, seen::nearBlack },
    { "right tape pack centre", 305, 175, seen::orange },
    { "right tape pack hole, above the hub", 305, 147, seen::orange },
    { "right tape pack", 305, 130, seen::nearBlack },
    { "body between the reels", 220, 200, seen::orange },
    { "left roller", 65, 285, seen::nearBlack },
    { "right roller", 375, 285, seen::nearBlack },
    { "tape along the bottom", 220, 299, seen::nearBlack },
    { "body between tape and frame", 220, 305, seen::orange },
    { "trapezoid top edge", 220, 259, seen::nearBlack },
    { "body inside the trapezoid", 220, 280, seen::orange },
    { "left hub circle", 135, 151, seen::nearBlack },
    { "small hole in the trapezoid", 115, 285, seen::nearBlack },
    { "inside the small hole", 115, 290, seen::orange },
};

// Where a knob's pointer or ring passes, relative to the knob's centre.
juce::Point<int> pointOnKnob (juce::Point<float> centre, float distance, float angle)
{
    return centre.getPointOnCircumference (distance, angle).toInt();
}

// The knob's pointer at the given angle, sampled along its middle third.
float meanBrightnessAlong (const juce::Image& image, juce::Point<float> centre, float angle)
{
    float sum = 0.0f;
    int count = 0;

    for (float distance = 5.0f; distance <= 11.0f; distance += 1.0f, ++count)
    {
        const auto p = pointOnKnob (centre, distance, angle);
        sum += brightnessAt (image, p.x, p.y);
    }

    return sum / (float) count;
}

bool sameRegion (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

const juce::Rectangle<int> leftHub (108, 148, 55, 55), rightHub (278, 148, 55, 55);
} // namespace

TEST (EditorPainting, FaceShowsEachShapeInItsColourAtItsPlace)
{
    EditorHarness harness;
    const auto image = harness.paintOnce();

    ASSERT_EQ (image.getWidth(), 440);
    ASSERT_EQ (image.getHeight(), 440);

    for (const auto& point : facePoints)
        EXPECT_TRUE (pixelIs (image, point.x, point.y, point.colour)) << point.what;
}

TEST (EditorPainting, TapePacksShowAFullLeftReelAndANearlyEmptyRightOne)
{
    EditorHarness harness;
    const auto image = harness.paintOnce();

    // Each pack's outer edge, 2 pixels of outline included, read along the
    // lines through its centre where no tape or roller touches it: the last
    // dark pixel and the first orange one beyond. The left pack reaches 76
    // pixels from (135, 175), the right one 56 from (305, 175).
    struct Edge
    {
        const char* what;
        juce::Point<int> dark, orange;
    };
    const Edge edges[] = {
        { "left pack, top", { 135, 99 }, { 135, 98 } },
        { "left pack, bottom", { 135, 250 }, { 135, 251 } },
        { "left pack, right", { 210, 175 }, { 211, 175 } },
        { "right pack, top", { 305, 119 }, { 305, 118 } },
        { "right pack, bottom", { 305, 230 }, { 305, 231 } },
        { "right pack, left", { 249, 175 }, { 248, 175 } },
    };

    for (const auto& edge : edges)
    {
        EXPECT_TRUE (pixelIs (image, edge.dark.x, edge.dark.y, seen::nearBlack, 8)) << edge.what;
        EXPECT_TRUE (pixelIs (image, edge.orange.x, edge.orange.y, seen::orange, 8)) << edge.what;
    }
}

TEST (EditorPainting, VersionTextStaysInsideItsBoxRightOfTheSaveButton)
{
    EditorHarness harness;
    const auto image = harness.paintOnce();

    const auto darkPixelsIn = [&image] (int left, int right)
    {
        int count = 0;
        for (int y = 2; y < 28; ++y)
            for (int x = left; x < right; ++x)
                count += brightnessAt (image, x, y) < 0.5f ? 1 : 0;
        return count;
    };

    EXPECT_GT (darkPixelsIn (405, 431), 20);
    EXPECT_EQ (darkPixelsIn (352, 404), 0);
    EXPECT_EQ (darkPixelsIn (432, 440), 0);
}

TEST (EditorPainting, LogoBadgeIsDrawnDarkInTheTopLeftSquare)
{
    EditorHarness harness;
    const auto image = harness.paintOnce();

    float badge = 0.0f;
    for (int y = 2; y < 28; ++y)
        for (int x = 2; x < 28; ++x)
            badge += brightnessAt (image, x, y);

    // Mostly the dark disc, with the light ring and letter on it.
    EXPECT_LT (badge / (26.0f * 26.0f), 0.6f);
    EXPECT_TRUE (pixelIs (image, 1, 15, seen::lightGrey));
    EXPECT_TRUE (pixelIs (image, 29, 15, seen::lightGrey));
}

TEST (EditorPainting, KnobPointerFollowsItsParameterFromMinimumToMaximum)
{
    EditorHarness harness;
    auto* saturation = harness.processor.parameters.getParameter (parameterTable[saturationIndex].id);

    // Knob 1 occupies x 0..88 from y 365; its rotary area is the top 88 x 46.
    const juce::Point<float> centre (44.0f, 388.0f);
    const auto minimumAngle = 1.2f * juce::MathConstants<float>::pi;
    const auto maximumAngle = 2.8f * juce::MathConstants<float>::pi;

    saturation->setValueNotifyingHost (0.0f);
    const auto atMinimum = harness.paintOnce();
    saturation->setValueNotifyingHost (1.0f);
    const auto atMaximum = harness.paintOnce();

    EXPECT_GT (meanBrightnessAlong (atMinimum, centre, minimumAngle), 0.6f);
    EXPECT_LT (meanBrightnessAlong (atMinimum, centre, maximumAngle), 0.2f);
    EXPECT_GT (meanBrightnessAlong (atMaximum, centre, maximumAngle), 0.6f);
    EXPECT_LT (meanBrightnessAlong (atMaximum, centre, minimumAngle), 0.2f);

    for (const auto& image : { atMinimum, atMaximum })
    {
        // The ring lies between radius 14.49 and 16.1; inside and outside it stays dark.
        for (const auto angle : { 0.0f, 0.5f * juce::MathConstants<float>::pi, 1.5f * juce::MathConstants<float>::pi })
        {
            const auto onRing = pointOnKnob (centre, 15.3f, angle);
            EXPECT_GT (brightnessAt (image, onRing.x, onRing.y), 0.6f) << "ring at angle " << angle;
        }

        EXPECT_TRUE (pixelIs (image, 44 - 8, 388 - 8, seen::nearBlack));
        EXPECT_TRUE (pixelIs (image, 44, 388 - 19, seen::nearBlack));
    }
}

TEST (EditorPainting, HubWheelsStartUnrotatedAndTurnAnticlockwiseOneStepPerPaint)
{
    EditorHarness harness;
    const auto first = harness.paintOnce();

    // One bar of each wheel stands straight below its centre (x 134..136).
    for (const int centreX : { 135, 305 })
    {
        EXPECT_TRUE (pixelIs (first, centreX - 1, 195, seen::nearBlack));
        EXPECT_TRUE (pixelIs (first, centreX, 195, seen::nearBlack));
        EXPECT_TRUE (pixelIs (first, centreX + 3, 195, seen::orange));
        EXPECT_TRUE (pixelIs (first, centreX - 4, 195, seen::orange));
    }

    const auto second = harness.paintOnce();
    EXPECT_FALSE (sameRegion (first, second, leftHub));
    EXPECT_FALSE (sameRegion (first, second, rightHub));
    EXPECT_TRUE (sameRegion (first, second, { 0, 0, 440, 140 }));

    // Frames 2..4 go by; frame 5 is 9 degrees on. Anticlockwise on screen moves
    // the lower bar to the right: at 20 px it is 3.1 px right of the centre line.
    for (int frame = 2; frame < 5; ++frame)
        harness.paintOnce();
    const auto fifth = harness.paintOnce();

    for (const int centreX : { 135, 305 })
    {
        const auto rotated = juce::Point<float> ((float) centreX, 175.0f).getPointOnCircumference (20.0f, juce::MathConstants<float>::pi - 0.05f * juce::MathConstants<float>::pi).toInt();
        EXPECT_LT (brightnessAt (fifth, rotated.x, rotated.y), 0.3f);
        EXPECT_TRUE (pixelIs (fifth, 2 * centreX - rotated.x - 1, rotated.y, seen::orange));
    }
}

TEST (EditorPainting, HubWheelsReturnAfterTwoHundredPaintsAndRestartWithEveryEditor)
{
    juce::Image first;
    {
        EditorHarness harness;
        first = harness.paintOnce();
        const auto second = harness.paintOnce();

        for (int frame = 2; frame < 200; ++frame)
            harness.paintOnce();

        // The counter wraps to 0 after frame 199 rather than running on.
        EXPECT_TRUE (sameRegion (first, harness.paintOnce(), first.getBounds()));
        EXPECT_TRUE (sameRegion (second, harness.paintOnce(), first.getBounds()));
    }

    // A new editor over the same settings starts again at frame 0.
    EditorHarness reopened;
    reopened.paintOnce();
    reopened.editor.reset();
    reopened.editor.reset (dynamic_cast<TapeAudioProcessorEditor*> (reopened.processor.createEditor()));
    EXPECT_TRUE (sameRegion (first, reopened.paintOnce(), first.getBounds()));
}

TEST (EditorPainting, TimerTurnsTheHubWheelsOfAWindowOnScreen)
{
    OnScreenEditor screen;

    // Every tick of the timer asks for a frame. Eight take 136 ms at 17 ms a
    // tick; a busy machine may deliver them far later, but not ten seconds
    // later.
    const auto& peer = screen.window.peer();
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return peer.framesPainted() >= 8; },
                                    10000))
        << "the window was painted " << peer.framesPainted() << " times in 10 s: the editor's timer does not repaint it, so the hub wheels stand still";

    const auto& before = peer.frameBeforeLast();
    const auto& after = peer.lastFrame();
    EXPECT_FALSE (sameRegion (before, after, leftHub));
    EXPECT_FALSE (sameRegion (before, after, rightHub));
    EXPECT_TRUE (sameRegion (before, after, { 0, 0, 440, 140 }));
}

// In the sanitizer builds every frame of the editor takes longer than the
// timer period that asks for the next one. The message loop must still turn:
// a test that pumps messages for a tenth of a second gets control back.
TEST (EditorPainting, FramesSlowerThanTheirTimerLeaveTheMessageLoopTurning)
{
    struct SlowAnimation : juce::Component, juce::Timer
    {
        SlowAnimation()
        {
            setSize (100, 100);
            startTimer (5);
        }
        ~SlowAnimation() override { stopTimer(); }
        void timerCallback() override
        {
            ++ticks;
            repaint();
        }
        void paint (juce::Graphics&) override { juce::Thread::sleep (20); }
        int ticks = 0;
    } animation;
    ScreenWindow window { animation };

    const auto start = juce::Time::getMillisecondCounter();
    pumpMessages (100);
    const auto elapsed = juce::Time::getMillisecondCounter() - start;

    EXPECT_LT (elapsed, 5000u);
    EXPECT_GT (animation.ticks, 1);
    EXPECT_GT (window.peer().framesPainted(), 1);
}
