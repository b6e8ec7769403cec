// The fifteen factory presets, defined once: their names in menu order and
// their values. It needs no JUCE, so that programs the build runs on its own
// machine (the LV2 description's writer) read the same table the plug-in does.
#pragma once

#include "ParameterTable.h"

#include <array>

namespace marrowtone
{
struct FactoryPresetDefinition
{
    const char* name;
    float saturation, lowPass, noise, wow, flutter;
    const char* resourceFile; // its file below assets/presets

    constexpr float value (ParameterIndex index) const
    {
        switch (index)
        {
            case saturationIndex:
                return saturation;
            case lowPassIndex:
                return lowPass;
            case noiseIndex:
                return noise;
            case wowIndex:
                return wow;
            case flutterIndex:
                return flutter;
        }

        return 0.0f;
    }
};

// Menu order (menu item IDs 1 to 15). The values are the parameters' own
// single-precision values, as the parameters snap them, so loading a preset
// reproduces them bit for bit.
inline constexpr std::array<FactoryPresetDefinition, 15> factoryPresetTable { {
    { "Default", 0.0f, 18000.0f, -20.0f, 2.0f, 2.0f, "default.mtpreset" },
    { "Bass Movement", 5.459999084472656f, 8000.0f, -69.93000030517578f, 21.420000076293945f, 12.929999351501465f, "bass_movement.mtpreset" },
    { "Earthquake Take", 3.010000228881836f, 20473.0f, -26.720001220703125f, 68.81999969482422f, 60.94999694824219f, "earthquake_take.mtpreset" },
    { "ELQ", -4.0f, 18055.0f, 0.0f, 4.400000095367432f, 0.0f, "elq.mtpreset" },
    { "Exterminate!", 5.289999008178711f, 20000.0f, -80.0f, 39.599998474121094f, 34.5f, "exterminate.mtpreset" },
    { "Gentle RingMod", 1.7299995422363281f, 12762.0f, -80.0f, 1.8499999046325684f, 5.380000114440918f, "gentle_ringmod.mtpreset" },
    { "Grandma's Piano", 0.4399986267089844f, 10665.0f, -80.0f, 6.649999618530273f, 0.0f, "grandmas_piano.mtpreset" },
    { "HiFi", 0.0f, 22000.0f, -34.02000045776367f, 1.0f, 1.0f, "hifi.mtpreset" },
    { "Honey, I Melted The Kids", 2.539999008178711f, 15142.0f, -30.110000610351562f, 68.18000030517578f, 22.19999885559082f, "honey_i_melted_the_kids.mtpreset" },
    { "Just Noise", 0.0f, 22000.0f, -19.94000244140625f, 0.0f, 0.0f, "just_noise.mtpreset" },
    { "Left In The Sun", 6.189998626708984f, 14669.0f, -28.18000030517578f, 38.98999786376953f, 0.0f, "left_in_the_sun.mtpreset" },
    { "LoFi", 0.8299999237060547f, 12000.0f, -21.93000030517578f, 3.0f, 3.0f, "lofi.mtpreset" },
    { "Saturation is King", 9.540000915527344f, 22000.0f, -80.0f, 0.0f, 0.0f, "saturation_is_king.mtpreset" },
    { "Softly Softly", 2.489999771118164f, 15499.0f, -38.94000244140625f, 2.0f, 2.0f, "softly_softly.mtpreset" },
    { "Warm Vibrato", 6.769998550415039f, 9394.0f, -47.459999084472656f, 10.239999771118164f, 0.0f, "warm_vibrato.mtpreset" },
} };
} // namespace marrowtone
