#include "tw/project_file.hpp"

#include <algorithm>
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

// Grows `out` so that there is room after `used` bytes.
void make_room(Bytes& out, std::size_t used) {
  if (used < out.size()) return;
  out.resize(std::max<std::size_t>(out.size() * 2, 64 * 1024));
}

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

Result<Bytes> compress_project(std::span<const std::uint8_t> text) {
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

  Bytes out(std::min(ZSTD_compressBound(text.size()), std::max<std::size_t>(text.size() / 4, 64 * 1024)));
  std::size_t used = 0;
  ZSTD_inBuffer input{text.data(), text.size(), 0};
  // Write everything...
  while (input.pos < input.size) {
    make_room(out, used);
    ZSTD_outBuffer output{out.data(), out.size(), used};
    std::size_t rc = ZSTD_compressStream2(cctx.get(), &output, &input, ZSTD_e_continue);
    used = output.pos;
    if (ZSTD_isError(rc)) return zstd_failure(rc);
  }
  // ...then shut the encoder down, which ends the frame.
  for (;;) {
    make_room(out, used);
    ZSTD_outBuffer output{out.data(), out.size(), used};
    std::size_t rc = ZSTD_compressStream2(cctx.get(), &output, &input, ZSTD_e_end);
    used = output.pos;
    if (ZSTD_isError(rc)) return zstd_failure(rc);
    if (rc == 0) break;
  }
  out.resize(used);
  out.reserve(used + TAG_SIZE + NONCE_SIZE);  // room for the seal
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

// Output of the decoder: bytes that only the decoder writes. Growing copies
// what is there; the rest of a new buffer stays untouched until decoded into.
class OutputBuffer {
 public:
  OutputBuffer(std::size_t capacity, std::size_t limit)
      : data_(new char[capacity]), capacity_(capacity), limit_(limit) {}
  char* data() { return data_.get(); }
  std::size_t capacity() const { return capacity_; }
  // Room after `used` bytes, up to one byte past the limit (which then shows
  // that the content is too large).
  bool make_room(std::size_t used) {
    if (used < capacity_) return true;
    if (capacity_ > limit_) return false;
    const std::size_t grown = std::min(std::max<std::size_t>(capacity_ * 2, 64 * 1024), limit_ + 1);
    std::unique_ptr<char[]> bigger(new char[grown]);
    std::memcpy(bigger.get(), data_.get(), used);
    data_ = std::move(bigger);
    capacity_ = grown;
    return true;
  }
  std::unique_ptr<char[]> release() { return std::move(data_); }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t capacity_;
  std::size_t limit_;
};

struct Decoded {
  std::unique_ptr<char[]> data;
  std::size_t size;
};

Result<Decoded> decode_frame(std::span<const std::uint8_t> compressed, std::size_t limit) {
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
  OutputBuffer out(initial, limit);
  std::size_t used = 0;
  bool frame_ended = false;

  // Write everything; the frame must take all of it.
  ZSTD_inBuffer input{compressed.data(), compressed.size(), 0};
  while (input.pos < input.size) {
    if (frame_ended) return fail("Write after end of stream");
    if (!out.make_room(used)) return too_large(limit);
    ZSTD_outBuffer output{out.data(), out.capacity(), used};
    std::size_t rc = ZSTD_decompressStream(dctx.get(), &output, &input);
    used = output.pos;
    if (ZSTD_isError(rc)) return zstd_failure(rc);
    if (rc == 0) frame_ended = true;
  }
  // Shut down: drain what the decoder still holds; the frame must be complete.
  while (!frame_ended) {
    if (!out.make_room(used)) return too_large(limit);
    ZSTD_outBuffer output{out.data(), out.capacity(), used};
    ZSTD_inBuffer none{nullptr, 0, 0};
    std::size_t rc = ZSTD_decompressStream(dctx.get(), &output, &none);
    used = output.pos;
    if (ZSTD_isError(rc)) return zstd_failure(rc);
    if (rc == 0) break;
    if (output.pos < output.size) return fail("zstd stream did not finish");
  }
  if (used > limit) return too_large(limit);
  return Decoded{out.release(), used};
}

}  // namespace

Result<Bytes> decompress_project(std::span<const std::uint8_t> compressed) {
  return decompress_project(compressed, MAX_PROJECT_TEXT_SIZE);
}

Result<Bytes> decompress_project(std::span<const std::uint8_t> compressed, std::size_t max_size) {
  auto decoded = decode_frame(compressed, max_size);
  if (!decoded) return decoded.failure();
  const auto* begin = reinterpret_cast<const std::uint8_t*>(decoded->data.get());
  return Bytes(begin, begin + decoded->size);
}

