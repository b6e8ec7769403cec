/*
 * Carries parameter changes through a lock-free ring, one thread writing and one reading, and
 * turns each into a CLAP event once the host's output list is at hand.
 */
#include "HostBoundEvents.h"

namespace marrowtone::clap
{
namespace
{
clap_event_header_t headerFor (uint32_t size, uint16_t type)
{
    return { size, 0, CLAP_CORE_EVENT_SPACE_ID, type, 0 };
}

bool push (const clap_output_events_t& out, clap_id id, HostBoundEvents::Kind kind, double value)
{
    if (kind == HostBoundEvents::Kind::value)
    {
        clap_event_param_value_t event {};
        event.header = headerFor (sizeof (event), CLAP_EVENT_PARAM_VALUE);
        event.param_id = id;
        event.cookie = nullptr;
        // In CLAP -1 is a wildcard, so the value holds for the whole parameter and not for one
        // note, port, channel or key.
        event.note_id = -1;
        event.port_index = -1;
        event.channel = -1;
        event.key = -1;
        event.value = value;
        return out.try_push (&out, &event.header);
    }

    clap_event_param_gesture_t event {};
    event.header = headerFor (sizeof (event), kind == HostBoundEvents::Kind::gestureBegin ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END);
    event.param_id = id;
    return out.try_push (&out, &event.header);
}
} // namespace

void HostBoundEvents::add (Kind kind, clap_id id, double value)
{
    const auto scope = fifo.write (1);
    // A full ring grants no slot, and the change is dropped. A single slot cannot wrap, so the
    // first block is enough.
    if (scope.blockSize1 > 0)
        changes[(size_t) scope.startIndex1] = { kind, id, value };
}

void HostBoundEvents::deliverTo (const clap_output_events_t& out)
{
    if (out.try_push == nullptr)
        return;

    // Changes added after this count wait for the next call. forEach follows the wrap: 4 changes
    // from index 510 are read at 510, 511, 0 and 1.
    const auto ready = fifo.getNumReady();
    const auto scope = fifo.read (ready);
    scope.forEach ([&] (int index)
                   {
                       const auto& change = changes[(size_t) index];
                       push (out, change.id, change.kind, change.value); });
}
} // namespace marrowtone::clap
