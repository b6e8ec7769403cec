// What the editor reaches of the running plug-in when the host offers
// instance-access: the processor that plays (its parameter values and its
// preset name) and how many state restores changed its sound. Hosts without
// instance-access get an editor that works through port writes alone.
#pragma once

#include <lv2/core/lv2.h>

class TapeAudioProcessor;

namespace marrowtone::lv2
{
class InstanceView
{
public:
    virtual ~InstanceView() = default;

    // [main thread] The processor the audio runs through. The editor reads
    // its parameter values and reads and sets its preset name; it never sets
    // its parameters (those arrive through the control ports).
    virtual TapeAudioProcessor& playingProcessor() = 0;

    // Goes up each time a restored state set parameter values that the
    // control ports do not show (a session saved by the earlier bundle): the
    // editor then writes the playing values to the ports, so the host's own
    // controls agree with the sound.
    virtual int soundRestoreCount() const = 0;
};

// The view of an instance from the handle instance-access hands the editor.
InstanceView& instanceViewOf (LV2_Handle instance);
} // namespace marrowtone::lv2
