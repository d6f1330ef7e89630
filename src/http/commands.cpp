/*
 * Serves the HTTP-related commands: reporting the listening port with the host's local addresses,
 * either as hand-built JSON text or as a json value, and adding a file to the served set after
 * reading it whole on a blocking worker. http_info combines a network lister with an optional
 * port; get_http_info and the two-argument add_file bind these to the process-wide lister, port
 * and file set.
 */
#include "http/commands.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "http/server.hpp"
#include "lib/runtime.hpp"

namespace tarnwick::http {

namespace asio = boost::asio;
using nlohmann::json;

std::string http_info_json_text(const HttpInfo& info) {
  // The port, ip and subnet_mask are written with std::to_string, giving the same keys in the same
  // nesting that to_json builds.
  std::string text = "{\"port\":" + std::to_string(info.port) + ",\"local_addrs\":[";
  for (std::size_t i = 0; i < info.local_addrs.size(); ++i) {
    if (i > 0) text += ',';
    text += "{\"ip\":" + std::to_string(info.local_addrs[i].ip) +
            ",\"subnet_mask\":" + std::to_string(info.local_addrs[i].subnet_mask) + '}';
  }
  text += "]}";
  return text;
}

json to_json(const HttpInfo& info) {
  json addrs = json::array();
  for (const LocalAddr& addr : info.local_addrs) addrs.push_back({{"ip", addr.ip}, {"subnet_mask", addr.subnet_mask}});
  return json{{"port", info.port}, {"local_addrs", std::move(addrs)}};
}

Result<FileBytes> read_whole_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(ERROR_READING_FILE);
  // Closes the descriptor on every return below, the read-error ones included.
  std::unique_ptr<int, void (*)(int*)> closer(&fd, [](int* f) { ::close(*f); });

  auto bytes = std::make_shared<std::vector<std::uint8_t>>();
  struct stat info {};
  // The size is only a hint: a failed fstat, a file that is not regular or a zero size skips the
  // reserve, and the loop still grows the vector as data arrives.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    bytes->reserve(static_cast<std::size_t>(info.st_size));
  }
  std::uint8_t block[64 * 1024];
  for (;;) {
    ssize_t n = ::read(fd, block, sizeof block);
    // A read interrupted by a signal is retried rather than reported as a failure.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(ERROR_READING_FILE);
    if (n == 0) break;
    bytes->insert(bytes->end(), block, block + n);
  }
  return FileBytes(std::move(bytes));
}

asio::awaitable<Result<json>> add_file(ServedFiles& files, std::string filename, std::string path) {
  // The job refers to `path` in this frame, which outlives the wait: a job
  // that owned memory would be destroyed twice by GCC 12 inside run_blocking.
  Result<FileBytes> bytes = co_await runtime::run_blocking([&path] { return read_whole_file(path); });
  if (!bytes) co_return bytes.failure();
  // The file is added only after it was read whole, under the given filename; success carries a
  // null JSON value.
  files.insert(std::move(filename), std::move(*bytes));
  co_return json(nullptr);
}

asio::awaitable<Result<json>> add_file(std::string filename, std::string path) {
  co_return co_await add_file(served_files(), std::move(filename), std::move(path));
}

Result<HttpInfo> http_info(const net::NetworkLister& lister, std::optional<std::uint16_t> port) {
  Result<std::vector<net::LocalNetwork>> networks = lister();
  if (!networks) return networks.failure();
  HttpInfo info;
  info.local_addrs.reserve(networks->size());
  for (const net::LocalNetwork& network : *networks) {
    info.local_addrs.push_back(LocalAddr{network.address, net::prefix_mask(network.prefix_len)});
  }
  // A lister failure is reported before a missing port; with no port the gathered addresses are
  // dropped and ERROR_NOT_LISTENING is returned.
  if (!port) return fail(ERROR_NOT_LISTENING);
  info.port = *port;
  return info;
}

asio::awaitable<Result<HttpInfo>> get_http_info() { co_return http_info(net::system_network_lister(), http_port()); }

}  // namespace tarnwick::http
