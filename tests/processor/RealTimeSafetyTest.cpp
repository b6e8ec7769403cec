// Proves processBlock never touches the heap, whatever layout, block size or
// settings the host uses, including blocks longer than prepared; and that
// the guard sees every way JUCE and the C++ library reach the heap.
#include "AllocationCounter.h"
#include "PluginProcessor.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

// Counts heap allocations around processBlock in two opposite ways. The first test expects zero
// from the real processor; the second wraps the same processor in a subclass that allocates on
// purpose and expects the counter to notice, since a zero from a blind counter would prove
// nothing. In both, the counter is created only after construction, preparation and buffer set-up,
// which may allocate freely.
TEST (RealTimeSafety, ProcessBlockAllocatesNothing)
{
    struct Case
    {
        int channels;
        int preparedBlock;
        int blockSize;
    };
    // The third row delivers 1000 samples after preparing for 64, and the last delivers an empty
    // block.
    const Case cases[] = { { 2, 512, 512 }, { 2, 512, 17 }, { 2, 64, 1000 }, { 1, 256, 256 }, { 2, 512, 0 } };

    for (const auto& c : cases)
    {
        TapeAudioProcessor processor;
        const auto set = c.channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        // The layout has to be set before prepareToPlay, so that the processor prepares for the
        // channel count the buffer will have.
        ASSERT_TRUE (processor.setBusesLayout (layout));
        setParameter (processor, "saturation", 12.0f);
        setParameter (processor, "wow", 100.0f);
        setParameter (processor, "flutter", 100.0f);
        setParameter (processor, "noise", 0.0f);
        processor.prepareToPlay (48000.0, c.preparedBlock);

        auto buffer = makeSine (c.channels, c.blockSize, 48000.0, 440.0, 0.9f);
        juce::MidiBuffer midi;

        ScopedAllocationCounter counter;
        // The count covers all 20 calls, the first included, so neither a one-time allocation on
        // the first block nor a late one on a later block is let through.
        for (int block = 0; block < 20; ++block)
            processor.processBlock (buffer, midi);
        EXPECT_EQ (counter.allocations(), 0) << c.channels << " channels, block " << c.blockSize;
    }
}

namespace
{
// A processor with one of the faults the guard exists for: an allocation
// slipped into processBlock after the real work.
class ProcessorThatAllocates : public TapeAudioProcessor
{
public:
    explicit ProcessorThatAllocates (std::function<void (ProcessorThatAllocates&, int)> faultToCommit) :
        fault (std::move (faultToCommit))
    {
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        TapeAudioProcessor::processBlock (buffer, midi);
        // Runs inside the override, so the fault falls within the counted call; it receives the
        // block's sample count to size its request.
        fault (*this, buffer.getNumSamples());
    }
    using TapeAudioProcessor::processBlock;

    // Members, so that the compiler cannot prove the memory unused and drop
    // the allocation.
    juce::AudioBuffer<float> scratch;
    juce::HeapBlock<float> block;
    juce::Array<float> values;
    std::unique_ptr<std::vector<float>> vector;
    // 64-byte alignment is above what plain operator new promises on common platforms, so
    // make_unique has to use the aligned form.
    struct alignas (64) CacheLine
    {
        float values[16];
    };
    std::unique_ptr<CacheLine> cacheLine;
    // Owned by hand: the faults free the old pointer before replacing it, and the test frees the
    // last one. Null at the start makes that harmless for faults that never set it.
    void* raw = nullptr;

private:
    std::function<void (ProcessorThatAllocates&, int)> fault;
};
} // namespace

TEST (RealTimeSafety, GuardCatchesEveryWayJuceAndTheLibraryReachTheHeap)
{
    using Fault = std::function<void (ProcessorThatAllocates&, int)>;
    // Each fault leaves its result in a member of the processor it is given. With blocks of 256, n
    // + 1 requests 257 elements.
    const std::pair<const char*, Fault> faults[] = {
        { "AudioBuffer::setSize", [] (auto& p, int n)
          { p.scratch.setSize (2, n + (int) p.scratch.getNumSamples() + 1); } },
        { "temporary AudioBuffer", [] (auto& p, int n)
          { p.scratch.makeCopyOf (juce::AudioBuffer<float> (2, n + 1)); } },
        { "HeapBlock malloc", [] (auto& p, int n)
          { p.block.malloc (n + 1); } },
        { "HeapBlock calloc", [] (auto& p, int n)
          { p.block.calloc (n + 1); } },
        { "HeapBlock realloc", [] (auto& p, int n)
          { p.block.realloc ((size_t) (n + 1) * 64); } },
        { "Array growth", [] (auto& p, int n)
          { p.values.insertMultiple (0, 1.0f, n + 1); } },
#ifndef _WIN32 // Windows' C runtime has neither
        { "aligned_alloc", [] (auto& p, int)
          { std::free (p.raw); p.raw = std::aligned_alloc (64, 256); } },
        { "posix_memalign", [] (auto& p, int)
          { std::free (p.raw); if (posix_memalign (&p.raw, 64, 256) != 0) p.raw = nullptr; } },
#endif
        { "operator new", [] (auto& p, int n)
          { p.vector = std::make_unique<std::vector<float>> ((size_t) n); } },
        { "aligned operator new", [] (auto& p, int)
          { p.cacheLine = std::make_unique<ProcessorThatAllocates::CacheLine>(); } },
    };

    for (const auto& [what, fault] : faults)
    {
        // A new processor for each fault starts with empty members, so memory obtained by one
        // fault cannot spare the next its allocation.
        ProcessorThatAllocates processor (fault);
        processor.prepareToPlay (48000.0, 256);
        auto buffer = makeSine (2, 256, 48000.0, 440.0, 0.5f);
        juce::MidiBuffer midi;

        ScopedAllocationCounter counter;
        processor.processBlock (buffer, midi);
        EXPECT_GT (counter.allocations(), 0) << what << " inside processBlock went unseen";
        std::free (processor.raw);
    }
}
