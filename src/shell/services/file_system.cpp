/*
 * Serves the page's file-system requests. handle accepts six operations. It reads the path
 * argument, checks it against the shared FsScope, and passes the resolved path to a runner, which
 * by default posts the work onto the blocking pool. The free functions below do that work and
 * build every I/O error through io_failure, so each message names the path and the OS error. The
 * "url" form of read_file is answered at once on the calling thread with a token from tokens_.
 * init hands that same FileTokens object to the route, so it must run before that form can
 * succeed.
 */
#include "shell/services/file_system.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include <boost/asio/post.hpp>

#include "lib/runtime.hpp"
#include "lib/utf8.hpp"
#include "shell/services/args.hpp"
#include "shell/services/scripts.hpp"

namespace tarnwick::shell::services {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Gives the strerror text followed by the number; for example, code 2 gives "No such file or
// directory (os error 2)", as the tests expect.
std::string os_error(int code) { return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")"; }

// The path goes through valid_utf8 so that a file name which is not UTF-8 still yields valid text
// for the JSON reply.
Failure io_failure(std::string_view what, const fs::path& path, int code) {
  return fail("failed to " + std::string(what) + " at path: " + utf8::valid_utf8(path.string()) +
              " with error: " + os_error(code));
}

}  // namespace

Result<std::string> read_whole_file(const fs::path& file) {
  // O_CLOEXEC keeps the descriptor out of any child process started while the read is running.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return io_failure("open file", file, errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    // errno is saved before close, which may overwrite it.
    const int code = errno;
    ::close(fd);
    return io_failure("open file", file, code);
  }
  // Opening a folder read-only succeeds, so the folder case is caught here. It is reported as
  // "read file" with EISDIR, giving "Is a directory (os error 21)".
  if (S_ISDIR(info.st_mode)) {
    ::close(fd);
    return io_failure("read file", file, EISDIR);
  }
  std::string bytes;
  // The fstat size is only a hint for reserve; the loop reads until end of file whatever the size
  // said.
  if (info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
  std::array<char, 1 << 16> buffer;
  for (;;) {
    ssize_t n = ::read(fd, buffer.data(), buffer.size());
    // A read interrupted by a signal is retried rather than reported.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int code = errno;
      ::close(fd);
      return io_failure("read file", file, code);
    }
    if (n == 0) break;
    bytes.append(buffer.data(), static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

// The casts to unsigned char make bytes above 127 index entries 128-255 of the table instead of
// going negative; byte 0xFF becomes "255". The reserve of four characters per byte plus two covers
// the longest case of three digits and a comma: 6 bytes reserve 26.
std::string bytes_json_text(std::string_view bytes) {
  // Each byte's decimal text, made once.
  static const auto kNumbers = [] {
    std::array<std::string, 256> table;
    for (int i = 0; i < 256; ++i) table[static_cast<std::size_t>(i)] = std::to_string(i);
    return table;
  }();
  std::string text;
  text.reserve(bytes.size() * 4 + 2);
  text += '[';
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) text += ',';
    text += kNumbers[static_cast<unsigned char>(bytes[i])];
  }
  text += ']';
  return text;
}

// Trace for "a\r\nb": the '\n' at index 2 gives "a\r", and dropping the '\r' leaves "a". Then
// start is 3, find returns npos, "b" is added and the loop breaks. For "a\n" start reaches the
// size, so no empty last line is added. A lone '\r' inside a line stays. Empty text gives no
// lines.
std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

Result<json> list_folder(const fs::path& folder) {
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return io_failure("read directory", folder, error.value());
  std::vector<json> entries;
  // The increment(error) form reports a failure through error instead of throwing.
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) return io_failure("read directory", folder, error.value());
    // Each entry's queries use their own error code, so one entry whose status cannot be read
    // shows false flags and does not fail the whole listing.
    std::error_code ignored;
    const fs::directory_entry& entry = *it;
    // is_directory and is_regular_file follow a link but is_symlink does not, so a link to a file
    // reports both is_file and is_symlink as true.
    entries.push_back({{"name", utf8::valid_utf8(entry.path().filename().string())},
                       {"is_directory", entry.is_directory(ignored)},
                       {"is_file", entry.is_regular_file(ignored)},
                       {"is_symlink", entry.is_symlink(ignored)}});
  }
  // Checked again after the loop, because a failing last increment also leaves the iterator at its
  // end.
  if (error) return io_failure("read directory", folder, error.value());
  std::sort(entries.begin(), entries.end(),
            [](const json& a, const json& b) { return a["name"].get<std::string>() < b["name"].get<std::string>(); });
  return json(std::move(entries));
}

