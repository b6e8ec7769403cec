// A cascade of biquads (JUCE's IIRFilter arithmetic) run as a pipeline: at
// step j, section s works on sample j - s, taking what the section before it
// gave at the previous step, so all sections compute side by side as lanes of
// one vector. Run one after another, each section's recursion waits on its own
// previous output; pipelined, one step costs about one section's wait for all
// of them. Each block is run to completion (the pipeline fills at its start and
// drains at its end), so the output and the states carried from block to block
// are exactly those of the sections applied one after another.
#pragma once

#include "FloatLanes.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace marrowtone
{
template <int numSections>
class PipelinedBiquadCascade
{
public:
    static constexpr size_t numLanes = 8;
    static_assert (numSections >= 1 && numSections <= (int) numLanes, "one lane per section");

    // Sections run in the order they are added; states start at zero.
    void addSection (const juce::IIRCoefficients& coefficients) noexcept
    {
        jassert (sectionsAdded < numSections);
        const auto lane = (size_t) sectionsAdded++;
        for (size_t i = 0; i < 5; ++i)
            c[i].set (lane, coefficients.coefficients[i]);
    }

    void process (float* samples, int numSamples) noexcept { processSideBySide<1> ({ this }, { samples }, numSamples); }

    // Back to silence: the states only, the sections stay as added.
    void reset() noexcept
    {
        v1 = Lanes {};
        v2 = Lanes {};
    }

    // Runs independent cascades (one per channel) over their own samples in
    // one loop, so their recursions overlap as well; each gives what its own
    // process would.
    template <size_t count>
    static void processSideBySide (const std::array<PipelinedBiquadCascade*, count>& cascades,
                                   const std::array<float*, count>& samples,
                                   int numSamples) noexcept
    {
        processSideBySide (cascades, samples, numSamples, [] (int) {});
    }

    // The same, with alongside (i) called once for each i from 0 to
    // numSamples - 1, in order, inside the cascades' loop: work independent of
    // theirs whose own waits then overlap with their recursions.
    template <size_t count, typename Alongside>
    static void processSideBySide (const std::array<PipelinedBiquadCascade*, count>& cascades,
                                   const std::array<float*, count>& samples,
                                   int numSamples,
                                   Alongside&& alongside) noexcept
    {
        if (numSamples <= 0)
            return;

        std::array<State, count> states;
        for (size_t k = 0; k < count; ++k)
        {
            states[k].v1 = cascades[k]->v1;
            states[k].v2 = cascades[k]->v2;
            states[k].outputs = Lanes {};
        }

        constexpr auto last = numSections - 1;
        const auto steps = numSamples + last;
        int j = 0;

        for (; j < juce::jmin (last, numSamples); ++j)
        {
            alongside (j);
            for (size_t k = 0; k < count; ++k)
                cascades[k]->template step<true> (states[k], samples[k][j], j, numSamples);
        }

        for (; j < numSamples; ++j)
        {
            alongside (j);
            for (size_t k = 0; k < count; ++k)
            {
                cascades[k]->template step<false> (states[k], samples[k][j], j, numSamples);
                samples[k][j - last] = states[k].outputs[(size_t) last];
            }
        }

        for (; j < steps; ++j)
        {
            for (size_t k = 0; k < count; ++k)
            {
                cascades[k]->template step<true> (states[k], 0.0f, j, numSamples);
                if (j >= last)
                    samples[k][j - last] = states[k].outputs[(size_t) last];
            }
        }

        // JUCE's IIRFilter clears tiny states after every block (on processors
        // whose denormals are slow; elsewhere the flush-to-zero mode does).
        for (size_t k = 0; k < count; ++k)
        {
            for (size_t lane = 0; lane < numLanes; ++lane)
            {
                states[k].v1.set (lane, snappedToZero (states[k].v1[lane]));
                states[k].v2.set (lane, snappedToZero (states[k].v2[lane]));
            }
            cascades[k]->v1 = states[k].v1;
            cascades[k]->v2 = states[k].v2;
        }
    }

private:
    using Lanes = FloatLanes<numLanes>;

    struct State
    {
        Lanes v1, v2, outputs;
    };

    static float snappedToZero (float value) noexcept
    {
        juce::dsp::util::snapToZero (value);
        return value;
    }

    // One step of every section, with IIRFilter's expressions. Masked steps
    // (while the pipeline fills or drains) leave the state of a section that
    // has no sample of this block to take as it is.
    template <bool masked>
    void step (State& state, float input, int j, int numSamples) const noexcept
    {
        const auto in = shiftUp (state.outputs, input);
        const auto out = c[0] * in + state.v1;
        const auto next1 = c[1] * in - c[3] * out + state.v2;
        const auto next2 = c[2] * in - c[4] * out;
        state.outputs = out;

        if constexpr (masked)
        {
            for (size_t lane = 0; lane < numLanes; ++lane)
            {
                if ((unsigned) (j - (int) lane) < (unsigned) numSamples)
                {
                    state.v1.set (lane, next1[lane]);
                    state.v2.set (lane, next2[lane]);
                }
            }
        }
        else
        {
            juce::ignoreUnused (j, numSamples);
            state.v1 = next1;
            state.v2 = next2;
        }
    }

    int sectionsAdded = 0;
    // Lanes beyond the sections keep zero coefficients and so stay silent.
    Lanes c[5] {};
    Lanes v1 {}, v2 {};
};
} // namespace marrowtone
