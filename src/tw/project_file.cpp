#include "tw/project_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <ostream>
#include <stdexcept>
#include <utility>

#include <sodium.h>
#include <zstd.h>

#include "lib/files.hpp"

namespace tarnwick::tw {

namespace {

// ---- Zstandard helpers -------------------------------------------------------

struct CctxFree {
  void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
};
struct DctxFree {
  void operator()(ZSTD_DCtx* d) const { ZSTD_freeDCtx(d); }
};
using CctxPtr = std::unique_ptr<ZSTD_CCtx, CctxFree>;
using DctxPtr = std::unique_ptr<ZSTD_DCtx, DctxFree>;

Failure zstd_failure(std::size_t code) { return fail(ZSTD_getErrorName(code)); }

// A frame header's content size is taken as the output size only up to this
// multiple of the input (plus a little); beyond it the buffer grows as the
// data really arrives, so a forged header cannot claim huge memory.
constexpr std::size_t TRUSTED_EXPANSION = 64;

// ---- libsodium ---------------------------------------------------------------

void ensure_sodium() {
  static const bool ready = [] {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    return true;
  }();
  (void)ready;
}

Failure too_short(std::size_t size) { return fail("project file too short: " + std::to_string(size) + " bytes"); }

}  // namespace

// ---- Compression ---------------------------------------------------------------

Result<LargeBuffer> compress_project_buffer(std::span<const std::uint8_t> text) {
  CctxPtr cctx(ZSTD_createCCtx());
  if (!cctx) throw std::bad_alloc();
  for (auto [param, value] :
       {std::pair{ZSTD_c_compressionLevel, COMPRESSION_LEVEL}, std::pair{ZSTD_c_checksumFlag, 0}}) {
    if (std::size_t rc = ZSTD_CCtx_setParameter(cctx.get(), param, value); ZSTD_isError(rc)) {
      return zstd_failure(rc);
    }
  }
  // Recording the size lets readers allocate once; the input is still streamed.
  if (std::size_t rc = ZSTD_CCtx_setPledgedSrcSize(cctx.get(), text.size()); ZSTD_isError(rc)) {
    return zstd_failure(rc);
  }

  // Room for the largest frame and the seal: only what is written is touched.
  const std::size_t room = ZSTD_compressBound(text.size());
  LargeBuffer out(room + TAG_SIZE + NONCE_SIZE);
  ZSTD_outBuffer output{out.data(), room, 0};
  ZSTD_inBuffer input{text.data(), text.size(), 0};
  // Write everything...
  while (input.pos < input.size) {
    std::size_t rc = ZSTD_compressStream2(cctx.get(), &output, &input, ZSTD_e_continue);
    if (ZSTD_isError(rc)) return zstd_failure(rc);
  }
  // ...then shut the encoder down, which ends the frame.
  for (;;) {
    std::size_t rc = ZSTD_compressStream2(cctx.get(), &output, &input, ZSTD_e_end);
    if (ZSTD_isError(rc)) return zstd_failure(rc);
    if (rc == 0) break;
  }
  out.set_size(output.pos);
  return out;
}

Result<LargeBuffer> compress_project_buffer(std::string_view text) {
  return compress_project_buffer(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Result<Bytes> compress_project(std::span<const std::uint8_t> text) {
  auto compressed = compress_project_buffer(text);
  if (!compressed) return compressed.failure();
  Bytes out;
  out.reserve(compressed->size() + TAG_SIZE + NONCE_SIZE);  // room for the seal
  out.assign(compressed->data(), compressed->data() + compressed->size());
  return out;
}

Result<Bytes> compress_project(std::string_view text) {
  return compress_project(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

namespace {

Failure too_large(std::size_t limit) {
  return fail("project text is larger than " + std::to_string(limit >> 20) + " MiB");
}

// Room after `used` bytes of the decoder's output, up to one byte past the
// limit (which then shows that the content is too large).
bool make_output_room(LargeBuffer& out, std::size_t used, std::size_t limit) {
  if (used < out.capacity()) return true;
  if (out.capacity() > limit) return false;
  out.set_size(used);
  out.grow(std::min(std::max<std::size_t>(out.capacity() * 2, 64 * 1024), limit + 1));
  return true;
}

Result<LargeBuffer> decode_frame(std::span<const std::uint8_t> compressed, std::size_t limit) {
  DctxPtr dctx(ZSTD_createDCtx());
  if (!dctx) throw std::bad_alloc();

  std::size_t initial = std::min(std::max<std::size_t>(compressed.size() * 4, 64 * 1024), limit + 1);
  unsigned long long content_size = ZSTD_getFrameContentSize(compressed.data(), compressed.size());
  if (content_size != ZSTD_CONTENTSIZE_UNKNOWN && content_size != ZSTD_CONTENTSIZE_ERROR) {
    if (content_size > limit) return too_large(limit);
    // +1 so that a frame that ends exactly there needs no second buffer.
    const unsigned long long trusted = compressed.size() * TRUSTED_EXPANSION + (1u << 20);
    initial = static_cast<std::size_t>(std::min(content_size, trusted)) + 1;
  }
  LargeBuffer out(initial);
  std::size_t used = 0;
  bool frame_ended = false;

  // Write everything; the frame must take all of it.
  ZSTD_inBuffer input{compressed.data(), compressed.size(), 0};
  while (input.pos < input.size) {
    if (frame_ended) return fail("Write after end of stream");
    if (!make_output_room(out, used, limit)) return too_large(limit);
    ZSTD_outBuffer output{out.data(), out.capacity(), used};
    std::size_t rc = ZSTD_decompressStream(dctx.get(), &output, &input);
    used = output.pos;
    if (ZSTD_isError(rc)) return zstd_failure(rc);
    if (rc == 0) frame_ended = true;
  }
  // Shut down: drain what the decoder still holds; the frame must be complete.
  while (!frame_ended) {
    if (!make_output_room(out, used, limit)) return too_large(limit);
    ZSTD_outBuffer output{out.data(), out.capacity(), used};
    ZSTD_inBuffer none{nullptr, 0, 0};
    std::size_t rc = ZSTD_decompressStream(dctx.get(), &output, &none);
    used = output.pos;
    if (ZSTD_isError(rc)) return zstd_failure(rc);
    if (rc == 0) break;
    if (output.pos < output.size) return fail("zstd stream did not finish");
  }
  if (used > limit) return too_large(limit);
  out.set_size(used);
  return out;
}

}  // namespace

Result<Bytes> decompress_project(std::span<const std::uint8_t> compressed) {
  return decompress_project(compressed, MAX_PROJECT_TEXT_SIZE);
}

Result<Bytes> decompress_project(std::span<const std::uint8_t> compressed, std::size_t max_size) {
  auto decoded = decode_frame(compressed, max_size);
  if (!decoded) return decoded.failure();
  return Bytes(decoded->data(), decoded->data() + decoded->size());
}

// ---- Text check --------------------------------------------------------------

Result<std::string> project_text(Bytes bytes) {
  if (auto valid = check_utf8(bytes); !valid) return valid.failure();
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Result<ProjectText> decompress_project_text(std::span<const std::uint8_t> compressed) {
  auto decoded = decode_frame(compressed, MAX_PROJECT_TEXT_SIZE);
  if (!decoded) return decoded.failure();
  if (auto valid = check_utf8(decoded->bytes()); !valid) return valid.failure();
  return ProjectText(std::move(*decoded));
}

std::ostream& operator<<(std::ostream& out, const ProjectText& text) { return out << text.view(); }

namespace {

constexpr std::uint64_t ONES = 0x0101010101010101ull;
constexpr std::uint64_t HIGH = 0x8080808080808080ull;

// The high bit of every byte of `word` that is zero, and of no other byte.
constexpr std::uint64_t zero_bytes(std::uint64_t word) { return ~(((word & ~HIGH) + ~HIGH) | word) & HIGH; }

// The high bit of every byte that a JSON string cannot hold as it is: '"',
// '\\' and the control characters below 0x20.
constexpr std::uint64_t escaped_bytes(std::uint64_t word) {
  return zero_bytes(word ^ (ONES * '"')) | zero_bytes(word ^ (ONES * '\\')) | zero_bytes(word & (ONES * 0xE0));
}

// How many bytes of a word escaped_bytes marked (without a popcount
// instruction, which the baseline x86-64 lacks: one multiplication).
constexpr std::size_t count_marked(std::uint64_t marks) { return ((marks >> 7) * ONES) >> 56; }

// What a character becomes inside a JSON string: itself, a backslash and a
// letter, or \u00XX.
char short_escape(unsigned char c) {
  switch (c) {
    case '"':
      return '"';
    case '\\':
      return '\\';
    case '\b':
      return 'b';
    case '\f':
      return 'f';
    case '\n':
      return 'n';
    case '\r':
      return 'r';
    case '\t':
      return 't';
    default:
      return 0;
  }
}

std::size_t escaped_length(unsigned char c) {
  if (c >= 0x20 && c != '"' && c != '\\') return 1;
  return short_escape(c) != 0 ? 2 : 6;
}

[[gnu::always_inline]] inline char* put_escaped(char* out, unsigned char c) {
  static constexpr char hex[] = "0123456789abcdef";
  if (c >= 0x20 && c != '"' && c != '\\') {
    *out = static_cast<char>(c);
    return out + 1;
  }
  out[0] = '\\';
  if (c == '"' || c == '\\') {
    out[1] = static_cast<char>(c);
    return out + 2;
  }
  if (const char letter = short_escape(c); letter != 0) {
    out[1] = letter;
    return out + 2;
  }
  out[1] = 'u';
  out[2] = '0';
  out[3] = '0';
  out[4] = hex[c >> 4];
  out[5] = hex[c & 0xF];
  return out + 6;
}

std::uint64_t word_at(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Room left after the JSON text, so that the answer's envelope ({"ok":...})
// can be put around it in place.
constexpr std::size_t ENVELOPE_ROOM = 16;

}  // namespace

std::string project_text_json(std::string_view text) {
  const char* in = text.data();
  const std::size_t n = text.size();
  // The exact length: two quotes, every character, one or five more for each
  // that is escaped (eight bytes at a time where none is).
  std::size_t length = 2 + n;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const std::uint64_t word = word_at(in + i);
    const std::uint64_t escaped = escaped_bytes(word);
    if (escaped == 0) continue;
    if (zero_bytes(word & (ONES * 0xE0)) == 0) {
      length += count_marked(escaped);  // '"' and '\\' only
      continue;
    }
    for (std::size_t k = 0; k < 8; ++k) length += escaped_length(static_cast<unsigned char>(in[i + k])) - 1;
  }
  for (; i < n; ++i) length += escaped_length(static_cast<unsigned char>(in[i])) - 1;

  std::string out;
  out.reserve(length + ENVELOPE_ROOM);
  prefer_huge_pages(out.data(), out.capacity());
  out.resize(length);
  char* at = out.data();
  *at++ = '"';
  // Eight bytes at a time; in a word with escapes, the runs between them are
  // stored eight bytes at once and the pointer moved on by the run's length
  // (the bytes stored past it are overwritten next). That reads up to eight
  // bytes past the word and writes up to eight past the run, both inside the
  // text and the answer while a whole word follows.
  for (i = 0; i + 16 <= n; i += 8) {
    std::uint64_t escaped = escaped_bytes(word_at(in + i));
    std::size_t from = 0;
    while (escaped != 0) {
      const auto k = static_cast<std::size_t>(__builtin_ctzll(escaped)) / 8;
      std::memcpy(at, in + i + from, 8);
      at = put_escaped(at + (k - from), static_cast<unsigned char>(in[i + k]));
      from = k + 1;
      escaped &= escaped - 1;
    }
    std::memcpy(at, in + i + from, 8);
    at += 8 - from;
  }
  for (; i < n; ++i) at = put_escaped(at, static_cast<unsigned char>(in[i]));
  *at = '"';
  return out;
}

// ---- Sealing ---------------------------------------------------------------------

namespace {

// Encrypts `compressed` in place and writes the tag and a fresh nonce into
// the 28 bytes after it.
void seal_in_place(std::span<std::uint8_t> compressed, std::uint8_t* seal, const Key& key) {
  ensure_sodium();
  std::uint8_t* nonce = seal + TAG_SIZE;
  randombytes_buf(nonce, NONCE_SIZE);
  crypto_aead_chacha20poly1305_ietf_encrypt_detached(compressed.data(), seal, nullptr, compressed.data(),
                                                     compressed.size(), nullptr, 0, nullptr, nonce, key.data());
}

}  // namespace

Bytes encrypt_project(Bytes buffer, const Key& key) {
  const std::size_t size = buffer.size();
  buffer.resize(size + TAG_SIZE + NONCE_SIZE);
  seal_in_place({buffer.data(), size}, buffer.data() + size, key);
  return buffer;
}

Result<Bytes> encrypt_project(Bytes compressed) {
  const auto& key = init_project_key();
  if (!key) return key.failure();
  return encrypt_project(std::move(compressed), *key);
}

LargeBuffer encrypt_project(LargeBuffer buffer, const Key& key) {
  const std::size_t size = buffer.size();
  buffer.grow(size + TAG_SIZE + NONCE_SIZE);
  seal_in_place(buffer.bytes(), buffer.data() + size, key);
  buffer.set_size(size + TAG_SIZE + NONCE_SIZE);
  return buffer;
}

Result<LargeBuffer> encrypt_project(LargeBuffer compressed) {
  const auto& key = init_project_key();
  if (!key) return key.failure();
  return encrypt_project(std::move(compressed), *key);
}

namespace {

// Verifies the tag and decrypts in place; answers the ciphertext's length.
Result<std::size_t> open_in_place(std::span<std::uint8_t> file, const Key& key) {
  if (file.size() < TAG_SIZE + NONCE_SIZE) return too_short(file.size());
  ensure_sodium();
  const std::size_t ciphertext_size = file.size() - TAG_SIZE - NONCE_SIZE;
  const std::uint8_t* tag = file.data() + ciphertext_size;
  const std::uint8_t* nonce = tag + TAG_SIZE;
  if (crypto_aead_chacha20poly1305_ietf_decrypt_detached(file.data(), nullptr, file.data(), ciphertext_size, tag,
                                                         nullptr, 0, nonce, key.data()) != 0) {
    return fail("Unauthenticated aad.");
  }
  return ciphertext_size;
}

// The process-wide key, for a file long enough to be opened at all.
Result<const Key*> key_for(std::size_t file_size) {
  if (file_size < TAG_SIZE + NONCE_SIZE) return too_short(file_size);
  const auto& key = init_project_key();
  if (!key) return key.failure();
  return &*key;
}

}  // namespace

Result<Bytes> decrypt_project(Bytes file, const Key& key) {
  auto opened = open_in_place(file, key);
  if (!opened) return opened.failure();
  file.resize(*opened);
  return file;
}

Result<Bytes> decrypt_project(Bytes file) {
  auto key = key_for(file.size());
  if (!key) return key.failure();
  return decrypt_project(std::move(file), **key);
}

Result<LargeBuffer> decrypt_project(LargeBuffer file, const Key& key) {
  auto opened = open_in_place(file.bytes(), key);
  if (!opened) return opened.failure();
  file.set_size(*opened);
  return file;
}

Result<LargeBuffer> decrypt_project(LargeBuffer file) {
  auto key = key_for(file.size());
  if (!key) return key.failure();
  return decrypt_project(std::move(file), **key);
}

// ---- Files -----------------------------------------------------------------------

Status write_project_file(std::string_view path, std::span<const std::uint8_t> bytes) {
  return files::replace_file(path, bytes);
}

Result<Bytes> read_file(std::string_view path) { return files::read_file(path); }

Result<LargeBuffer> read_project_file(std::string_view path) {
  const int fd = ::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return files::os_failure(errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  std::size_t hint = 0;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) hint = static_cast<std::size_t>(info.st_size);

  // One byte more than the size, so the end is seen without growing.
  LargeBuffer out(hint + 1);
  std::size_t used = 0;
  for (;;) {
    if (used == out.capacity()) {
      out.set_size(used);
      out.grow(std::max<std::size_t>(out.capacity() * 2, 8192));
    }
    const ssize_t n = ::read(fd, out.data() + used, out.capacity() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      return files::os_failure(errno);
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  out.set_size(used);
  return out;
}

// ---- Whole command bodies ------------------------------------------------------

namespace {

Status save_with(std::string_view path, std::string_view data, const Key* key) {
  auto compressed = compress_project_buffer(data);
  if (!compressed) return compressed.failure();
  Result<LargeBuffer> sealed = key ? Result<LargeBuffer>(encrypt_project(std::move(*compressed), *key))
                                   : encrypt_project(std::move(*compressed));
  if (!sealed) return sealed.failure();
  return write_project_file(path, sealed->bytes());
}

Result<ProjectText> open_with(std::string_view path, const Key* key) {
  auto file = read_project_file(path);
  if (!file) return file.failure();
  auto compressed = key ? decrypt_project(std::move(*file), *key) : decrypt_project(std::move(*file));
  if (!compressed) return compressed.failure();
  return decompress_project_text(compressed->bytes());
}

}  // namespace

Status save_project(std::string_view path, std::string_view data) { return save_with(path, data, nullptr); }
Status save_project(std::string_view path, std::string_view data, const Key& key) {
  return save_with(path, data, &key);
}

Result<ProjectText> open_project(std::string_view path) { return open_with(path, nullptr); }
Result<ProjectText> open_project(std::string_view path, const Key& key) { return open_with(path, &key); }

}  // namespace tarnwick::tw
