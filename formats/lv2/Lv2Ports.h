// The LV2 plug-in's ports and URIs, defined once for the plug-in, its editor
// and the description the build writes. Audio ports keep the indices and
// symbols of the earlier bundle, so hosts reconnect saved sessions; each
// parameter is a control port named by its ID, in host parameter order.
#pragma once

#include "ParameterTable.h"

#include <cstdint>

namespace marrowtone::lv2
{
inline constexpr const char* pluginUri = "https://quillfen.audio/plugins/marrowtone";
inline constexpr const char* uiUri = "https://quillfen.audio/plugins/marrowtone:UI";

enum PortIndex : uint32_t
{
    audioIn1Port,
    audioIn2Port,
    audioOut1Port,
    audioOut2Port,
    firstParameterPort,
    latencyPort = firstParameterPort + (uint32_t) parameterTable.size(),
    portCount
};

inline constexpr const char* audioPortSymbols[] = { "audio_in_1", "audio_in_2", "audio_out_1", "audio_out_2" };
inline constexpr const char* latencyPortSymbol = "latency";

constexpr uint32_t portOfParameter (int parameterIndex) { return firstParameterPort + (uint32_t) parameterIndex; }
constexpr bool isParameterPort (uint32_t port) { return port >= firstParameterPort && port < latencyPort; }
constexpr int parameterOfPort (uint32_t port) { return (int) (port - firstParameterPort); }
} // namespace marrowtone::lv2
