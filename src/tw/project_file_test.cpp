/*
 * Tests the project file pipeline: a password becomes a key, text is compressed to a single zstd
 * frame and encrypted into ciphertext followed by tag and nonce, and opening reverses those steps
 * with size, frame and UTF-8 checks. Most tests seal with the helpers below and open through
 * `unseal`, which runs both decoding paths, the plain `Bytes` one and the `LargeBuffer` one, and
 * requires them to agree. Failure tests compare exact error strings, so any change to an error
 * message must match here. The file tests save through `save_project` and check that a failed or
 * concurrent save leaves either the old file or one whole new file, with no stray entries.
 */
#include "tw/project_file.hpp"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>
#include <zstd_errors.h>
#include <nlohmann/json.hpp>

#include "lib/temp_dir.hpp"
#include "lib/utf8_cases_for_test.hpp"
#include "tw/sample_project_text.hpp"

namespace tarnwick::tw {
namespace {

namespace fs = std::filesystem;
using tarnwick::test_support::TempDir;

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Every call with the same password derives the same key, so a file sealed here opens with a
// second `test_key()`; `value()` assumes derivation succeeds.
Key test_key(std::string_view password = "unit-test-password") { return make_project_key(password).value(); }

// Seals the way a save does, minus the file: compress to one frame, then encrypt. Compression is
// assumed to succeed.
Bytes seal(std::string_view text, const Key& key) { return encrypt_project(compress_project(text).value(), key); }

// Opens a sealed buffer the way open_tw does, minus the file (the bytes a
// file would have been read into, then the text checked and answered).
Result<std::string> unseal_large(const Bytes& file, const Key& key) {
  // The buffer is allocated at the file's size, filled, and only then given that size with
  // `set_size`, since the copy writes through `data()`.
  LargeBuffer read(file.size());
  std::copy(file.begin(), file.end(), read.data());
  read.set_size(file.size());
  auto compressed = decrypt_project(std::move(read), key);
  if (!compressed) return compressed.failure();
  auto text = decompress_project_text(compressed->bytes());
  if (!text) return text.failure();
  return text->str();
}

// Opens a sealed buffer step by step, minus the file.
Result<std::string> unseal_steps(Bytes file, const Key& key) {
  auto compressed = decrypt_project(std::move(file), key);
  if (!compressed) return compressed.failure();
  auto text = decompress_project(*compressed);
  if (!text) return text.failure();
  return project_text(std::move(*text));
}

// Both ways, which must agree on the text or the failure.
Result<std::string> unseal(const Bytes& file, const Key& key) {
  // Both paths always run, even when one fails, so a failure in either is compared with the other.
  // The `Bytes` path's result is returned.
  Result<std::string> steps = unseal_steps(file, key);
  Result<std::string> large = unseal_large(file, key);
  EXPECT_EQ(bool(steps), bool(large));
  if (steps && large) {
    EXPECT_TRUE(*steps == *large) << "the two ways opened different texts";
  } else if (!steps && !large) {
    // On failure the two messages must be identical, not merely both failures.
    EXPECT_EQ(steps.error(), large.error());
  }
  return steps;
}

// Turns success into the string "<ok>" so that one `EXPECT_EQ` against an expected string checks
// success and failure alike.
std::string error_of(const Status& s) { return s ? "<ok>" : s.error(); }
template <class T>
std::string error_of(const Result<T>& r) {
  return r ? "<ok>" : r.error();
}

// Writes in binary mode so bytes such as NUL or a lone CR reach the file unchanged.
void write_raw(const std::string& path, std::string_view content) { std::ofstream(path, std::ios::binary) << content; }

std::string read_raw(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// ---- Round trips -------------------------------------------------------------

TEST(ProjectFileRoundTrip, TextsComeBackByteForByte) {
  const Key key = test_key();
  // Covers empty text, tiny JSON, multi-byte UTF-8 up to the highest code point (U+10FFFF), a long
  // run of one byte, and a 6 MiB sample that is larger than the other cases.
  const std::string texts[] = {
      "",
      "{}",
      R"({"id":"65a1b2c3d4e5f60718293a4b","name":"Halle 3","floors":[]})",
      "{\"name\":\"Größe – 倉庫 – Ωmega – \xF0\x9F\x93\xA1 – \xF4\x8F\xBF\xBF\"}",
      std::string(100000, 'a'),
      sample::project_text(6 << 20),
  };
  for (const auto& text : texts) {
    SCOPED_TRACE("text of " + std::to_string(text.size()) + " bytes");
    Bytes file = seal(text, key);
    auto opened = unseal(file, key);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_TRUE(*opened == text);
  }
}

TEST(ProjectFileRoundTrip, EmptyTextIsASealedEmptyFrame) {
  const Key key = test_key();
  // Even empty text compresses to a non-empty frame, the frame header with an empty block, so the
  // sealed file is longer than 28 bytes.
  auto compressed = compress_project(std::string_view{});
  ASSERT_TRUE(compressed);
  EXPECT_GT(compressed->size(), 0u);
  Bytes file = encrypt_project(*compressed, key);
  EXPECT_EQ(file.size(), compressed->size() + TAG_SIZE + NONCE_SIZE);
  EXPECT_EQ(unseal(file, key).value(), "");
}

TEST(ProjectFileRoundTrip, ThroughFilesOnDisk) {
  TempDir dir;
  const Key key = test_key();
  // Saving to a path that already exists has to replace the file rather than add to it. The
  // directory listing shows that no temporary file is left beside it.
  const std::string path = dir.file("site.tw");
  const std::string text = sample::project_text(200000, 7);
  ASSERT_TRUE(save_project(path, text, key));
  EXPECT_EQ(open_project(path, key).value(), text);
  // Saving again replaces the file.
  ASSERT_TRUE(save_project(path, "{}", key));
  EXPECT_EQ(open_project(path, key).value(), "{}");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"site.tw"});
}

// ---- Layout and freshness -----------------------------------------------------

TEST(ProjectFileLayout, TwoSavesOfOneTextDifferEverywhereButLength) {
  const Key key = test_key();
  const std::string text = sample::project_text(50000, 3);
  Bytes a = seal(text, key);
  Bytes b = seal(text, key);
  ASSERT_EQ(a.size(), b.size());
  // Each save uses a fresh nonce, so all three regions differ while the lengths match: `body` is
  // the ciphertext length, the file length minus tag and nonce.
  const std::size_t body = a.size() - TAG_SIZE - NONCE_SIZE;
  auto part = [](const Bytes& f, std::size_t from, std::size_t n) {
    return Bytes(f.begin() + from, f.begin() + from + n);
  };
  EXPECT_NE(part(a, 0, body), part(b, 0, body)) << "ciphertexts";
  EXPECT_NE(part(a, body, TAG_SIZE), part(b, body, TAG_SIZE)) << "tags";
  EXPECT_NE(part(a, body + TAG_SIZE, NONCE_SIZE), part(b, body + TAG_SIZE, NONCE_SIZE)) << "nonces";
  EXPECT_EQ(unseal(a, key).value(), text);
  EXPECT_EQ(unseal(b, key).value(), text);
}

TEST(ProjectFileLayout, FrameHasNoChecksumNoDictionaryAndMatchesLevelThree) {
  const std::string text = sample::project_text(300000, 5);
  Bytes frame = compress_project(text).value();
  ASSERT_GT(frame.size(), 5u);
  EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 4), (Bytes{0x28, 0xB5, 0x2F, 0xFD})) << "frame magic";
  // The byte after the 4-byte magic is the frame header descriptor. Its flag bits are checked with
  // the masks named in the messages.
  const std::uint8_t descriptor = frame[4];
  EXPECT_EQ(descriptor & 0x04, 0) << "checksum flag";
  EXPECT_EQ(descriptor & 0x03, 0) << "dictionary id";
  // The frame must fill the whole buffer: nothing may follow it.
  EXPECT_EQ(ZSTD_findFrameCompressedSize(frame.data(), frame.size()), frame.size());
  // Level 3 gives the same bytes as the one-shot encoder at level 3 with the
  // size known and no checksum.
  Bytes one_shot(ZSTD_compressBound(text.size()));
  // `ZSTD_compress` returns the written length, which trims the buffer sized by
  // `ZSTD_compressBound` down to the frame.
  one_shot.resize(ZSTD_compress(one_shot.data(), one_shot.size(), text.data(), text.size(), COMPRESSION_LEVEL));
  EXPECT_EQ(frame, one_shot);
}

