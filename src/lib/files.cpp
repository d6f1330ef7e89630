#include "lib/files.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick::files {

namespace {

using Bytes = std::vector<std::uint8_t>;

// strerror_r comes in two shapes; take the text from either.
[[maybe_unused]] const char* error_text_of(int /*xsi_result*/, const char* buffer) { return buffer; }
[[maybe_unused]] const char* error_text_of(const char* gnu_result, const char* /*buffer*/) {
  return gnu_result;
}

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
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 engine{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 2);
  std::string suffix(6, '\0');
  for (char& c : suffix) c = alphabet[pick(engine)];
  return suffix;
}

}  // namespace

Status replace_file(std::string_view path_view, std::span<const std::uint8_t> bytes) {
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

  const std::size_t slash = target.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : target.substr(0, slash));
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return os_failure(EISDIR);

  // A hidden sibling with a unique name; the name is cut so that the
  // temporary name stays within the usual 255-byte limit.
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = folder + "/." + name.substr(0, 200) + ".tmp-" + random_suffix();
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
    if (fd < 0 && errno != EEXIST) return os_failure(errno);
  }
  if (fd < 0) return os_failure(EEXIST);

  Fd file(fd);
  auto discard = [&](Failure failure) -> Status {
    ::unlink(temp.c_str());
    return failure;
  };
  if (exists && ::fchmod(file.get(), existing.st_mode & 07777) != 0) return discard(os_failure(errno));
  if (auto written = write_all(file.get(), bytes); !written) return discard(written.failure());
  if (::fsync(file.get()) != 0) return discard(os_failure(errno));
  if (file.close() != 0) return discard(os_failure(errno));
  if (::rename(temp.c_str(), target.c_str()) != 0) return discard(os_failure(errno));

  // Make the rename itself durable; the new file is in place either way.
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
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
