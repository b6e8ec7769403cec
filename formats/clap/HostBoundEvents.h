// Parameter changes made in the editor, on their way to the host. The editor
// (main thread) adds them; process or flush (audio thread, or main thread
// while inactive) hands them on. A fixed ring, so neither side allocates or
// waits.
#pragma once

#include <clap/events.h>
#include <juce_core/juce_core.h>

#include <array>

namespace marrowtone::clap
{
class HostBoundEvents
{
public:
    enum class Kind
    {
        value,
        gestureBegin,
        gestureEnd
    };

    // Drops the change when 511 changes already wait for the host.
    void add (Kind kind, clap_id id, double value);

    // Pushes every waiting change to the host's list, in order.
    void deliverTo (const clap_output_events_t& out);

private:
    struct Change
    {
        Kind kind;
        clap_id id;
        double value;
    };

    static constexpr int capacity = 512;
    juce::AbstractFifo fifo { capacity };
    std::array<Change, capacity> changes {};
};
} // namespace marrowtone::clap
