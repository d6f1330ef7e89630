// Project files (.tw): the project text compressed as one Zstandard frame and
// sealed with ChaCha20-Poly1305 (RFC 8439, empty associated data).
//
// File layout (N = file length, at least 28 bytes):
//   [0, N-28)    ciphertext  (same length as the compressed project)
//   [N-28, N-12) auth tag    (16 bytes)
//   [N-12, N)    nonce       (12 bytes, fresh for every save)
// No header, magic, version or length field.
//
// The steps are exported one by one so that a command can run compression in
// its own task and the sealing and file I/O as blocking jobs:
//
//   save: compress_project(_buffer) -> encrypt_project -> write_project_file
//   open: read_project_file -> decrypt_project -> decompress_project_text
//         (decompress_project_text = decompress_project + check_utf8, the
//          decoder writing straight into the text's own buffer)
//
// On the way to the page (open_tw) the file's bytes, the opened frame (in
// place) and the decoded text each live in a LargeBuffer, touched once, and
// the answer's JSON text is written once from the text (project_text_json).
//
// save_project / open_project chain the same steps synchronously.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/result.hpp"
#include "lib/utf8.hpp"
#include "tw/large_buffer.hpp"
#include "tw/project_password.hpp"

namespace tarnwick::tw {

inline constexpr std::size_t TAG_SIZE = 16;
inline constexpr std::size_t NONCE_SIZE = 12;
inline constexpr int COMPRESSION_LEVEL = 3;
// Largest project text that opening accepts: the default password is public,
// so a file of a few bytes could otherwise ask for any amount of memory.
inline constexpr std::size_t MAX_PROJECT_TEXT_SIZE = std::size_t{512} << 20;

using Bytes = std::vector<std::uint8_t>;

// An opened project text in the buffer the decoder wrote it into (never
// filled with zeros first, never copied afterwards). Valid UTF-8.
class ProjectText {
 public:
  ProjectText() = default;
  explicit ProjectText(LargeBuffer text) : text_(std::move(text)) {}

  std::string_view view() const { return {reinterpret_cast<const char*>(text_.data()), text_.size()}; }
  std::size_t size() const { return text_.size(); }
  std::string str() const { return std::string(view()); }

  friend bool operator==(const ProjectText& text, std::string_view other) { return text.view() == other; }
  friend std::ostream& operator<<(std::ostream& out, const ProjectText& text);

 private:
  LargeBuffer text_;
};

// ---- Compression -----------------------------------------------------------

// One Zstandard frame at COMPRESSION_LEVEL, no checksum, no dictionary; the
// input is streamed into the encoder and the frame ended afterwards.
Result<Bytes> compress_project(std::span<const std::uint8_t> text);
Result<Bytes> compress_project(std::string_view text);
// The same frame in a LargeBuffer with room for the seal after it (save_tw).
Result<LargeBuffer> compress_project_buffer(std::span<const std::uint8_t> text);
Result<LargeBuffer> compress_project_buffer(std::string_view text);

// Exactly one Zstandard frame, nothing after it, of at most
// MAX_PROJECT_TEXT_SIZE bytes. The frame header's content size (when it has
// one) sizes the output, but only up to a multiple of the input: beyond that
// the output grows as it really arrives. Failures:
//   "zstd stream did not finish"   the input ends before the frame does
//   "Write after end of stream"    bytes follow the end of the frame
//   "project text is larger than 512 MiB"   header or content past the limit
//   ZSTD_getErrorName(...)         not a frame / corrupt frame
Result<Bytes> decompress_project(std::span<const std::uint8_t> compressed);
// The same under another limit (a whole number of MiB).
Result<Bytes> decompress_project(std::span<const std::uint8_t> compressed, std::size_t max_size);

// ---- Text check ------------------------------------------------------------

// The project text is checked with the strict rules of lib/utf8.hpp (no
// overlong forms, no surrogates, nothing above U+10FFFF). Failures:
//   "invalid utf-8 sequence of N bytes from index I"
//   "incomplete utf-8 byte sequence from index I"
using utf8::check_utf8;

// check_utf8, then the bytes as text.
Result<std::string> project_text(Bytes bytes);

// decompress_project, then check_utf8, decoding straight into the text.
Result<ProjectText> decompress_project_text(std::span<const std::uint8_t> compressed);

// The text as one JSON string value (what open_tw answers); the same text as
// nlohmann::json's dump of the string. Its length is counted first, so the
// answer is written once into memory touched once, with a little room to
// spare for the answer's envelope.
std::string project_text_json(std::string_view text);

// ---- Sealing ---------------------------------------------------------------

// Appends the tag and a fresh random nonce to the encrypted buffer.
Bytes encrypt_project(Bytes compressed, const Key& key);
// Same under the process-wide project_key; fails only if the key does.
Result<Bytes> encrypt_project(Bytes compressed);
// The same on a frame made by compress_project_buffer.
LargeBuffer encrypt_project(LargeBuffer compressed, const Key& key);
Result<LargeBuffer> encrypt_project(LargeBuffer compressed);

// Checks the length (at least TAG_SIZE + NONCE_SIZE), verifies the tag
// ("Unauthenticated aad." on mismatch) and decrypts in place.
Result<Bytes> decrypt_project(Bytes file, const Key& key);
Result<Bytes> decrypt_project(Bytes file);
// The same on a file read by read_project_file.
Result<LargeBuffer> decrypt_project(LargeBuffer file, const Key& key);
Result<LargeBuffer> decrypt_project(LargeBuffer file);

// ---- Files -----------------------------------------------------------------

// Writes an unnamed file in the target's folder, flushes it to disk, names it
// and renames it over the target (files::replace_file), so a failed or killed
// save leaves the old file as it was and no temporary file behind. An
// existing target keeps its permission bits; a symbolic link is followed and
// its destination replaced; a target the user may not write is refused.
// I/O failures read "<system error text> (os error <errno>)".
Status write_project_file(std::string_view path, std::span<const std::uint8_t> bytes);

// The whole file. Same error wording as write_project_file.
Result<Bytes> read_file(std::string_view path);
// The whole file in a LargeBuffer, for open_tw. Same error wording.
Result<LargeBuffer> read_project_file(std::string_view path);

// ---- Whole command bodies --------------------------------------------------

// compress_project_buffer -> encrypt_project -> write_project_file.
Status save_project(std::string_view path, std::string_view data);
Status save_project(std::string_view path, std::string_view data, const Key& key);

// read_project_file -> decrypt_project -> decompress_project_text.
Result<ProjectText> open_project(std::string_view path);
Result<ProjectText> open_project(std::string_view path, const Key& key);

}  // namespace tarnwick::tw