// An existing folder succeeds in both modes. In the non-recursive mode a missing parent gives
// ENOENT, and an existing non-folder is turned into file_exists; create_directory may report no
// error for it.
Status make_folder(const fs::path& folder, bool recursive) {
  std::error_code error;
  if (recursive) {
    fs::create_directories(folder, error);
  } else {
    fs::create_directory(folder, error);
    if (!error && !fs::is_directory(folder)) error = std::make_error_code(std::errc::file_exists);
  }
  if (error) return io_failure("create directory", folder, error.value());
  return ok_status();
}

FileSystemService::FileSystemService(std::shared_ptr<FsScope> scope, FileRoute route, Runner runner)
    : scope_(std::move(scope)),
      route_(std::move(route)),
      runner_(runner ? std::move(runner) : Runner([](std::function<void()> job) {
        boost::asio::post(runtime::blocking_pool().executor(), std::move(job));
      })),
      tokens_(std::make_shared<FileTokens>()) {}

void FileSystemService::init(ServiceHost& host) {
  // Without a route, url_prefix_ stays empty and the url form is refused.
  if (route_) url_prefix_ = route_(host, tokens_);
}

std::string FileSystemService::init_script() const { return scripts::service_script("fs", "fs", scripts::kFs); }

bool FileSystemService::handle(std::string_view operation, Call& call) {
  static constexpr std::string_view kOperations[] = {"exists", "read_file", "read_text_file", "read_text_file_lines",
                                                     "mkdir",  "read_dir"};
  // Names outside the list return false and leave the call unanswered here.
  if (std::find(std::begin(kOperations), std::end(kOperations), operation) == std::end(kOperations)) {
    return false;
  }
  // Copied because the job captures op by value and may run after operation's storage is gone.
  const std::string op(operation);
  Args args(call.args, op);
  auto given = args.path("path");
  if (!given) {
    call.reply.reject(given.error());
    return true;
  }
  // Every operation, exists included, passes the scope check. The resolved path it returns, not
  // the text given, is what is opened later.
  auto path = scope_->check(*given);
  if (!path) {
    call.reply.reject(path.error());
    return true;
  }

  // The url form only stats the file here; the route serves the bytes later, when the token is
  // fetched.
  if (op == "read_file") {
    auto form = args.string_or("form", "bytes");
    if (!form || (*form != "bytes" && *form != "url")) {
      call.reply.reject(form ? args.wrap("form", "unknown variant `" + *form + "`, expected `bytes` or `url`").text
                             : form.error());
      return true;
    }
    if (*form == "url") {
      struct stat info {};
      if (::stat(path->c_str(), &info) != 0) {
        call.reply.reject(io_failure("open file", *path, errno).text);
      } else if (!S_ISREG(info.st_mode)) {
        // Only regular files get a token: a folder reports EISDIR and any other kind EINVAL.
        call.reply.reject(io_failure("read file", *path, S_ISDIR(info.st_mode) ? EISDIR : EINVAL).text);
      } else if (url_prefix_.empty()) {
        call.reply.reject("files cannot be served to the page by this shell");
      } else {
        // The URL is the prefix followed by the token's 32 hexadecimal digits.
        std::string url = url_prefix_ + tokens_->issue(*path);
        call.reply.resolve(json{{"url", std::move(url)}, {"size", static_cast<std::uint64_t>(info.st_size)}});
      }
      return true;
    }
  }

  bool recursive = false;
  if (op == "mkdir") {
    auto flag = args.boolean_or("recursive", false);
    if (!flag) {
      call.reply.reject(flag.error());
      return true;
    }
    recursive = *flag;
  }

  // Everything the job needs is captured by value and the reply is moved in, so the job may
  // outlive this call. call.reply must not be used after this line.
  runner_([op, file = std::move(*path), recursive, reply = std::move(call.reply)]() mutable {
    if (op == "exists") {
      std::error_code error;
      // symlink_status does not follow a final link, so a dangling link counts as existing. Any
      // error answers false.
      reply.resolve(fs::exists(fs::symlink_status(file, error)));
    } else if (op == "mkdir") {
      auto made = make_folder(file, recursive);
      made ? reply.resolve(nullptr) : reply.reject(made.error());
    } else if (op == "read_dir") {
      auto listed = list_folder(file);
      listed ? reply.resolve(std::move(*listed)) : reply.reject(listed.error());
    } else {
      auto bytes = read_whole_file(file);
      if (!bytes) {
        reply.reject(bytes.error());
      } else if (op == "read_file") {
        // The array is sent as prebuilt text, so no json value with one element per byte is built.
        reply.resolve_json_text(bytes_json_text(*bytes));
      } else if (op == "read_text_file") {
        reply.resolve(utf8::valid_utf8(*bytes));
      } else {
        json lines = json::array();
        for (std::string& line : split_lines(*bytes)) lines.push_back(utf8::valid_utf8(line));
        reply.resolve(std::move(lines));
      }
    }
  });
  return true;
}

}  // namespace tarnwick::shell::services