TEST(ProjectFileLayout, SealIsCiphertextThenTagThenNonce) {
  // The compressed bytes come back from decryption unchanged, and the
  // ciphertext has exactly their length.
  const Key key = test_key();
  Bytes compressed = compress_project(std::string_view("layout check")).value();
  Bytes file = encrypt_project(compressed, key);
  // 28 is `TAG_SIZE + NONCE_SIZE`, so the ciphertext is exactly as long as the compressed bytes
  // and encryption adds no padding.
  ASSERT_EQ(file.size(), compressed.size() + 28);
  EXPECT_EQ(decrypt_project(file, key).value(), compressed);
}

// ---- Failures of the seal -----------------------------------------------------

TEST(ProjectFileSeal, FilesShorterThan28BytesAreRefused) {
  const Key key = test_key();
  TempDir dir;
  // Each length from 0 to 27 is refused before any decryption with a message that names the
  // length, both from memory and from a file on disk.
  for (std::size_t n = 0; n < 28; ++n) {
    const std::string expected = "project file too short: " + std::to_string(n) + " bytes";
    EXPECT_EQ(error_of(decrypt_project(Bytes(n, 0xAB), key)), expected);
    const std::string path = dir.file("short.tw");
    write_raw(path, std::string(n, 'x'));
    EXPECT_EQ(error_of(open_project(path, key)), expected);
  }
  // Later work is unaffected.
  EXPECT_EQ(unseal(seal("{}", key), key).value(), "{}");
}

