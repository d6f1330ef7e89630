/*
 * Builds the response to one parsed request without touching a socket. handle_request checks the
 * version, answers OPTIONS, narrows the target to one path segment and checks the method. It then
 * decodes and validates the name before serve_file looks it up and applies any Range header. Every
 * reply sets the open CORS header, and all but the 505 reply copy keep-alive from the request.
 */
#include "http/file_service.hpp"

#include <boost/beast/http/field.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/verb.hpp>

#include "http/range.hpp"
#include "lib/utf8.hpp"

namespace tarnwick::http {

namespace {

using beast_http::field;
using beast_http::status;
using beast_http::verb;

// Shared by the 404, 405, 416, 400 and 500 replies: zero length, the open CORS header, and
// keep-alive as the request asked.
Response empty_reply(const Request& request, status code) {
  Response response{code, request.version()};
  response.set(field::content_length, "0");
  response.set(field::access_control_allow_origin, "*");
  response.keep_alive(request.keep_alive());
  return response;
}

Response preflight(const Request& request) {
  Response response{status::ok, request.version()};
  response.set(field::content_length, "0");
  response.set(field::access_control_allow_origin, "*");
  response.set(field::access_control_allow_methods, "*");
  response.set(field::access_control_allow_headers, "*");
  response.keep_alive(request.keep_alive());
  return response;
}

// Returns -1 for a non-hex character, which percent_decode takes as a sign to copy the '%'
// literally.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string_view> single_segment(std::string_view target) {
  if (target.starts_with("http://") || target.starts_with("https://")) {
    std::size_t authority = target.find("//") + 2;
    std::size_t path = target.find('/', authority);
    target = path == std::string_view::npos ? std::string_view("/") : target.substr(path);
  }
  // The query is cut before the checks, so "/a.bin?x=/y" still counts as one segment.
  target = target.substr(0, target.find('?'));
  if (target.size() < 2 || target.front() != '/') return std::nullopt;
  std::string_view segment = target.substr(1);
  // "//fw.bin" leaves "/fw.bin" here and is refused like any deeper path. The check runs on the
  // raw text, so an encoded "%2F" passes and becomes '/' in the decoded name.
  if (segment.find('/') != std::string_view::npos) return std::nullopt;
  return segment;
}

std::string percent_decode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Needs two more characters after '%', both hex; otherwise the '%' is copied and decoding goes
    // on from the next character, so "%zz%41" gives "%zzA".
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      decoded += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

Response serve_file(const Request& request, std::string_view filename, const ServedFiles& files) {
  FileBytes bytes = files.find(filename);
  if (!bytes) return empty_reply(request, status::not_found);

  std::optional<std::string_view> header;
  if (auto found = request.find(field::range); found != request.end()) {
    header = std::string_view(found->value().data(), found->value().size());
  }
  const std::uint64_t length = bytes->size();
  RangePlan plan = plan_range(read_range(header), length);

  if (plan.kind == RangePlan::Kind::refused) {
    Response response = empty_reply(request, status::range_not_satisfiable);
    response.set(field::content_range, "bytes */" + std::to_string(length));
    return response;
  }

  const bool partial = plan.kind == RangePlan::Kind::partial;
  Response response{partial ? status::partial_content : status::ok, request.version()};
  response.set(field::accept_ranges, "bytes");
  // plan.end is exclusive: the length is end - start, so "0-1024" gives 1024 bytes.
  response.set(field::content_length, std::to_string(plan.end - plan.start));
  if (partial) response.set(field::content_range, content_range(plan, length));
  response.set(field::access_control_allow_origin, "*");
  response.keep_alive(request.keep_alive());
  // HEAD keeps the same headers, Content-Length included, but leaves the body empty. For GET the
  // shared bytes are moved into the body, which keeps the buffer alive for the response even if
  // the table entry is replaced.
  if (request.method() != verb::head) {
    response.body() = SharedBytesBody::value_type{std::move(bytes), static_cast<std::size_t>(plan.start),
                                                  static_cast<std::size_t>(plan.end - plan.start)};
  }
  return response;
}

Response server_error(const Request& request) { return empty_reply(request, status::internal_server_error); }

Response handle_request(const Request& request, const ServedFiles& files) {
  // The version is checked first; the 505 reply is written as HTTP/1.1 and closes the connection
  // whatever the request asked.
  if (request.version() != 10 && request.version() != 11) {
    Response response{status::http_version_not_supported, 11};
    response.set(field::content_length, "0");
    response.set(field::access_control_allow_origin, "*");
    response.keep_alive(false);
    return response;
  }
  if (request.method() == verb::options) return preflight(request);

  auto target = request.target();
  std::optional<std::string_view> segment = single_segment(std::string_view(target.data(), target.size()));
  // A bad path gives 404 before the method is checked: POST "/" is 404 while POST "/x" is 405 even
  // though no file x exists.
  if (!segment) return empty_reply(request, status::not_found);

  if (request.method() != verb::get && request.method() != verb::head) {
    Response response = empty_reply(request, status::method_not_allowed);
    response.set(field::allow, "GET,HEAD");
    return response;
  }

  std::string filename = percent_decode(*segment);
  // Validity is checked on the decoded bytes, so "%FF" or a lone "%C3" gives 400.
  if (!utf8::is_valid_utf8(filename)) return empty_reply(request, status::bad_request);
  return serve_file(request, filename, files);
}

}  // namespace tarnwick::http
