/*
 * Reads the soft limit on open descriptors and raises it, up to the hard limit or to the kernel's
 * per-process ceiling.
 */
#include "lib/limits.hpp"

#include <sys/resource.h>

#include <fstream>

namespace tarnwick::limits {

namespace {

// The kernel's ceiling for one process (fs.nr_open).
rlim_t system_ceiling() {
  std::ifstream in("/proc/sys/fs/nr_open");
  unsigned long long value = 0;
  if (in >> value && value > 0) return static_cast<rlim_t>(value);
  // If the file can't be read or holds 0, the ceiling falls back to 1048576.
  return 1024 * 1024;
}

}  // namespace

std::uint64_t descriptor_limit() {
  struct rlimit limit {};
  // 0 stands for a failed getrlimit.
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  return limit.rlim_cur;
}

std::uint64_t raise_descriptor_limit() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  rlim_t wanted = limit.rlim_max == RLIM_INFINITY ? system_ceiling() : limit.rlim_max;
  // An unlimited soft limit, or one already at the target, is left alone. A failed setrlimit
  // answers the old soft limit.
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
    struct rlimit raised = limit;
    raised.rlim_cur = wanted;
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) return wanted;
  }
  return limit.rlim_cur;
}

}  // namespace tarnwick::limits
