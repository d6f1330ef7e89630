/*
 * Exercises handle_request and its helpers with requests built in memory, against a table holding
 * one 4096-byte file whose bytes follow a counting pattern, so any slice can be compared byte for
 * byte. Table-driven tests cover ranges, refusals, paths and methods, percent-decoding, keep-alive
 * and versions. Separate tests drive the body writer directly to check how it hands out pieces.
 */
#include "http/file_service.hpp"

#include <numeric>
#include <optional>

#include <gtest/gtest.h>

namespace tarnwick::http {
namespace {

using beast_http::field;
using beast_http::verb;

FileBytes counting_file(std::size_t size) {
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(size);
  // Adding the block number i / 256 to i * 7 makes bytes differ between neighbours and between
  // 256-byte blocks, so an offset error shows up in the comparison.
  for (std::size_t i = 0; i < size; ++i) (*bytes)[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  return bytes;
}

Request request(verb method, std::string target, std::optional<std::string> range = std::nullopt,
                unsigned version = 11) {
  Request r{method, target, version};
  if (range) r.set(field::range, *range);
  return r;
}

std::string header(const Response& r, field f) {
  auto found = r.find(f);
  return found == r.end() ? "<none>" : std::string(found->value());
}

// Lists header names in the order the response holds them.
std::vector<std::string> header_names(const Response& r) {
  std::vector<std::string> names;
  for (const auto& f : r) names.emplace_back(f.name_string());
  return names;
}

std::vector<std::uint8_t> body_bytes(const Response& r) {
  std::string_view view = r.body().view();
  return {view.begin(), view.end()};
}

class FileService : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = counting_file(4096);
    files_.insert("fw.bin", file_);
  }
  std::vector<std::uint8_t> slice(std::size_t from, std::size_t to) const {
    return {file_->begin() + static_cast<long>(from), file_->begin() + static_cast<long>(to)};
  }
  ServedFiles files_;
  FileBytes file_;
};

TEST_F(FileService, RangeReadingsOfA4096ByteFile) {
  struct Case {
    std::optional<std::string> range;
    unsigned status;
    std::size_t from, to;
    const char* content_range;  // nullptr: no Content-Range
  };
  // Ranges are end-exclusive: "0-1024" covers bytes 0 to 1023 and "5-5" is a 206 with no bytes.
  // "-500" gives the first 500 bytes, an unreadable header such as "abc" falls back to the whole
  // file with 200, and no response carries a Content-Type.
  const Case table[] = {
      {"0-1024", 206, 0, 1024, "bytes 0-1024/4096"},
      {"1024-2048", 206, 1024, 2048, "bytes 1024-2048/4096"},
      {"100-", 206, 100, 4096, "bytes 100-4096/4096"},
      {"-500", 206, 0, 500, "bytes 0-500/4096"},
      {"bytes=0-1023", 206, 0, 1023, "bytes 0-1023/4096"},
      {"5-5", 206, 5, 5, "bytes 5-5/4096"},
      {"abc", 200, 0, 4096, nullptr},
      {std::nullopt, 200, 0, 4096, nullptr},
  };
  for (const Case& c : table) {
    std::string name = c.range.value_or("<no range>");
    Response r = handle_request(request(verb::get, "/fw.bin", c.range), files_);
    EXPECT_EQ(r.result_int(), c.status) << name;
    EXPECT_EQ(header(r, field::accept_ranges), "bytes") << name;
    EXPECT_EQ(header(r, field::content_length), std::to_string(c.to - c.from)) << name;
    EXPECT_EQ(header(r, field::content_range), c.content_range ? c.content_range : "<none>") << name;
    EXPECT_EQ(header(r, field::access_control_allow_origin), "*") << name;
    EXPECT_EQ(body_bytes(r), slice(c.from, c.to)) << name;
    EXPECT_EQ(header(r, field::content_type), "<none>") << name;
  }
}

// The order follows the order of the set calls in serve_file; Content-Range appears only on the
// partial reply.
TEST_F(FileService, HeadersComeInOrder) {
  Response partial = handle_request(request(verb::get, "/fw.bin", "0-10"), files_);
  EXPECT_EQ(header_names(partial), (std::vector<std::string>{"Accept-Ranges", "Content-Length", "Content-Range",
                                                             "Access-Control-Allow-Origin"}));
  Response whole = handle_request(request(verb::get, "/fw.bin"), files_);
  EXPECT_EQ(header_names(whole),
            (std::vector<std::string>{"Accept-Ranges", "Content-Length", "Access-Control-Allow-Origin"}));
}

TEST_F(FileService, RefusedRangesSendNothingOfTheFile) {
  // An inverted range, an end past the 4096 bytes and a start past the end are each refused.
  for (const char* range : {"10-5", "0-5000", "4097-"}) {
    Response r = handle_request(request(verb::get, "/fw.bin", range), files_);
    EXPECT_EQ(r.result_int(), 416) << range;
    EXPECT_EQ(r.body().size, 0u) << range;
    EXPECT_EQ(header(r, field::content_length), "0") << range;
    EXPECT_EQ(header(r, field::content_range), "bytes */4096") << range;
    EXPECT_EQ(header(r, field::access_control_allow_origin), "*") << range;
  }
}

// For a whole, a partial and a refused range, HEAD must give the GET status and every GET header
// with the same value, while its body stays empty.
TEST_F(FileService, HeadHasTheHeadersOfGetAndNoBody) {
  for (const std::optional<std::string>& range :
       {std::optional<std::string>(), std::optional<std::string>("100-"), std::optional<std::string>("10-5")}) {
    Response get = handle_request(request(verb::get, "/fw.bin", range), files_);
    Response head = handle_request(request(verb::head, "/fw.bin", range), files_);
    EXPECT_EQ(head.result(), get.result());
    EXPECT_EQ(header_names(head), header_names(get));
    for (const auto& f : get) EXPECT_EQ(header(head, f.name()), std::string(f.value()));
    EXPECT_EQ(head.body().size, 0u);
  }
}

TEST_F(FileService, UnknownNameIs404WithEmptyBody) {
  Response r = handle_request(request(verb::get, "/other.bin"), files_);
  EXPECT_EQ(r.result_int(), 404);
  EXPECT_EQ(r.body().size, 0u);
  EXPECT_EQ(header(r, field::content_length), "0");
  EXPECT_EQ(header(r, field::access_control_allow_origin), "*");
  // Lookup is case-sensitive: "/FW.bin" does not find "fw.bin".
  EXPECT_EQ(handle_request(request(verb::get, "/FW.bin"), files_).result_int(), 404);
}

TEST_F(FileService, PathsAndMethods) {
  struct Case {
    verb method;
    const char* target;
    unsigned status;
  };
  // A path is judged before the method: POST to "/" or "/a/b" is 404, PUT to "/x" is 405 although
  // no x exists, and a query or the absolute form still reaches the file.
  const Case table[] = {
      {verb::get, "/", 404},           {verb::get, "/fw.bin/", 404},
      {verb::get, "/a/fw.bin", 404},   {verb::get, "//fw.bin", 404},
      {verb::get, "fw.bin", 404},      {verb::get, "*", 404},
      {verb::get, "/fw.bin?x=1", 200}, {verb::get, "http://h:1/fw.bin", 200},
      {verb::post, "/fw.bin", 405},    {verb::put, "/x", 405},
      {verb::delete_, "/fw.bin", 405}, {verb::post, "/", 404},
      {verb::post, "/a/b", 404},
  };
  for (const Case& c : table) {
    Response r = handle_request(request(c.method, c.target), files_);
    EXPECT_EQ(r.result_int(), c.status) << c.target;
    EXPECT_EQ(header(r, field::access_control_allow_origin), "*") << c.target;
    if (c.status == 405) {
      EXPECT_EQ(header(r, field::allow), "GET,HEAD") << c.target;
    }
  }
}

TEST_F(FileService, OptionsIsThePreflightAnswerOnAnyPath) {
  for (const char* target : {"/fw.bin", "/", "/a/b", "/missing"}) {
    Request req = request(verb::options, target);
    // Origin and Access-Control-Request-Method make this a real preflight; the handler reads
    // neither, so the answer is the same on every path.
    req.set(field::origin, "http://page");
    req.set(field::access_control_request_method, "GET");
    Response r = handle_request(req, files_);
    EXPECT_EQ(r.result_int(), 200) << target;
    EXPECT_EQ(r.body().size, 0u);
    EXPECT_EQ(header(r, field::access_control_allow_origin), "*");
    EXPECT_EQ(header(r, field::access_control_allow_methods), "*");
    EXPECT_EQ(header(r, field::access_control_allow_headers), "*");
    EXPECT_EQ(header(r, field::vary), "<none>");
  }
}

TEST_F(FileService, NamesArePercentDecoded) {
  files_.insert("fw é.bin", counting_file(3));
  files_.insert("a%2", counting_file(4));
  files_.insert("a+b", counting_file(5));
  // Hex digits may be in either case, and a trailing "%2" and "+" are kept as they are. "%FF", a
  // lone lead byte, an encoded surrogate and an overlong '/' all fail UTF-8 validation with 400.
  const std::pair<const char*, unsigned> table[] = {
      {"/fw%20%C3%A9.bin", 200},
      {"/fw%20%c3%a9.bin", 200},
      {"/%66w.bin", 200},
      {"/a%2", 200},
      {"/a+b", 200},
      {"/a%20b", 404},
      {"/%FF", 400},
      {"/%C3", 400},
      {"/%ED%A0%80", 400},
      {"/%C0%AF", 400},
  };
  for (auto [target, status] : table) {
    EXPECT_EQ(handle_request(request(verb::get, target), files_).result_int(), status) << target;
  }
  EXPECT_EQ(handle_request(request(verb::get, "/fw%20%C3%A9.bin"), files_).body().size, 3u);
}

// HTTP/1.1 keeps the connection by default and 1.0 closes by default; an explicit header overrides
// either, also on a 404.
TEST_F(FileService, KeepAliveFollowsTheRequest) {
  EXPECT_TRUE(handle_request(request(verb::get, "/fw.bin"), files_).keep_alive());
  EXPECT_FALSE(handle_request(request(verb::get, "/fw.bin", std::nullopt, 10), files_).keep_alive());
  Request closing = request(verb::get, "/fw.bin");
  closing.keep_alive(false);
  EXPECT_FALSE(handle_request(closing, files_).keep_alive());
  EXPECT_FALSE(handle_request(closing, files_).keep_alive());
  Request old_keep = request(verb::get, "/missing", std::nullopt, 10);
  old_keep.keep_alive(true);
  EXPECT_TRUE(handle_request(old_keep, files_).keep_alive());
}

TEST_F(FileService, OnlyHttp1IsServed) {
  // Version numbers 9, 20 and 30 (HTTP/0.9, 2 and 3) get 505, answered as HTTP/1.1 with the
  // connection closed.
  for (unsigned version : {9u, 20u, 30u}) {
    Response r = handle_request(request(verb::get, "/fw.bin", std::nullopt, version), files_);
    EXPECT_EQ(r.result_int(), 505) << version;
    EXPECT_EQ(r.version(), 11u);
    EXPECT_FALSE(r.keep_alive());
    EXPECT_EQ(r.body().size, 0u);
  }
}

TEST(FileServiceBody, WriterHandsOutTheSliceInWholeBatches) {
  const std::size_t size = 2 * WRITE_BATCH_SIZE + 5;
  static_assert(WRITE_BATCH_SIZE % CHUNK_SIZE == 0);
  // Two full batches plus 5 bytes, starting 100 bytes into the buffer, check both the batch split
  // and that the writer honours the offset.
  SharedBytesBody::value_type body{counting_file(size + 100), 100, size};
  beast_http::response_header<> head;
  SharedBytesBody::writer writer(head, body);
  boost::beast::error_code ec;
  writer.init(ec);
  std::vector<std::uint8_t> sent;
  std::vector<std::size_t> pieces;
  while (auto piece = writer.get(ec)) {
    ASSERT_FALSE(ec);
    auto* data = static_cast<const std::uint8_t*>(piece->first.data());
    sent.insert(sent.end(), data, data + piece->first.size());
    pieces.push_back(piece->first.size());
    // The second member tells whether more pieces follow: true until the last byte has been handed
    // out.
    EXPECT_EQ(piece->second, sent.size() < size);
  }
  EXPECT_EQ(pieces, (std::vector<std::size_t>{WRITE_BATCH_SIZE, WRITE_BATCH_SIZE, 5}));
  EXPECT_TRUE(std::equal(sent.begin(), sent.end(), body.bytes->begin() + 100));
}

TEST(FileServiceBody, EmptyBodyHasNoPiece) {
  // A default body has no bytes and size 0, so get returns none at once, before any use of the
  // null pointer.
  SharedBytesBody::value_type body;
  beast_http::response_header<> head;
  SharedBytesBody::writer writer(head, body);
  boost::beast::error_code ec;
  writer.init(ec);
  EXPECT_FALSE(writer.get(ec));
}

TEST(FileServicePaths, SingleSegment) {
  EXPECT_EQ(single_segment("/a.bin"), "a.bin");
  EXPECT_EQ(single_segment("/a.bin?x=/y"), "a.bin");
  EXPECT_EQ(single_segment("http://10.0.0.1:80/a.bin"), "a.bin");
  // An absolute-form target with no path and a bare query both yield no segment.
  EXPECT_EQ(single_segment("http://10.0.0.1:80"), std::nullopt);
  EXPECT_EQ(single_segment("/"), std::nullopt);
  EXPECT_EQ(single_segment("/?a"), std::nullopt);
  EXPECT_EQ(single_segment(""), std::nullopt);
}

TEST(FileServicePaths, PercentDecodeIsLenient) {
  EXPECT_EQ(percent_decode("a%20b"), "a b");
  EXPECT_EQ(percent_decode("%"), "%");
  EXPECT_EQ(percent_decode("%4"), "%4");
  EXPECT_EQ(percent_decode("%zz%41"), "%zzA");
  // "%2F" decodes to '/', so a decoded name can contain a slash even though the raw segment had
  // none.
  EXPECT_EQ(percent_decode("%2F"), "/");
  EXPECT_EQ(percent_decode("a+b"), "a+b");
}

}  // namespace
}  // namespace tarnwick::http