TEST(ProjectFileSeal, TheSaveRoadInLargeBuffersMakesTheSameFrameAndSeal) {
  const Key key = test_key();
  // The large text is exactly `LARGE_BUFFER_THRESHOLD` bytes long. The `LargeBuffer` save path has
  // to give the same frame as `compress_project`, and its seal has to open with the `Bytes`
  // functions.
  for (const std::string& text : {std::string(), std::string("{}"), sample::project_text(LARGE_BUFFER_THRESHOLD, 5)}) {
    SCOPED_TRACE(text.size());
    auto frame = compress_project_buffer(text);
    ASSERT_TRUE(frame) << frame.error();
    const Bytes frame_bytes(frame->data(), frame->data() + frame->size());
    EXPECT_EQ(frame_bytes, compress_project(text).value());
    LargeBuffer sealed = encrypt_project(std::move(*frame), key);
    ASSERT_EQ(sealed.size(), frame_bytes.size() + TAG_SIZE + NONCE_SIZE);
    const Bytes file(sealed.data(), sealed.data() + sealed.size());
    EXPECT_EQ(decrypt_project(file, key).value(), frame_bytes);
    EXPECT_EQ(unseal(file, key).value(), text);
  }
}

TEST(ProjectFileSeal, ExactlyTheSealOfEmptyInputIs28Bytes) {
  // 28 bytes: an empty ciphertext. It authenticates, then fails as an
  // unfinished frame.
  const Key key = test_key();
  // Sealing zero bytes gives a ciphertext of length zero. Only tag and nonce remain, so the file
  // is just long enough to pass the length check.
  Bytes file = encrypt_project(Bytes{}, key);
  ASSERT_EQ(file.size(), 28u);
  EXPECT_EQ(decrypt_project(file, key).value(), Bytes{});
  EXPECT_EQ(error_of(unseal(file, key)), "zstd stream did not finish");
}

TEST(ProjectFileSeal, EveryFlippedByteIsCaught) {
  const Key key = test_key();
  // Every byte of the small file is damaged, tag and nonce included. Masks 0x01, 0x80 and 0xFF
  // flip the lowest bit, the highest bit and all bits. Each case must fail authentication before
  // any decompression.
  const Bytes small = seal("{\"n\":1}", key);
  for (std::size_t i = 0; i < small.size(); ++i) {
    for (std::uint8_t mask : {0x01, 0x80, 0xFF}) {
      Bytes damaged = small;
      damaged[i] ^= mask;
      EXPECT_EQ(error_of(unseal(damaged, key)), "Unauthenticated aad.") << "byte " << i;
    }
  }
  const Bytes large = seal(sample::project_text(400000, 9), key);
  const std::size_t n = large.size();
  struct Position {
    const char* what;
    std::size_t index;
  };
  // Positions assume a 16-byte tag at n−28..n−13 and a 12-byte nonce at n−12..n−1, with the
  // ciphertext before them. For example, n−29 is the last ciphertext byte.
  const Position positions[] = {
      {"first ciphertext byte", 0},     {"middle of ciphertext", (n - 28) / 2},
      {"last ciphertext byte", n - 29}, {"first tag byte", n - 28},
      {"last tag byte", n - 13},        {"first nonce byte", n - 12},
      {"last nonce byte", n - 1},
  };
  for (const auto& p : positions) {
    Bytes damaged = large;
    damaged[p.index] ^= 0x20;
    EXPECT_EQ(error_of(unseal(damaged, key)), "Unauthenticated aad.") << p.what;
  }
}

TEST(ProjectFileSeal, AppendedOrRemovedBytesAreCaught) {
  const Key key = test_key();
  const Bytes file = seal("{\"floors\":[]}", key);
  for (std::uint8_t extra : {0x00, 0x41}) {
    Bytes longer = file;
    longer.push_back(extra);
    EXPECT_EQ(error_of(unseal(longer, key)), "Unauthenticated aad.");
  }
  // Cuts run from one byte up to the whole ciphertext, so at least 28 bytes always remain. The
  // length check passes, and each cut has to fail authentication rather than report a short file.
  for (std::size_t cut = 1; cut <= file.size() - 28; ++cut) {
    Bytes shorter(file.begin(), file.end() - static_cast<std::ptrdiff_t>(cut));
    EXPECT_EQ(error_of(unseal(shorter, key)), "Unauthenticated aad.") << cut;
  }
  // Dropping the first byte shifts everything, including the tag and nonce boundaries, and still
  // has to fail authentication.
  Bytes front_cut(file.begin() + 1, file.end());
  EXPECT_EQ(error_of(unseal(front_cut, key)), "Unauthenticated aad.");
}

