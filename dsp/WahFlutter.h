// The tape-speed wobble of one or two channels: two modulated delays in
// series, the first swung slowly (wow), the second quickly (flutter), each
// centred on 6 ms. The channels ride the same tape, so one modulation moves
// them all.
#pragma once

#include <array>
#include <memory>

namespace marrowtone
{
class LockstepDelayLine;
class SineGenerator;

class WahFlutter
{
public:
    explicit WahFlutter (double sampleRate);
    ~WahFlutter();

    // How long a signal takes through both lines held at their centre, in
    // samples: what the processor reports to hosts for this stage.
    static double centreDelayInSamples (double sampleRate);

    // Empties both lines and starts the oscillators over: afterwards it
    // sounds exactly as a new one. Allocates nothing.
    void reset() noexcept;

    // Modulates numChannels channels (1 or 2) in place; wow and flutter are
    // the raw parameter depths, 0 to 100.
    void processChannels (float* const* channels, int numChannels, int numSamples, float wow, float flutter);

    void processSamples (float* samples, int numSamples, float wow, float flutter)
    {
        processChannels (&samples, 1, numSamples, wow, flutter);
    }

private:
    std::unique_ptr<LockstepDelayLine> wowDelay;
    std::unique_ptr<LockstepDelayLine> flutterDelay;
    std::unique_ptr<SineGenerator> wowSlowSine;
    std::unique_ptr<SineGenerator> wowFastSine;
    std::unique_ptr<SineGenerator> flutterSlowSine;
    std::unique_ptr<SineGenerator> flutterFastSine;
    float wowOffset = 0.0f;
    float flutterOffset = 0.0f;

    // Scratch for one stretch of a block: the four oscillators' values, then
    // each line's delays. Fixed here, so processing allocates nothing and
    // costs the same per sample whatever the host's block size.
    static constexpr int stretchLength = 64;
    std::array<std::array<double, stretchLength>, 4> sines {};
    std::array<double, stretchLength> wowDelaysMs {}, flutterDelaysMs {};
};
} // namespace marrowtone
