/*
 * Searches the host's feature list by URI and takes the block length from its options feature.
 * Option keys and types are numbers the host's own map assigns, so the URIs are mapped first and
 * then compared with each option. Whatever is absent or has another type or size yields no value,
 * leaving the default to the caller.
 */
#include "Lv2Options.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

#include <cstring>

namespace marrowtone::lv2
{
namespace
{
std::optional<int64_t> integerOf (const LV2_Options_Option& option, LV2_URID intType, LV2_URID longType)
{
    if (option.value == nullptr || (option.type != intType && option.type != longType))
        return std::nullopt;

    // The stored size picks the width, not the type: an 8-byte atom:Int is read whole as int64_t.
    if (option.size == sizeof (int32_t))
    {
        int32_t value = 0;
        std::memcpy (&value, option.value, sizeof (value));
        return value;
    }

    if (option.size == sizeof (int64_t))
    {
        int64_t value = 0;
        std::memcpy (&value, option.value, sizeof (value));
        return value;
    }

    return std::nullopt;
}
} // namespace

const void* findFeature (const LV2_Feature* const* features, const char* uri)
{
    if (features == nullptr)
        return nullptr;

    for (auto feature = features; *feature != nullptr; ++feature)
        if ((*feature)->URI != nullptr && std::strcmp ((*feature)->URI, uri) == 0)
            return (*feature)->data;

    return nullptr;
}

std::optional<int64_t> announcedBlockLength (const LV2_Feature* const* features, const LV2_URID_Map* map)
{
    const auto* options = static_cast<const LV2_Options_Option*> (findFeature (features, LV2_OPTIONS__options));
    if (options == nullptr || map == nullptr || map->map == nullptr)
        return std::nullopt;

    const auto intType = map->map (map->handle, LV2_ATOM__Int);
    const auto longType = map->map (map->handle, LV2_ATOM__Long);
    const auto maxKey = map->map (map->handle, LV2_BUF_SIZE__maxBlockLength);
    const auto nominalKey = map->map (map->handle, LV2_BUF_SIZE__nominalBlockLength);

    std::optional<int64_t> maximum, nominal;
    // Only an option with both key 0 and a null value ends the array.
    for (auto* option = options; option->key != 0 || option->value != nullptr; ++option)
    {
        if (option->key == maxKey)
            maximum = integerOf (*option, intType, longType);
        else if (option->key == nominalKey)
            nominal = integerOf (*option, intType, longType);
    }

    // Chosen after the whole array is read, so order does not matter: nominal 512 followed by
    // maximum 1024 gives 1024. An unreadable maximum falls back to the nominal length.
    return maximum ? maximum : nominal;
}
} // namespace marrowtone::lv2