TEST(ProjectFileSeal, AnotherPasswordIsRefused) {
  const Bytes file = seal("{}", test_key("ruby-kelp-moon-oar"));
  // Near misses of the password: one character short, a trailing space, empty, and a changed case.
  // None of them yields the key.
  for (const char* other : {"ruby-kelp-moon-oa", "ruby-kelp-moon-oar ", "", "Ruby-kelp-moon-oar"}) {
    EXPECT_EQ(error_of(unseal(file, test_key(other))), "Unauthenticated aad.") << other;
  }
  EXPECT_EQ(unseal(file, test_key("ruby-kelp-moon-oar")).value(), "{}");
}

// ---- Failures of the frame -------------------------------------------------------

TEST(ProjectFileFrame, TruncatedFrameDidNotFinish) {
  const Key key = test_key();
  const Bytes frame = compress_project(sample::project_text(100000, 11)).value();
  // The lengths kept include nothing, part of the 4-byte magic, the magic with and without the
  // descriptor byte, and cuts near the end. Each one has to report an unfinished stream, whether
  // decompressed directly or after a seal that authenticates.
  for (std::size_t keep : {std::size_t{0}, std::size_t{1}, std::size_t{4}, std::size_t{5}, std::size_t{6},
                           frame.size() / 2, frame.size() - 3, frame.size() - 1}) {
    Bytes cut(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(keep));
    EXPECT_EQ(error_of(decompress_project(cut)), "zstd stream did not finish") << keep;
    EXPECT_EQ(error_of(unseal(encrypt_project(cut, key), key)), "zstd stream did not finish") << keep;
  }
}

TEST(ProjectFileFrame, BytesAfterTheFrameAreRefused) {
  const Key key = test_key();
  const Bytes frame = compress_project(std::string_view("{\"a\":\"b\"}")).value();
  // The tails include a second copy of the same frame and 4096 bytes equal to the magic's first
  // byte. Only one frame is accepted, and any byte after it is refused.
  const Bytes tails[] = {bytes_of("x"), Bytes(1, 0), frame, Bytes(4096, 0x28)};
  for (const auto& tail : tails) {
    Bytes data = frame;
    data.insert(data.end(), tail.begin(), tail.end());
    EXPECT_EQ(error_of(decompress_project(data)), "Write after end of stream") << tail.size();
    EXPECT_EQ(error_of(unseal(encrypt_project(data, key), key)), "Write after end of stream");
  }
}

TEST(ProjectFileFrame, NotAFrameOrCorruptFrameGivesTheLibraryErrorName) {
  const Key key = test_key();
  const Bytes good = compress_project(sample::project_text(20000, 13)).value();
  Bytes reserved_bit = good;
  reserved_bit[4] |= 0x08;  // reserved bit of the frame header descriptor
  Bytes huge_window = {0x28, 0xB5, 0x2F, 0xFD, 0x00, 0xF8, 0x01, 0x00, 0x00};  // window of 2^41 bytes
  Bytes bad_block = {0x28, 0xB5, 0x2F, 0xFD, 0x20, 0x05, 0x07, 0x00, 0x00};    // block type 3 (reserved)
  struct Case {
    const char* what;
    Bytes data;
    ZSTD_ErrorCode code;
  };
  const Case cases[] = {
      {"plain text", bytes_of("{\"not\":\"compressed\"}"), ZSTD_error_prefix_unknown},
      {"damaged magic", Bytes{0x28, 0xB5, 0x2F, 0xFE, 0, 0, 0, 0, 0}, ZSTD_error_prefix_unknown},
      {"reserved descriptor bit", reserved_bit, ZSTD_error_frameParameter_unsupported},
      {"window too large", huge_window, ZSTD_error_frameParameter_windowTooLarge},
      {"reserved block type", bad_block, ZSTD_error_corruption_detected},
  };
  EXPECT_STREQ(ZSTD_getErrorString(ZSTD_error_prefix_unknown), "Unknown frame descriptor");
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(decompress_project(c.data)), ZSTD_getErrorString(c.code)) << c.what;
    EXPECT_EQ(error_of(unseal(encrypt_project(c.data, key), key)), ZSTD_getErrorString(c.code)) << c.what;
  }
}

