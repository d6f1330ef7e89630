// The file service's two commands, as the command runtime runs them. The
// dispatcher reads the arguments (add_file: `filename`, then `path`;
// get_http_info: none) and sends the answer.
#pragma once

#include <utility>  // before Asio's awaitable.hpp, which needs std::exchange

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "http/served_files.hpp"
#include "lib/result.hpp"
#include "net/local_networks.hpp"

namespace tarnwick::http {

inline constexpr const char* ERROR_READING_FILE = "Error reading file";
inline constexpr const char* ERROR_NOT_LISTENING = "HTTP server is not listening";

// One local network as the page gets it; both numbers have the first octet
// in the high byte (10.1.2.3/8: ip 167838211, subnet_mask 4278190080).
struct LocalAddr {
  std::uint32_t ip = 0;
  std::uint32_t subnet_mask = 0;

  bool operator==(const LocalAddr&) const = default;
};

struct HttpInfo {
  std::uint16_t port = 0;
  std::vector<LocalAddr> local_addrs;

  bool operator==(const HttpInfo&) const = default;
};

// {"port":..,"local_addrs":[{"ip":..,"subnet_mask":..},..]}, keys in that order.
std::string http_info_json_text(const HttpInfo& info);
// The same as a JSON value (whose object keys nlohmann keeps sorted).
nlohmann::json to_json(const HttpInfo& info);

// add_file {filename, path}: reads the whole file on the blocking pool, then
// stores it under `filename` (any text; an earlier entry of that name is
// replaced). Answers null, or "Error reading file" with the table unchanged.
boost::asio::awaitable<Result<nlohmann::json>> add_file(std::string filename, std::string path);
boost::asio::awaitable<Result<nlohmann::json>> add_file(ServedFiles& files, std::string filename, std::string path);

// get_http_info: the port and the local networks in the system's order.
// Fails with the listing's error ("Error listing local networks: ...") or,
// when the service has no port, "HTTP server is not listening".
boost::asio::awaitable<Result<HttpInfo>> get_http_info();
Result<HttpInfo> http_info(const net::NetworkLister& lister, std::optional<std::uint16_t> port);

// Reads a whole regular or special file; any failure is "Error reading file".
Result<FileBytes> read_whole_file(const std::string& path);

}  // namespace tarnwick::http
