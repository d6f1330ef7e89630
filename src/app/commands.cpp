#include "app/commands.hpp"

#include "app/dispatch.hpp"
#include "coverage/coverage_points.hpp"
#include "http/http.hpp"
#include "lib/json_read.hpp"
#include "lib/runtime.hpp"
#include "tw/project_file.hpp"
#include "udp/udp.hpp"

namespace tarnwick::commands {

namespace asio = boost::asio;
using nlohmann::json;

// Compression runs in the command's own coroutine; sealing, opening and the
// file I/O go to the blocking pool.
asio::awaitable<Result<Answer>> save_tw(json args) {
  ArgReader reader(args, "save_tw");
  auto path = reader.read("path", &json_read::read_path);
  if (!path) co_return path.failure();
  auto data = reader.read("data", &json_read::read_string);
  if (!data) co_return data.failure();

  auto compressed = tw::compress_project_buffer(std::string_view(*data));
  if (!compressed) co_return compressed.failure();
  auto written = co_await runtime::run_blocking([&]() -> Status {
    auto sealed = tw::encrypt_project(std::move(*compressed));
    if (!sealed) return sealed.failure();
    return tw::write_project_file(*path, sealed->bytes());
  });
  if (!written) co_return written.failure();
  co_return Answer{};
}

asio::awaitable<Result<Answer>> open_tw(json args) {
  ArgReader reader(args, "open_tw");
  auto path = reader.read("path", &json_read::read_path);
  if (!path) co_return path.failure();

  // The file's bytes, the opened frame and the text each in memory touched
  // once (tw::LargeBuffer).
  auto opened = co_await runtime::run_blocking([&]() -> Result<tw::LargeBuffer> {
    auto file = tw::read_project_file(*path);
    if (!file) return file.failure();
    return tw::decrypt_project(std::move(*file));
  });
  if (!opened) co_return opened.failure();
  auto text = tw::decompress_project_text(opened->bytes());
  if (!text) co_return text.failure();
  // The answer written straight from the decoded text, without a string copy
  // of it in between; the reply puts its envelope around it in place.
  co_return Answer{json(), tw::project_text_json(text->view())};
}

namespace {

// A device command's JSON result as the dispatcher's answer.
Result<Answer> as_answer(Result<json> result) {
  if (!result) return result.failure();
  return Answer{std::move(*result), std::nullopt};
}

}  // namespace

asio::awaitable<Result<Answer>> send_udp(json args) {
  ArgReader reader(args, "send_udp");
  auto addr = reader.read("addr", &json_read::read_string);
  if (!addr) co_return addr.failure();
  auto data = reader.read("data", &json_read::read_bytes);
  if (!data) co_return data.failure();
  co_return as_answer(co_await udp::send_udp(std::move(*addr), std::move(*data)));
}

asio::awaitable<Result<Answer>> broadcast_udp(json args) {
  ArgReader reader(args, "broadcast_udp");
  auto data = reader.read("data", &json_read::read_bytes);
  if (!data) co_return data.failure();
  co_return as_answer(co_await udp::broadcast_udp(std::move(*data)));
}

asio::awaitable<Result<Answer>> add_file(json args) {
  ArgReader reader(args, "add_file");
  auto filename = reader.read("filename", &json_read::read_string);
  if (!filename) co_return filename.failure();
  auto path = reader.read("path", &json_read::read_path);
  if (!path) co_return path.failure();
  co_return as_answer(co_await http::add_file(std::move(*filename), std::move(*path)));
}

// The argument object is not looked at.
asio::awaitable<Result<Answer>> get_http_info(json) {
  auto info = co_await http::get_http_info();
  if (!info) co_return info.failure();
  // Written as text so that "port" comes before "local_addrs".
  co_return Answer{json(), http::http_info_json_text(*info)};
}

Result<std::string> generate_coverage_points(const json& args) { return coverage::run_coverage_command(args); }

}  // namespace tarnwick::commands
