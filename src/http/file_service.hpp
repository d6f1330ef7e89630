// The file service's answer to one request, apart from any socket.
//
// handle_request is pure: it reads the request and the served files and
// returns the response, whose body is a view into the shared bytes of a file
// (no copy of the file per request). The connection code (server.hpp) owns
// reading, writing, time-outs and keep-alive.
//
// Routes and replies (HTTP/1.0 and 1.1 only; any other version gets 505):
// - OPTIONS to any path: the CORS policy's own answer, 200, empty body,
//   Access-Control-Allow-Origin/-Methods/-Headers all "*", no Vary;
// - GET or HEAD "/<filename>" (exactly one non-empty path segment, any query
//   ignored): serve_file; the segment is percent-decoded and must be UTF-8
//   text, otherwise 400;
// - any other method on such a path: 405 with Allow "GET,HEAD";
// - any other path: 404.
// Every reply carries Access-Control-Allow-Origin "*" (the CORS policy: any
// origin; no Vary, no exposed headers, no credentials, no max-age).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/optional.hpp>

#include "http/served_files.hpp"

namespace tarnwick::http {

namespace beast_http = boost::beast::http;

// The pieces in which a body is sent: the last one may be shorter.
inline constexpr std::size_t CHUNK_SIZE = 224;
// Pieces are handed to the socket gathered, this many bytes per write (a
// whole number of pieces), so a large body costs few system calls.
inline constexpr std::size_t WRITE_BATCH_SIZE = CHUNK_SIZE * 4096;

// A response body that is a slice of a served file's shared bytes. The
// response keeps the bytes alive while it is being sent.
struct SharedBytesBody {
  struct value_type {
    FileBytes bytes;
    std::size_t offset = 0;
    std::size_t size = 0;

    std::string_view view() const {
      if (!bytes || size == 0) return {};
      return {reinterpret_cast<const char*>(bytes->data()) + offset, size};
    }
  };

  static std::uint64_t size(const value_type& body) { return body.size; }

  class writer {
   public:
    using const_buffers_type = boost::asio::const_buffer;

    template <bool isRequest, class Fields>
    writer(const beast_http::header<isRequest, Fields>&, const value_type& body) : body_(body) {}

    void init(boost::beast::error_code& ec) { ec = {}; }

    boost::optional<std::pair<const_buffers_type, bool>> get(boost::beast::error_code& ec) {
      ec = {};
      if (sent_ >= body_.size) return boost::none;
      std::size_t n = std::min(WRITE_BATCH_SIZE, body_.size - sent_);
      const_buffers_type piece(body_.bytes->data() + body_.offset + sent_, n);
      sent_ += n;
      return std::make_pair(piece, sent_ < body_.size);
    }

   private:
    const value_type& body_;
    std::size_t sent_ = 0;
  };
};

using Request = beast_http::request<beast_http::string_body>;
using Response = beast_http::response<SharedBytesBody>;

Response handle_request(const Request& request, const ServedFiles& files);

// GET or HEAD of one file by its decoded name.
Response serve_file(const Request& request, std::string_view filename, const ServedFiles& files);

// The reply when a response could not be built: 500, empty body.
Response server_error(const Request& request);

// The raw (still percent-encoded) segment of a target with exactly one
// non-empty path segment: "/a.bin?x=1" gives "a.bin"; "/", "/a/", "/a/b" and
// "a" give nothing. An absolute-form target ("http://host/a.bin") is read by
// its path.
std::optional<std::string_view> single_segment(std::string_view target);

// Percent-decoding of a path segment: "%XX" with two hex digits becomes that
// byte; any other "%" stays as it is; "+" is not a space.
std::string percent_decode(std::string_view text);

}  // namespace tarnwick::http
