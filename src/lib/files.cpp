#include "lib/files.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick::files {

namespace {

using Bytes = std::vector<std::uint8_t>;

// strerror_r comes in two shapes; take the text from either.
[[maybe_unused]] const char* error_text_of(int /*xsi_result*/, const char* buffer) { return buffer; }
[[maybe_unused]] const char* error_text_of(const char* gnu_result, const char* /*buffer*/) { return gnu_result; }

}  // namespace

Failure os_failure(int code) {
  char buffer[256] = {};
  const char* text = error_text_of(strerror_r(code, buffer, sizeof buffer), buffer);
  return fail(std::string(text) + " (os error " + std::to_string(code) + ")");
}

namespace {

// A file descriptor closed on scope exit.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports the result of close().
  int close() {
    int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

Status write_all(int fd, std::span<const std::uint8_t> bytes) {
  const std::uint8_t* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_failure(errno);
    }
    if (n == 0) return fail("failed to write whole buffer");
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return ok_status();
}

// Writes straight into an existing file that is not a regular one (a FIFO or a
// device): those are never replaced by a rename.
Status write_in_place(const std::string& path, std::span<const std::uint8_t> bytes) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) return os_failure(errno);
  if (auto written = write_all(fd.get(), bytes); !written) return written;
  if (fd.close() != 0) return os_failure(errno);
  return ok_status();
}

// Reads a whole file; on failure `error` holds the errno value.
std::optional<Bytes> read_whole_file(const std::string& path, int& error) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    error = errno;
    return std::nullopt;
  }
  struct stat info {};
  std::size_t hint = 0;
  if (::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode)) hint = static_cast<std::size_t>(info.st_size);

  // One byte more than the size, so the end is seen without growing.
  Bytes out(hint + 1);
  std::size_t used = 0;
  for (;;) {
    if (used == out.size()) out.resize(std::max<std::size_t>(out.size() * 2, 8192));
    ssize_t n = ::read(fd.get(), out.data() + used, out.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return std::nullopt;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  out.resize(used);
  return out;
}

// Six characters for a temporary name; unpredictable enough that two
// writers never pick the same one (O_EXCL settles the rest).
std::string random_suffix() {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 engine{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 2);
  std::string suffix(6, '\0');
  for (char& c : suffix) c = alphabet[pick(engine)];
  return suffix;
}

}  // namespace

namespace {

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The temporary names of one target: "." + NAME (cut so that the whole stays
// within the usual 255-byte limit) + ".tmp-" + six letters or digits.
struct TempNames {
  std::string folder;
  std::string prefix;

  std::string make() const { return folder + "/" + prefix + random_suffix(); }
  bool matches(std::string_view entry) const {
    if (entry.size() != prefix.size() + 6 || entry.substr(0, prefix.size()) != prefix) return false;
    return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(prefix.size()), entry.end(), [](char c) {
      return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
  }
};

// Removes the temporaries of this target that no save holds any more: a save
// killed between naming its temporary and renaming it leaves one behind. A
// live save holds an exclusive lock on its temporary for as long as the name
// exists, so a temporary whose lock can be taken is abandoned.
void remove_abandoned(const TempNames& names) {
  DIR* dir = ::opendir(names.folder.c_str());
  if (dir == nullptr) return;
  const int dir_fd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    if (!names.matches(entry->d_name)) continue;
    int fd = ::openat(dir_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) fd = ::openat(dir_fd, entry->d_name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    Fd held(fd);
    struct stat opened {
    }, named{};
    if (::fstat(held.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) continue;
    if (::flock(held.get(), LOCK_EX | LOCK_NB) != 0) continue;  // a save in progress
    // Still the same file under that name (not renamed over the target since).
    if (::fstatat(dir_fd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !same_file(opened, named)) continue;
    ::unlinkat(dir_fd, entry->d_name, 0);
  }
  ::closedir(dir);
}

// Takes the lock that marks a temporary as a live save's. Where the file
// system has no locks the save goes on without it; the clean-up then cannot
// take the lock either, and removes nothing.
void lock_temporary(int fd) {
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {}
}

// errno values with which open() says that the folder's file system (or the
// kernel) has no unnamed files.
bool no_unnamed_files(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// Gives the unnamed file open as `fd` a fresh temporary name.
Status link_unnamed(int fd, const TempNames& names, std::string& temp) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = names.make();
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) return ok_status();
    if (errno == EEXIST) continue;
    // Without /proc, linking the descriptor itself needs CAP_DAC_READ_SEARCH.
    const int proc_error = errno;
    if (::linkat(fd, "", AT_FDCWD, temp.c_str(), AT_EMPTY_PATH) == 0) return ok_status();
    if (errno == EEXIST) continue;
    return os_failure(proc_error);
  }
  return os_failure(EEXIST);
}

// Creates a named temporary and takes its lock. A concurrent save's clean-up
// may remove the name between the two steps; then another name is taken.
Status create_named(const TempNames& names, mode_t mode, std::optional<Fd>& file, std::string& temp) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = names.make();
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return os_failure(errno);
    }
    file.emplace(fd);
    lock_temporary(fd);
    struct stat opened {
    }, named{};
    if (::fstat(fd, &opened) == 0 && ::lstat(temp.c_str(), &named) == 0 && same_file(opened, named)) {
      return ok_status();
    }
    file.reset();
  }
  return os_failure(EEXIST);
}

}  // namespace

