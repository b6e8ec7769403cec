// What a host's scan shows of Marrowtone before creating it.
#pragma once

#include <clap/plugin.h>

namespace marrowtone::clap
{
const clap_plugin_descriptor_t& descriptor();
} // namespace marrowtone::clap