// ---- Text check --------------------------------------------------------------

Result<std::string> project_text(Bytes bytes) {
  if (auto valid = check_utf8(bytes); !valid) return valid.failure();
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Result<ProjectText> decompress_project_text(std::span<const std::uint8_t> compressed) {
  auto decoded = decode_frame(compressed, MAX_PROJECT_TEXT_SIZE);
  if (!decoded) return decoded.failure();
  const auto* begin = reinterpret_cast<const std::uint8_t*>(decoded->data.get());
  if (auto valid = check_utf8({begin, decoded->size}); !valid) return valid.failure();
  return ProjectText(std::move(decoded->data), decoded->size);
}

std::ostream& operator<<(std::ostream& out, const ProjectText& text) { return out << text.view(); }

std::string project_text_json(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + text.size() / 8 + 2);
  out += '"';
  std::size_t run = 0;  // start of the characters not yet copied
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text, run, i - run);
    run = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default: {
        const char escaped[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
        out.append(escaped, sizeof escaped);
      }
    }
  }
  out.append(text, run, text.size() - run);
  out += '"';
  return out;
}

// ---- Sealing ---------------------------------------------------------------------

Bytes encrypt_project(Bytes buffer, const Key& key) {
  ensure_sodium();
  std::array<std::uint8_t, NONCE_SIZE> nonce;
  randombytes_buf(nonce.data(), nonce.size());
  std::array<std::uint8_t, TAG_SIZE> tag;
  buffer.reserve(buffer.size() + TAG_SIZE + NONCE_SIZE);
  crypto_aead_chacha20poly1305_ietf_encrypt_detached(buffer.data(), tag.data(), nullptr, buffer.data(), buffer.size(),
                                                     nullptr, 0, nullptr, nonce.data(), key.data());
  buffer.insert(buffer.end(), tag.begin(), tag.end());
  buffer.insert(buffer.end(), nonce.begin(), nonce.end());
  return buffer;
}

Result<Bytes> encrypt_project(Bytes compressed) {
  const auto& key = init_project_key();
  if (!key) return key.failure();
  return encrypt_project(std::move(compressed), *key);
}

Result<Bytes> decrypt_project(Bytes file, const Key& key) {
  if (file.size() < TAG_SIZE + NONCE_SIZE) return too_short(file.size());
  ensure_sodium();
  const std::size_t ciphertext_size = file.size() - TAG_SIZE - NONCE_SIZE;
  const std::uint8_t* tag = file.data() + ciphertext_size;
  const std::uint8_t* nonce = tag + TAG_SIZE;
  if (crypto_aead_chacha20poly1305_ietf_decrypt_detached(file.data(), nullptr, file.data(), ciphertext_size, tag,
                                                         nullptr, 0, nonce, key.data()) != 0) {
    return fail("Unauthenticated aad.");
  }
  file.resize(ciphertext_size);
  return file;
}

Result<Bytes> decrypt_project(Bytes file) {
  if (file.size() < TAG_SIZE + NONCE_SIZE) return too_short(file.size());
  const auto& key = init_project_key();
  if (!key) return key.failure();
  return decrypt_project(std::move(file), *key);
}

// ---- Files -----------------------------------------------------------------------

Status write_project_file(std::string_view path, std::span<const std::uint8_t> bytes) {
  return files::replace_file(path, bytes);
}

Result<Bytes> read_file(std::string_view path) { return files::read_file(path); }

// ---- Whole command bodies ------------------------------------------------------

namespace {

Status save_with(std::string_view path, std::string_view data, const Key* key) {
  auto compressed = compress_project(data);
  if (!compressed) return compressed.failure();
  Result<Bytes> sealed =
      key ? Result<Bytes>(encrypt_project(std::move(*compressed), *key)) : encrypt_project(std::move(*compressed));
  if (!sealed) return sealed.failure();
  return write_project_file(path, *sealed);
}

Result<ProjectText> open_with(std::string_view path, const Key* key) {
  auto file = read_file(path);
  if (!file) return file.failure();
  auto compressed = key ? decrypt_project(std::move(*file), *key) : decrypt_project(std::move(*file));
  if (!compressed) return compressed.failure();
  return decompress_project_text(*compressed);
}

}  // namespace

Status save_project(std::string_view path, std::string_view data) { return save_with(path, data, nullptr); }
Status save_project(std::string_view path, std::string_view data, const Key& key) {
  return save_with(path, data, &key);
}

Result<ProjectText> open_project(std::string_view path) { return open_with(path, nullptr); }
Result<ProjectText> open_project(std::string_view path, const Key& key) { return open_with(path, &key); }

}  // namespace tarnwick::tw
