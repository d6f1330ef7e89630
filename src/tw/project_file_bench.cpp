// Benchmark of saving and opening a large project file, against the same
// work done by the zstd command-line tool at level 3 (file in, file out).
//
//   tarnwick_tw_bench [SIZE_MB] [ROUNDS]     defaults: 50 MB, 5 rounds
//
// Prints the best time of each step over the rounds, the sizes and the
// ratios ours/zstd for save and open. Not a test: nothing is asserted.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "tw/project_file.hpp"
#include "tw/sample_project_text.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tarnwick::tw;
using Clock = std::chrono::steady_clock;

double best_ms(int rounds, const std::function<void()>& work) {
  double best = 1e300;
  for (int i = 0; i < rounds; ++i) {
    auto start = Clock::now();
    work();
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return best;
}

void must(bool ok, const std::string& what) {
  if (!ok) {
    std::fprintf(stderr, "bench: %s failed\n", what.c_str());
    std::exit(1);
  }
}

void run_shell(const std::string& line) {
  must(std::system(line.c_str()) == 0, line);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;

  std::string pattern = (fs::temp_directory_path() / "tw-bench-XXXXXX").string();
  must(mkdtemp(pattern.data()) != nullptr, "mkdtemp");
  const fs::path dir = pattern;
  const std::string text_path = (dir / "project.json").string();
  const std::string ours_path = (dir / "project.tw").string();
  const std::string zst_path = (dir / "project.json.zst").string();
  const std::string back_path = (dir / "back.json").string();

  const std::string text = sample::project_text(megabytes << 20);
  std::ofstream(text_path, std::ios::binary) << text;
  const Key key = make_project_key(DEFAULT_PROJECT_PASSWORD).value();

  // Steps one by one, in memory.
  Bytes compressed, sealed, opened_frame, plain;
  double t_compress = best_ms(rounds, [&] { compressed = compress_project(text).value(); });
  double t_encrypt = best_ms(rounds, [&] { sealed = encrypt_project(compressed, key); });
  double t_write = best_ms(rounds, [&] { must(bool(write_project_file(ours_path, sealed)), "write"); });
  double t_read = best_ms(rounds, [&] { sealed = read_file(ours_path).value(); });
  double t_decrypt = best_ms(rounds, [&] { opened_frame = decrypt_project(sealed, key).value(); });
  double t_decompress = best_ms(rounds, [&] { plain = decompress_project(opened_frame).value(); });
  double t_check = best_ms(rounds, [&] { must(bool(check_utf8(plain)), "utf-8"); });
  std::string decoded;
  double t_text = best_ms(rounds, [&] { decoded = decompress_project_text(opened_frame).value(); });

  // Whole commands.
  double t_save = best_ms(rounds, [&] { must(bool(save_project(ours_path, text, key)), "save"); });
  std::string back;
  double t_open = best_ms(rounds, [&] { back = open_project(ours_path, key).value(); });
  must(back == text, "round trip");
  const auto ours_size = fs::file_size(ours_path);

  // The zstd tool on the same text, through files.
  double t_zstd_save = best_ms(rounds, [&] { run_shell("zstd -3 -q -f " + text_path + " -o " + zst_path); });
  double t_zstd_open = best_ms(rounds, [&] { run_shell("zstd -d -q -f " + zst_path + " -o " + back_path); });
  const auto zstd_size = fs::file_size(zst_path);
  double t_zstd_nothing = best_ms(rounds, [&] { run_shell("zstd -q -V > /dev/null"); });

  std::printf("project text: %zu bytes (%.1f MiB), best of %d rounds\n", text.size(), text.size() / 1048576.0,
              rounds);
  std::printf("\nours, step by step (ms):\n");
  std::printf("  compress %8.2f   encrypt %8.2f   write+fsync+rename %8.2f\n", t_compress, t_encrypt, t_write);
  std::printf("  read     %8.2f   decrypt %8.2f   decompress %8.2f   utf-8 check %8.2f\n", t_read, t_decrypt,
              t_decompress, t_check);
  std::printf("  decompress + utf-8 check into the text (as open does) %8.2f\n", t_text);
  std::printf("\n%-28s %10s %10s %8s\n", "", "ours ms", "zstd ms", "ratio");
  std::printf("%-28s %10.2f %10.2f %8.2f\n", "save (text -> file)", t_save, t_zstd_save, t_save / t_zstd_save);
  std::printf("%-28s %10.2f %10.2f %8.2f\n", "open (file -> text)", t_open, t_zstd_open, t_open / t_zstd_open);
  std::printf("\nzstd tool start-up alone: %.2f ms (included in its figures)\n", t_zstd_nothing);
  std::printf("compressed size: ours %llu bytes (frame + 28), zstd -3 %llu bytes; ratio %.4f\n",
              static_cast<unsigned long long>(ours_size), static_cast<unsigned long long>(zstd_size),
              static_cast<double>(ours_size) / static_cast<double>(zstd_size));
  std::printf("compression ratio: %.2f : 1\n", static_cast<double>(text.size()) / static_cast<double>(ours_size));

  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return 0;
}