Status replace_file(std::string_view path_view, std::span<const std::uint8_t> bytes) {
  return replace_file(path_view, bytes, TempFile::unnamed);
}

Status replace_file(std::string_view path_view, std::span<const std::uint8_t> bytes, TempFile how) {
  std::string target(path_view);
  if (target.empty()) return os_failure(ENOENT);

  // Replace what a symbolic link names, not the link.
  struct stat link_info {};
  if (::lstat(target.c_str(), &link_info) == 0 && S_ISLNK(link_info.st_mode)) {
    if (char* real = ::realpath(target.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }

  struct stat existing {};
  bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) return os_failure(EISDIR);
  if (exists && !S_ISREG(existing.st_mode)) return write_in_place(target, bytes);
  // Refused where opening the file for writing would be refused (its mode
  // bits, ACLs, a read-only mount), judged for the effective user as open()
  // judges it: root may replace a read-only file as it may write one.
  if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return os_failure(errno);

  const std::size_t slash = target.rfind('/');
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return os_failure(EISDIR);
  const TempNames names{
      slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : target.substr(0, slash)),
      "." + name.substr(0, 200) + ".tmp-"};
  const mode_t create_mode = exists ? 0600 : 0666;

  remove_abandoned(names);

  std::optional<Fd> file;
  std::string temp;  // empty while the content has no name
  if (how == TempFile::unnamed) {
    int fd = ::open(names.folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, create_mode);
    if (fd >= 0) {
      file.emplace(fd);
      // Held from before the file has a name until after the rename.
      lock_temporary(fd);
    } else if (!no_unnamed_files(errno)) {
      return os_failure(errno);
    }
  }
  if (!file) {
    if (auto created = create_named(names, create_mode, file, temp); !created) return created;
  }

  auto discard = [&](Failure failure) -> Status {
    if (!temp.empty()) ::unlink(temp.c_str());
    return failure;
  };
  if (exists && ::fchmod(file->get(), existing.st_mode & 07777) != 0) return discard(os_failure(errno));
  if (auto written = write_all(file->get(), bytes); !written) return discard(written.failure());
  if (::fsync(file->get()) != 0) return discard(os_failure(errno));
  if (temp.empty()) {
    if (auto linked = link_unnamed(file->get(), names, temp); !linked) return linked;
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) return discard(os_failure(errno));

  // Make the rename itself durable; the new file is in place either way. The
  // lock goes with the descriptor, after this.
  Fd dir(::open(names.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return ok_status();
}

Result<std::vector<std::uint8_t>> read_file(std::string_view path) {
  int error = 0;
  auto bytes = read_whole_file(std::string(path), error);
  if (!bytes) return os_failure(error);
  return std::move(*bytes);
}

}  // namespace tarnwick::files
