// tarnwick-devices-probe: the program's UDP channel and HTTP file service
// without the window, driven by JSON lines, for the network tests.
//
//   tarnwick-devices-probe [--no-udp] [--no-http] [--udp-bind A:P] [--http-bind A:P] [--count-events]
//
// Starts the main runtime, then the UDP channel and the HTTP file service as
// the setup hook does (UDP first). Reads one call per line on standard input:
//   {"name": "send_udp", "args": {"addr": "10.77.1.2:8880", "data": [65]}, "id": 1}
// and answers each on standard output, in the order the calls finish:
//   {"id":1,"ok":null}   or   {"id":1,"err":"Error sending udp data"}
// Every "udp" event becomes the line {"event":"udp","payload":{...}}. The
// services' own console lines go to standard output and standard error as in
// the program. At the end of input the probe waits for the calls under way
// and exits.
//
// Calls: send_udp {addr, data}, broadcast_udp {data}, add_file {filename,
// path}, get_http_info {}, and the probe's own list_networks {} (the local
// networks as [{"address": "a.b.c.d", "prefix_len": n}]) and event_stats {}.
//
// With --count-events the events are counted instead of printed (for the
// benchmark of the receive path alone); event_stats answers {"count": n,
// "first_us": t, "last_us": t}, the times of the first and last emit in
// microseconds of a steady clock.
#include <utility>  // before Asio's awaitable.hpp, which needs std::exchange

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <nlohmann/json.hpp>

#include "http/http.hpp"
#include "lib/json_read.hpp"
#include "lib/limits.hpp"
#include "lib/runtime.hpp"
#include "udp/udp.hpp"

