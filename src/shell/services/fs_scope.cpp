/*
 * Holds the grants and decides whether a path text falls inside one. Paths pass through
 * resolve_path both when granted and when checked, so the comparisons are between normalized paths
 * whose existing part has its links resolved. contains compares whole components, so
 * "granted-evil" never matches "granted". add ignores relative and duplicate grants under the
 * mutex and calls the listener after releasing it. check returns the resolved path, so callers
 * open exactly what was checked.
 */
#include "shell/services/fs_scope.hpp"

#include <algorithm>
#include <system_error>

namespace tarnwick::shell::services {

namespace fs = std::filesystem;

// ".." is removed textually first; weakly_canonical then resolves links in the part that exists.
// For example, ".../granted/sub/../a.txt" becomes ".../granted/a.txt". On error the normalized
// text is returned.
fs::path resolve_path(const fs::path& path) {
  std::error_code error;
  fs::path normal = path.lexically_normal();
  fs::path resolved = fs::weakly_canonical(normal, error);
  if (error) return normal;
  // weakly_canonical keeps a trailing separator of a folder; drop it.
  if (!resolved.has_filename() && resolved.has_parent_path() && resolved != resolved.root_path()) {
    resolved = resolved.parent_path();
  }
  return resolved;
}

namespace {

// True when `inner` is `outer` itself or lies below it; `depth` counts the
// components between them. Both are resolved paths.
bool contains(const fs::path& outer, const fs::path& inner, std::size_t& depth) {
  auto i = inner.begin();
  // For outer /r/flat and inner /r/flat/deep/d.txt, every outer component matches and two are
  // left, so depth is 2.
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (i == inner.end() || *o != *i) return false;
  }
  depth = static_cast<std::size_t>(std::distance(i, inner.end()));
  return true;
}

}  // namespace

void FsScope::allow_file(const fs::path& path) { add(Grant{resolve_path(path), false, false}, true); }

void FsScope::allow_directory(const fs::path& path, bool recursive) {
  add(Grant{resolve_path(path), true, recursive}, true);
}

void FsScope::restore(const Grant& grant) {
  Grant resolved = grant;
  resolved.path = resolve_path(grant.path);
  add(std::move(resolved), false);
}

void FsScope::add(Grant grant, bool notify) {
  // A relative grant is dropped silently.
  if (!grant.path.is_absolute()) return;
  Listener listener;
  {
    std::lock_guard lock(mutex_);
    // An identical grant is skipped, so the listener hears of it only once. The same path with
    // other flags is added.
    if (std::find(grants_.begin(), grants_.end(), grant) != grants_.end()) return;
    grants_.push_back(grant);
    if (notify) listener = listener_;
  }
  // Called outside the lock, so a listener may call back into the scope.
  if (listener) listener(grant);
}

Result<fs::path> FsScope::check(std::string_view text) const {
  const std::string shown(text);
  fs::path path(text);
  // Empty, NUL-holding and relative texts are refused before touching the file system; a NUL would
  // cut the path when it reaches the C calls.
  if (text.empty() || text.find('\0') != std::string_view::npos || !path.is_absolute()) {
    return fail("forbidden path: " + shown + " (only absolute paths are accepted)");
  }
  fs::path resolved = resolve_path(path);
  std::lock_guard lock(mutex_);
  for (const Grant& grant : grants_) {
    std::size_t depth = 0;
    // A file grant admits only its exact path. A folder admits itself (depth 0) and its direct
    // children (depth 1), or every depth when recursive: flat/deep passes, flat/deep/d.txt does
    // not.
    if (!grant.directory) {
      if (resolved == grant.path) return resolved;
    } else if (contains(grant.path, resolved, depth) && (grant.recursive || depth <= 1)) {
      return resolved;
    }
  }
  return fail("forbidden path: " + shown + " is outside the file-access scope");
}

std::vector<Grant> FsScope::grants() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, taken under the lock.
  return grants_;
}

void FsScope::on_grant(Listener listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

}  // namespace tarnwick::shell::services
