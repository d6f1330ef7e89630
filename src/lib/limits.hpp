// The process's descriptor limit.
#pragma once

#include <cstdint>

namespace tarnwick::limits {

// Raises the soft limit on open descriptors to the hard one (or, when the
// hard one is unlimited, to the most the system allows), so that many
// device connections at once do not run the process out of descriptors.
// A desktop session's usual soft limit is 1024. Failures leave the limit
// as it was. Answers the soft limit in force afterwards.
std::uint64_t raise_descriptor_limit();

// The soft limit on open descriptors now.
std::uint64_t descriptor_limit();

}  // namespace tarnwick::limits