namespace {

namespace asio = boost::asio;
using nlohmann::json;
using namespace tarnwick;

std::mutex output_lock;

void print_line(std::string line) {
  line += '\n';
  std::lock_guard guard(output_lock);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

class StdoutSink : public shell::EventSink {
 public:
  void emit(std::string_view event, json payload) override {
    print_line("{\"event\":" + json(std::string(event)).dump() + ",\"payload\":" + payload.dump() + "}");
  }
};

std::int64_t now_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

class CountingSink : public shell::EventSink {
 public:
  void emit(std::string_view, json) override {
    std::int64_t now = now_us();
    std::int64_t unset = 0;
    first_.compare_exchange_strong(unset, now);
    last_ = now;
    ++count_;
  }
  json stats() const { return {{"count", count_.load()}, {"first_us", first_.load()}, {"last_us", last_.load()}}; }

 private:
  std::atomic<std::int64_t> count_{0}, first_{0}, last_{0};
};

std::shared_ptr<CountingSink> counting_sink;

// Argument reading worded as the command bridge words it.
template <class T>
Result<T> argument(const json& args, const std::string& command, const std::string& key,
                   Result<T> (*reader)(const json&)) {
  std::string head = "invalid args `" + key + "` for command `" + command + "`: ";
  if (!args.is_object() || !args.contains(key)) {
    return fail(head + "command " + command + " missing required key " + key);
  }
  Result<T> value = reader(args.at(key));
  if (!value) return fail(head + value.error());
  return value;
}

void answer(const json& id, const Result<json>& result) {
  if (result) {
    print_line("{\"id\":" + id.dump() + ",\"ok\":" + result->dump() + "}");
  } else {
    print_line(json{{"id", id}, {"err", result.error()}}.dump());
  }
}

// Results are named before use: GCC 12 may destroy a class temporary of a
// co_await expression twice.
asio::awaitable<void> run_call(std::string name, json args, json id) {
  if (name == "send_udp") {
    auto addr = argument(args, name, "addr", &json_read::read_string);
    if (!addr) co_return answer(id, addr.failure());
    auto data = argument(args, name, "data", &json_read::read_bytes);
    if (!data) co_return answer(id, data.failure());
    Result<json> result = co_await udp::send_udp(std::move(*addr), std::move(*data));
    answer(id, result);
  } else if (name == "broadcast_udp") {
    auto data = argument(args, name, "data", &json_read::read_bytes);
    if (!data) co_return answer(id, data.failure());
    Result<json> result = co_await udp::broadcast_udp(std::move(*data));
    answer(id, result);
  } else if (name == "add_file") {
    auto filename = argument(args, name, "filename", &json_read::read_string);
    if (!filename) co_return answer(id, filename.failure());
    auto path = argument(args, name, "path", &json_read::read_path);
    if (!path) co_return answer(id, path.failure());
    Result<json> result = co_await http::add_file(std::move(*filename), std::move(*path));
    answer(id, result);
  } else if (name == "get_http_info") {
    Result<http::HttpInfo> info = co_await http::get_http_info();
    if (!info) co_return answer(id, info.failure());
    print_line("{\"id\":" + id.dump() + ",\"ok\":" + http::http_info_json_text(*info) + "}");
  } else if (name == "event_stats") {
    answer(id, counting_sink ? Result<json>(counting_sink->stats()) : Result<json>(fail("not counting events")));
  } else if (name == "list_networks") {
    auto networks = net::list_ipv4_networks();
    if (!networks) co_return answer(id, networks.failure());
    json list = json::array();
    for (const auto& network : *networks) {
      list.push_back({{"address", net::dotted(network.address)}, {"prefix_len", network.prefix_len}});
    }
    answer(id, list);
  } else {
    answer(id, fail("Command " + name + " not found"));
  }
}

template <class Endpoint>
std::optional<Endpoint> read_endpoint(const char* text) {
  auto parsed = udp::parse_socket_address(text);
  if (!parsed) return std::nullopt;
  return Endpoint(parsed->address(), parsed->port());
}

int usage() {
  std::fprintf(stderr,
               "usage: tarnwick-devices-probe [--no-udp] [--no-http] [--udp-bind A:P] [--http-bind A:P] "
               "[--count-events]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool with_udp = true;
  bool with_http = true;
  asio::ip::udp::endpoint udp_local(asio::ip::udp::v4(), 0);
  asio::ip::tcp::endpoint http_local(asio::ip::tcp::v4(), 0);
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    if (flag == "--no-udp") {
      with_udp = false;
    } else if (flag == "--no-http") {
      with_http = false;
    } else if (flag == "--count-events") {
      counting_sink = std::make_shared<CountingSink>();
    } else if (flag == "--udp-bind" && i + 1 < argc) {
      auto endpoint = read_endpoint<asio::ip::udp::endpoint>(argv[++i]);
      if (!endpoint) return usage();
      udp_local = *endpoint;
    } else if (flag == "--http-bind" && i + 1 < argc) {
      auto endpoint = read_endpoint<asio::ip::tcp::endpoint>(argv[++i]);
      if (!endpoint) return usage();
      http_local = *endpoint;
    } else {
      return usage();
    }
  }

  limits::raise_descriptor_limit();  // as the program does at start
  try {
    runtime::build_main_runtime();
  } catch (const std::exception&) {
    std::fprintf(stderr, "Failed building the Runtime\n");
    return 101;
  }
  std::shared_ptr<shell::EventSink> sink = counting_sink;
  if (!sink) sink = std::make_shared<StdoutSink>();
  if (with_udp) udp::start_udp(sink, udp_local);
  if (with_http) http::start_http_server(http_local);

  std::atomic<int> pending{0};
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    json call = json::parse(line, nullptr, false);
    if (call.is_discarded() || !call.is_object() || !call.contains("name") || !call["name"].is_string()) {
      print_line(json{{"id", nullptr}, {"err", "probe: not a call: " + line}}.dump());
      continue;
    }
    json id = call.value("id", json(nullptr));
    json args = call.value("args", json::object());
    ++pending;
    asio::co_spawn(
        runtime::command_runtime().executor(),
        [&pending, name = call["name"].get<std::string>(), args, id]() -> asio::awaitable<void> {
          co_await run_call(name, args, id);
          --pending;
        },
        asio::detached);
  }
  while (pending.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(0);
}