TEST(ProjectFileFrame, AcceptsFramesWithOrWithoutContentSizeAndWithChecksum) {
  const std::string text = sample::project_text(3 << 20, 17);
  for (bool checksum : {false, true}) {
    // Streamed without a pledged size: the header records no content size,
    // so the output buffer has to grow.
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, checksum ? 1 : 0);
    Bytes frame(ZSTD_compressBound(text.size()));
    ZSTD_outBuffer out{frame.data(), frame.size(), 0};
    ZSTD_inBuffer in{text.data(), text.size(), 0};
    ZSTD_compressStream2(cctx, &out, &in, ZSTD_e_continue);
    // `ZSTD_e_end` returns 0 only once the frame is fully flushed. Until then the call is
    // repeated.
    while (ZSTD_compressStream2(cctx, &out, &in, ZSTD_e_end) != 0) {}
    ZSTD_freeCCtx(cctx);
    frame.resize(out.pos);
    ASSERT_EQ(ZSTD_getFrameContentSize(frame.data(), frame.size()), ZSTD_CONTENTSIZE_UNKNOWN);
    auto back = decompress_project(frame);
    ASSERT_TRUE(back) << back.error();
    EXPECT_TRUE(*back == bytes_of(text)) << "checksum " << checksum;
    if (checksum) {
      // With the checksum flag set, the frame ends in the checksum, so flipping the last byte
      // damages only the checksum and decoding reports it as wrong.
      frame[frame.size() - 1] ^= 1;
      EXPECT_EQ(error_of(decompress_project(frame)), ZSTD_getErrorString(ZSTD_error_checksum_wrong));
    }
  }
}

// A frame made by hand: `size` bytes of 'a' as run-length blocks of up to
// 128 KiB (so a frame of a few kilobytes can stand for hundreds of MiB), the
// header claiming `claimed` bytes when given. `raw_tail` replaces the blocks
// by one raw block of those bytes.
Bytes handmade_frame(std::uint64_t size, std::optional<std::uint64_t> claimed, std::string_view raw_tail = {}) {
  // Descriptor 0xC0 goes with the 8-byte content size appended below. 0x00 leaves the size out of
  // the header.
  Bytes frame = {0x28, 0xB5, 0x2F, 0xFD, static_cast<std::uint8_t>(claimed ? 0xC0 : 0x00), 0x38};  // 128 KiB window
  if (claimed) {
    // The claimed size is stored little-endian, lowest byte first.
    for (int i = 0; i < 8; ++i) frame.push_back(static_cast<std::uint8_t>(*claimed >> (8 * i)));
  }
  auto block_header = [&](std::uint32_t length, std::uint32_t type, bool last) {
    // Worked example: a full run-length block that is not last is (131072 << 3) | (1 << 1) | 0 =
    // 0x100002. It is pushed as the three bytes 02 00 10.
    const std::uint32_t header = (length << 3) | (type << 1) | (last ? 1 : 0);
    for (int i = 0; i < 3; ++i) frame.push_back(static_cast<std::uint8_t>(header >> (8 * i)));
  };
  if (!raw_tail.empty()) {
    block_header(static_cast<std::uint32_t>(raw_tail.size()), 0, true);
    frame.insert(frame.end(), raw_tail.begin(), raw_tail.end());
    return frame;
  }
  std::uint64_t left = size;
  do {
    // Blocks of at most 128 KiB. For example, 1 MiB + 1 gives eight full blocks and a last block
    // of 1 byte. Size 0 still makes one empty last block, because the loop runs at least once.
    const auto length = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, 128 * 1024));
    left -= length;
    block_header(length, 1, left == 0);
    // A run-length block holds one byte, which is repeated `length` times.
    frame.push_back('a');
  } while (left > 0);
  return frame;
}

TEST(ProjectFileFrame, ContentPastTheLimitIsRefused) {
  // Under a 1 MiB limit: the frame's real content and its header's claim
  // are each held to the limit, exactly at it accepted.
  constexpr std::uint64_t limit = 1 << 20;
  const std::string refused = "project text is larger than 1 MiB";
  const std::string corrupt = ZSTD_getErrorString(ZSTD_error_corruption_detected);
  const std::string too_small = ZSTD_getErrorString(ZSTD_error_dstSize_tooSmall);
  struct Case {
    const char* what;
    Bytes frame;
    std::string expected;  // "<ok>": the content comes back whole
  };
  // Both the header's claim and the real content are checked against the limit. A claim within the
  // limit over 4 real bytes is corrupt. A claim of 4 over more content does not fit in an output
  // sized by the claim.
  const Case cases[] = {
      {"at the limit, no size in the header", handmade_frame(limit, std::nullopt), "<ok>"},
      {"at the limit, size in the header", handmade_frame(limit, limit), "<ok>"},
      {"one byte past, no size in the header", handmade_frame(limit + 1, std::nullopt), refused},
      {"one byte past, size in the header", handmade_frame(limit + 1, limit + 1), refused},
      {"far past, no size in the header", handmade_frame(40 * limit, std::nullopt), refused},
      {"header claims one byte past around 4 bytes", handmade_frame(0, limit + 1, "tiny"), refused},
      {"header claims the limit around 4 bytes", handmade_frame(0, limit, "tiny"), corrupt},
      {"header claims 4 bytes around more", handmade_frame(limit + 1, 4), too_small},
  };
  for (const auto& c : cases) {
    auto result = decompress_project(c.frame, limit);
    EXPECT_EQ(error_of(result), c.expected) << c.what;
    if (result) {
      // Only the two cases at the limit succeed, and both must give exactly 1 MiB of 'a'.
      EXPECT_EQ(*result, Bytes(limit, 'a')) << c.what;
    }
  }
}

