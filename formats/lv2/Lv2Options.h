// What an LV2 host tells a plug-in when it creates it: the URID map and the
// block-length options. Every one of them is optional here.
#pragma once

#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <optional>

namespace marrowtone::lv2
{
// The feature's data, or nullptr where the host offers none (a NULL or empty
// feature list included).
const void* findFeature (const LV2_Feature* const* features, const char* uri);

// The largest block the host says it sends (buf-size's maxBlockLength, else
// its nominalBlockLength), read from an integer of whatever size the host
// gives: atom:Int and atom:Long of 4 or 8 bytes alike, since some hosts pass
// a size_t as an 8-byte atom:Int.
std::optional<int64_t> announcedBlockLength (const LV2_Feature* const* features, const LV2_URID_Map* map);
} // namespace marrowtone::lv2
