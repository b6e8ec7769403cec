// A delay line for one or two channels that move by the same delay at every
// sample, as the tracks of one tape do: where the read falls and its
// interpolation weights are worked out once per sample, and the channels are
// read side by side as lanes. Each channel gets exactly what a
// VariableDelayLine of its own would give it.
#pragma once

#include <vector>

namespace marrowtone
{
class LockstepDelayLine
{
public:
    static constexpr int maxChannels = 2;

    // The storage is allocated and cleared here, never on the audio thread.
    LockstepDelayLine (float maxDelayMs, double sampleRate);

    // Writes numSamples samples of each of numChannels channels (1 or
    // maxChannels) and replaces them in place with the ones delaysMs[n]
    // behind, rounded to single precision. Delays beyond maxDelayMs are
    // shortened to it; a delay that is not a number yields silence for that
    // sample only. With one channel the second is fed silence.
    void processSamples (float* const* channels, int numChannels, const double* delaysMs, int numSamples) noexcept;

    // Silence in the whole ring, written back where a new line starts; the
    // storage stays, so this is safe on the audio thread.
    void reset() noexcept;

private:
    template <int lanes>
    void processLanes (float* const* channels, const double* delaysMs, int numSamples) noexcept;

    // Writes count frames, then reads each from behind the position after its
    // own write; see processLanes for when that is the same as taking one
    // sample at a time.
    template <int lanes>
    void processStretch (float* const* channels, int start, const double* delaySamples, int count) noexcept;

    // Stores count frames from sample start on, the second lane silent when
    // there is one channel.
    template <int lanes>
    void writeFrames (float* const* channels, int start, int count) noexcept;

    double delayInSamples (double delayMs) const noexcept;

    // A window wrapped once at its start may still run up to this many frames
    // past the ring's end, so the ring's first frames are written a second
    // time after its last, and a window's six nodes are always read in a row.
    static constexpr int mirroredFrames = 6;

    // length frames of maxChannels samples each, the channels interleaved so
    // that one load fetches a node of every lane, then the mirrored frames.
    // Held as doubles, which the samples convert to exactly: each is converted
    // once as it is written rather than at each of the six reads it takes part in.
    std::vector<double> frames;
    int length;
    int writeIndex = 0;
    double maxDelayMs;
    double sampleRate;
};
} // namespace marrowtone