TEST(ProjectFileFrame, OpeningRefusesTextsPast512MiB) {
  EXPECT_EQ(MAX_PROJECT_TEXT_SIZE, std::size_t{512} << 20);
  const Key key = test_key();
  const std::string refused = "project text is larger than 512 MiB";
  const std::string corrupt = ZSTD_getErrorString(ZSTD_error_corruption_detected);
  struct Case {
    std::uint64_t claimed;
    std::string expected;
  };
  // Claims just past 512 MiB, near 1 TiB, and at the top of the range are refused on the header
  // alone. A claim of exactly 512 MiB is allowed through and then fails as corrupt, because only 4
  // bytes follow.
  const Case cases[] = {
      {MAX_PROJECT_TEXT_SIZE + 1, refused},
      {1ull << 40, refused},
      {~0ull - 2, refused},  // the largest claim that is not one of the library's markers
      {MAX_PROJECT_TEXT_SIZE, corrupt},
  };
  for (const auto& c : cases) {
    Bytes forged = handmade_frame(0, c.claimed, "tiny");
    // This checks that the forged header really carries the claim, so a refusal cannot come from a
    // misread header.
    ASSERT_EQ(ZSTD_getFrameContentSize(forged.data(), forged.size()), c.claimed);
    EXPECT_EQ(error_of(decompress_project(forged)), c.expected) << c.claimed;
    EXPECT_EQ(error_of(decompress_project_text(forged)), c.expected) << c.claimed;
    TempDir dir;
    // The sealed buffer is a temporary that lives until the end of this full expression, so the
    // view over its bytes stays valid during the write. Its length is the frame plus tag and
    // nonce.
    write_raw(dir.file("forged.tw"),
              std::string_view(reinterpret_cast<const char*>(encrypt_project(forged, key).data()),
                               forged.size() + TAG_SIZE + NONCE_SIZE));
    EXPECT_EQ(error_of(open_project(dir.file("forged.tw"), key)), c.expected) << c.claimed;
  }
}

TEST(ProjectFileFrameDeathTest, AClaimedSizeIsNotAllocatedAhead) {
  // With 128 MiB of address space to spare, a header that claims 512 MiB
  // around 4 bytes fails as a corrupt frame instead of running out of memory.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto body = [] {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    const rlim_t spare = rlim_t{128} << 20;
    // The limit is the current virtual size, from the pages in /proc/self/statm times the page
    // size, plus 128 MiB. Allocating 512 MiB up front would therefore fail.
    const rlimit limit{pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + spare,
                       pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + spare};
    if (setrlimit(RLIMIT_AS, &limit) != 0) std::exit(2);
    Bytes forged = handmade_frame(0, MAX_PROJECT_TEXT_SIZE, "tiny");
    auto result = decompress_project_text(forged);
    // Exit code 2 means the limit could not be set and 1 means another error. Only 0, a
    // corrupt-frame error, passes.
    std::exit(error_of(result) == ZSTD_getErrorString(ZSTD_error_corruption_detected) ? 0 : 1);
  };
  EXPECT_EXIT(body(), testing::ExitedWithCode(0), "");
}

// ---- UTF-8 ---------------------------------------------------------------------------

TEST(ProjectFileText, InvalidUtf8IsReportedLikeTheStandardLibrary) {
  // Each case sealed in a file opens to the answer of the text check.
  const Key key = test_key();
  for (const auto& c : test_support::utf8_cases()) {
    // Long cases are traced by their last 8 bytes only, so the trace stays short.
    SCOPED_TRACE(testing::PrintToString(c.bytes.size() > 40 ? c.bytes.substr(c.bytes.size() - 8) : c.bytes));
    // A null `expected` marks valid UTF-8, which must open successfully.
    const std::string expected = c.expected ? c.expected : "<ok>";
    EXPECT_EQ(error_of(unseal(seal(c.bytes, key), key)), expected);
  }
}

