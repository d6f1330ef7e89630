/*
 * Holds the bodies of the save_tw and open_tw commands and the entry for coverage points. Each
 * body reads its arguments in order through ArgReader and stops at the first failure. Saving
 * compresses the text in the coroutine, then seals and writes it on the blocking pool. Opening
 * reads and decrypts on the blocking pool, then decompresses back to text in the coroutine.
 */
#include "lib/commands.hpp"

#include "coverage/coverage_points.hpp"
#include "lib/dispatch.hpp"
#include "lib/json_read.hpp"
#include "lib/runtime.hpp"
#include "tw/project_file.hpp"

namespace tarnwick::commands {

namespace asio = boost::asio;
using nlohmann::json;

// Compression runs in the command's own coroutine; sealing, opening and the
// file I/O go to the blocking pool.
asio::awaitable<Result<Answer>> save_tw(json args) {
  ArgReader reader(args, "save_tw");
  auto path = reader.read("path", &json_read::read_string);
  // path is checked before data, so a call that lacks both reports path.
  if (!path) co_return path.failure();
  auto data = reader.read("data", &json_read::read_string);
  if (!data) co_return data.failure();

  auto compressed = tw::compress_project(std::string_view(*data));
  if (!compressed) co_return compressed.failure();
  // The lambda captures compressed and path by reference from the coroutine frame, which stays
  // suspended here until the blocking work is done.
  auto written = co_await runtime::run_blocking([&]() -> Status {
    auto sealed = tw::encrypt_project(std::move(*compressed));
    if (!sealed) return sealed.failure();
    return tw::write_project_file(*path, *sealed);
  });
  if (!written) co_return written.failure();
  co_return Answer{};
}

asio::awaitable<Result<Answer>> open_tw(json args) {
  ArgReader reader(args, "open_tw");
  auto path = reader.read("path", &json_read::read_string);
  if (!path) co_return path.failure();

  auto opened = co_await runtime::run_blocking([&]() -> Result<tw::Bytes> {
    auto file = tw::read_file(*path);
    if (!file) return file.failure();
    return tw::decrypt_project(std::move(*file));
  });
  if (!opened) co_return opened.failure();
  auto text = tw::decompress_project_text(*opened);
  if (!text) co_return text.failure();
  // The text goes back as a JSON string value, with no raw json_text, so the reply encodes it as
  // JSON.
  co_return Answer{json(std::move(*text)), std::nullopt};
}

Result<std::string> generate_coverage_points(const json& args) { return coverage::run_coverage_command(args); }

}  // namespace tarnwick::commands
