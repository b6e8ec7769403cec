#include "Lv2Editor.h"

#include "HostDrivenEventLoop.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace marrowtone::lv2
{
namespace
{
// The LV2 UI protocol of a plain float on a control port.
constexpr uint32_t floatProtocol = 0;
} // namespace

Lv2Editor::Lv2Editor (const Lv2EditorHost& hostToUse) :
    host (hostToUse)
{
    portValues.fill (std::numeric_limits<float>::quiet_NaN());

    // The editor opens on the playing preset's name, and Save needs no
    // question for the user preset the playing settings came from.
    if (host.instance != nullptr)
    {
        auto& playing = host.instance->playingProcessor();
        processor.setStoredPreset (playing.getStoredPreset());
        processor.setCurrentPreset (playing.getCurrentPreset());
        playingPresetChangesSeen = playing.getCurrentPresetChangeCount();
    }
    ownPresetChangesSeen = processor.getCurrentPresetChangeCount();
    processor.addListener (this);

    window.emplace (processor);
    if (host.scale.has_value() && window->setScale (*host.scale))
        currentScale = host.scale;

    if (!window->embedInto (host.parentWindow, [this]
                            { tellHostTheSize(); }))
    {
        window.reset();
        return;
    }
    tellHostTheSize();
}

Lv2Editor::~Lv2Editor()
{
    // The editor may still end a gesture while it goes; the host is not to
    // hear of it from a half-destroyed editor.
    processor.removeListener (this);
    window.reset();
}

bool Lv2Editor::isOpen() const { return window.has_value(); }

void* Lv2Editor::widget() const { return isOpen() ? window->nativeWindow() : nullptr; }

juce::RangedAudioParameter& Lv2Editor::parameter (size_t parameterIndex) const
{
    return *processor.parameters.getParameter (parameterTable[parameterIndex].id);
}

void Lv2Editor::portEvent (uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer)
{
    if (!isParameterPort (port) || format != floatProtocol || bufferSize != sizeof (float) || buffer == nullptr)
        return;

    float value;
    std::memcpy (&value, buffer, sizeof (value));
    if (!std::isfinite (value))
        return;

    const auto index = (size_t) parameterOfPort (port);
    portValues[index] = value;

    // A host that echoes the editor's own writes would pull the knob back
    // under the user's hand; the drag's last value is the port's anyway.
    if (inGesture[index])
        return;

    auto& target = parameter (index);
    const juce::ScopedValueSetter<bool> fromHost (settingFromHost, true);
    target.setValueNotifyingHost (target.convertTo0to1 (value));
}

void Lv2Editor::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue)
{
    const auto index = (size_t) parameterIndex;
    if (settingFromHost || index >= parameterCount)
        return;

    const auto plain = parameter (index).convertFrom0to1 (newValue);

    // A change outside a drag (keys, a typed value, a preset) is a gesture
    // of its own, so hosts that record automation on touch record it.
    if (inGesture[index])
        writePort (index, plain);
    else
    {
        touchPort (index, true);
        writePort (index, plain);
        touchPort (index, false);
    }
}

void Lv2Editor::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    const auto index = (size_t) parameterIndex;
    if (index >= parameterCount || inGesture[index])
        return;

    inGesture[index] = true;
    touchPort (index, true);
}

void Lv2Editor::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    const auto index = (size_t) parameterIndex;
    if (index >= parameterCount || !inGesture[index])
        return;

    inGesture[index] = false;
    touchPort (index, false);
}

void Lv2Editor::writePort (size_t parameterIndex, float plainValue)
{
    portValues[parameterIndex] = plainValue;
    if (host.write != nullptr)
        host.write (host.controller, portOfParameter ((int) parameterIndex), sizeof (plainValue), floatProtocol, &plainValue);
}

void Lv2Editor::touchPort (size_t parameterIndex, bool grabbed)
{
    if (host.touch != nullptr && host.touch->touch != nullptr)
        host.touch->touch (host.touch->handle, portOfParameter ((int) parameterIndex), grabbed);
}

void Lv2Editor::tellHostTheSize()
{
    if (isOpen() && host.resize != nullptr && host.resize->ui_resize != nullptr)
        host.resize->ui_resize (host.resize->handle, window->width(), window->height());
}

bool Lv2Editor::setScale (double scale)
{
    if (!isOpen() || !window->setScale (scale))
        return false;

    currentScale = scale;
    tellHostTheSize();
    return true;
}

void Lv2Editor::idle()
{
    embedding::runHostTick();

    if (host.instance == nullptr)
        return;

    sharePresetName();
    bringPortsToThePlayingSound();
}

// The name is no port: the editor and the playing processor tell each other
// theirs. A name the editor gave (a menu pick, a save, a typed name) goes to
// the playing processor, which saves it with the host's state; a name the
// host brought there (a factory preset's state, a restored session) comes
// to the editor.
void Lv2Editor::sharePresetName()
{
    auto& playing = host.instance->playingProcessor();

    if (processor.getCurrentPresetChangeCount() != ownPresetChangesSeen)
    {
        playing.setStoredPreset (processor.getStoredPreset());
        playing.setCurrentPreset (processor.getCurrentPreset());
    }
    else if (playing.getCurrentPresetChangeCount() != playingPresetChangesSeen)
    {
        processor.setStoredPreset ({});
        processor.setCurrentPreset (playing.getCurrentPreset());
    }

    ownPresetChangesSeen = processor.getCurrentPresetChangeCount();
    playingPresetChangesSeen = playing.getCurrentPresetChangeCount();
}

// A state of the earlier bundle restores a sound while the host's ports stay
// at their defaults. Writing the playing values to the ports makes the host's
// own controls, its saved session and the editor agree with what plays.
void Lv2Editor::bringPortsToThePlayingSound()
{
    const auto restores = host.instance->soundRestoreCount();
    const auto due = soundRestoresSeen.has_value() ? restores != *soundRestoresSeen : restores > 0;
    soundRestoresSeen = restores;
    if (!due)
        return;

    auto& playing = host.instance->playingProcessor();
    for (size_t i = 0; i < parameterCount; ++i)
    {
        const auto value = playing.parameters.getRawParameterValue (parameterTable[i].id)->load();
        if (value != portValues[i])
            parameter (i).setValueNotifyingHost (parameter (i).convertTo0to1 (value));
    }
}
} // namespace marrowtone::lv2