TEST(ProjectFileText, AnswerTextIsTheJsonStringOfTheText) {
  std::string every_ascii;
  for (int c = 0; c < 0x80; ++c) every_ascii += static_cast<char>(c);
  const std::string texts[] = {
      "",
      "{}",
      every_ascii,
      "\"\\\"\\\\",
      "{\"name\":\"Größe – 倉庫 \xF0\x9F\x93\xA1 \xE2\x80\xA8\"}",
      std::string("\0\x1F\x7F", 3),
      sample::project_text(100000, 23),
  };
  // Every kind of escape at every place of an eight-byte word and past the
  // last whole word.
  std::vector<std::string> placed(std::begin(texts), std::end(texts));
  // The escapes are the quote, backslash, newline, tab, NUL, two other control characters, and a
  // mixed group.
  const std::string escapes[] = {"\"", "\\", "\n", "\t", std::string(1, '\0'), "\x01", "\x1f", "\"\x02\\"};
  for (const std::string& escaped : escapes) {
    // The base string is 19 ASCII bytes followed by a 2-byte é, 21 bytes in all. Inserting at
    // 0..19 puts each escape in both 8-byte words and in the partial tail from byte 16, never
    // inside the é.
    for (std::size_t at = 0; at <= 19; ++at) {
      std::string text = "abcdefghijklmnopqrs\xC3\xA9";
      placed.push_back(text.insert(at, escaped));
    }
  }
  std::string controls;
  for (int round = 0; round < 3; ++round) {
    // 32 control characters, each followed by 'x' and a quote, repeated three times: 288 bytes
    // with an escape every third byte.
    for (int c = 0; c < 0x20; ++c) controls += {static_cast<char>(c), 'x', '"'};
  }
  placed.push_back(controls);
  for (const auto& text : placed) {
    const std::string answer = project_text_json(text);
    // The answer must match nlohmann's serialization byte for byte and parse back to the original
    // text.
    EXPECT_EQ(answer, nlohmann::json(text).dump()) << testing::PrintToString(text.substr(0, 40));
    EXPECT_EQ(nlohmann::json::parse(answer).get<std::string>(), text);
  }
}

// ---- Files -------------------------------------------------------------------------

TEST(ProjectFileIo, ReadErrorsUseTheSystemWording) {
  TempDir dir;
  // Errors use the system's message followed by "(os error N)" with the errno number: 2 for
  // ENOENT, 21 for EISDIR, 20 for ENOTDIR.
  EXPECT_EQ(error_of(read_file(dir.file("missing.tw"))), "No such file or directory (os error 2)");
  EXPECT_EQ(error_of(read_file(dir.path().string())), "Is a directory (os error 21)");
  write_raw(dir.file("plain"), "x");
  EXPECT_EQ(error_of(read_file(dir.file("plain") + "/inner.tw")), "Not a directory (os error 20)");
  EXPECT_EQ(error_of(open_project(dir.file("missing.tw"), test_key())), "No such file or directory (os error 2)");
  EXPECT_EQ(read_file(dir.file("plain")).value(), bytes_of("x"));
}

TEST(ProjectFileIo, TheProjectFileReadsAsReadFileDoes) {
  TempDir dir;
  write_raw(dir.file("plain"), "x");
  write_raw(dir.file("empty"), "");
  std::string large(LARGE_BUFFER_THRESHOLD + 12345, '\0');
  // The filler changes with position and drifts every 4099 bytes, so a misplaced or repeated chunk
  // would not compare equal.
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 31 + i / 4099);
  write_raw(dir.file("large"), large);
  const std::string paths[] = {dir.file("missing.tw"), dir.path().string(), dir.file("plain") + "/inner.tw",
                               dir.file("plain"),      dir.file("empty"),   dir.file("large"),
                               "/proc/self/cmdline"};  // a size of 0 that is not its length
  for (const auto& path : paths) {
    SCOPED_TRACE(path);
    auto expected = read_file(path);
    auto got = read_project_file(path);
    // `read_project_file` has to match `read_file` in success, in error text, and in every byte.
    ASSERT_EQ(bool(got), bool(expected));
    if (!expected) {
      EXPECT_EQ(got.error(), expected.error());
      continue;
    }
    EXPECT_EQ(Bytes(got->data(), got->data() + got->size()), *expected);
  }
}

TEST(ProjectFileIo, FailedWritesLeaveTheOldFileAndNoTemporaryFile) {
  TempDir dir;
  const Key key = test_key();
  ASSERT_TRUE(save_project(dir.file("old.tw"), "{\"old\":true}", key));
  const std::string old_bytes = read_raw(dir.file("old.tw"));
  fs::create_directory(dir.path() / "folder.tw");
  write_raw(dir.file("plain"), "x");

  struct Case {
    std::string path;
    const char* expected;
  };
  // Each target fails before anything is written: a directory, a missing parent, a file used as a
  // parent, a path with a trailing slash, and an empty path.
  const Case cases[] = {
      {dir.file("folder.tw"), "Is a directory (os error 21)"},
      {dir.file("missing/new.tw"), "No such file or directory (os error 2)"},
      {dir.file("plain/new.tw"), "Not a directory (os error 20)"},
      {dir.path().string() + "/", "Is a directory (os error 21)"},
      {"", "No such file or directory (os error 2)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(save_project(c.path, "{\"new\":true}", key)), c.expected) << c.path;
  }
  EXPECT_EQ(read_raw(dir.file("old.tw")), old_bytes);
  // No temporary files are left behind, neither beside the old file nor inside `folder.tw`.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"folder.tw", "old.tw", "plain"}));
  EXPECT_TRUE(fs::is_empty(dir.path() / "folder.tw"));
}

TEST(ProjectFileIo, WriteFailingHalfwayKeepsTheOldFile) {
  // The file size limit makes write() fail part-way (as a full disk would),
  // for root as well.
  TempDir dir;
  const Key key = test_key();
  const std::string path = dir.file("site.tw");
  ASSERT_TRUE(save_project(path, "{\"version\":1}", key));
  const std::string old_bytes = read_raw(path);

  const std::string big = sample::project_text(2 << 20, 19);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Ignoring SIGXFSZ makes a write past RLIMIT_FSIZE fail with EFBIG instead of killing the
  // process.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  limited.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  Status result = save_project(path, big, key);
  // The limit and the handler are restored before any assertion, so a failing check cannot leave
  // them in place for later tests.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);

  // A 2 MiB sample cannot fit under a 4096-byte limit, so the save fails part-way. The old file
  // must still open with its old text.
  EXPECT_EQ(error_of(result), "File too large (os error 27)");
  EXPECT_EQ(read_raw(path), old_bytes);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"site.tw"});
  EXPECT_EQ(open_project(path, key).value(), "{\"version\":1}");
}

TEST(ProjectFileIo, FolderWithoutWritePermission) {
  if (geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  TempDir dir;
  const Key key = test_key();
  const std::string path = dir.file("site.tw");
  ASSERT_TRUE(save_project(path, "{\"v\":1}", key));
  const std::string old_bytes = read_raw(path);
  // Read and execute without write: the old file can be read but nothing can be created in the
  // directory. Write access is restored before the checks.
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(error_of(save_project(path, "{\"v\":2}", key)), "Permission denied (os error 13)");
  fs::permissions(dir.path(), fs::perms::owner_all);
  EXPECT_EQ(read_raw(path), old_bytes);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"site.tw"});
}

TEST(ProjectFileIo, ReplacedFileKeepsItsPermissionsAndLinksAreFollowed) {
  TempDir dir;
  const Key key = test_key();
  const std::string real = dir.file("real.tw");
  ASSERT_TRUE(save_project(real, "{\"v\":1}", key));
  // Mode 0640. The replacement has to keep this mode rather than get a default one.
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("real.tw", dir.path() / "link.tw");

  // Saving through the link replaces the target's contents and leaves `link.tw` a symlink.
  ASSERT_TRUE(save_project(dir.file("link.tw"), "{\"v\":2}", key));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.tw"));
  EXPECT_EQ(open_project(real, key).value(), "{\"v\":2}");
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"link.tw", "real.tw"}));
}

TEST(ProjectFileIo, NewFileGetsTheUsualModeAndRelativePathsWork) {
  TempDir dir;
  const Key key = test_key();
  // With umask 022 a new file is expected to be 0644. The umask and working directory are restored
  // before the assertion, so a failure cannot leave them changed.
  mode_t mask = umask(022);
  auto cwd = fs::current_path();
  fs::current_path(dir.path());
  Status saved = save_project("relative.tw", "{}", key);
  fs::current_path(cwd);
  umask(mask);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(fs::status(dir.file("relative.tw")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(open_project(dir.file("relative.tw"), key).value(), "{}");
}

TEST(ProjectFileIo, ConcurrentSavesToOnePathLeaveOneWholeFile) {
  TempDir dir;
  const Key key = test_key();
  const std::string path = dir.file("race.tw");
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  // Eight threads each save ten times to one path, 80 saves with no locking. Every save must
  // succeed.
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      for (int round = 0; round < 10; ++round) {
        if (!save_project(path, "{\"writer\":" + std::to_string(i) + "}", key)) ++failures;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  // The final file must authenticate and decompress. That rules out a mix of two writes, and its
  // text must begin as one writer's text does.
  auto text = open_project(path, key);
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(text->view().rfind("{\"writer\":", 0), 0u);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"race.tw"});
}

}  // namespace
}  // namespace tarnwick::tw
