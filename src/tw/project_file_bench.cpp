// Benchmark of saving and opening a large project file, against the same
// work done by the zstd command-line tool at level 3 (file in, file out).
//
//   tarnwick_tw_bench [SIZE_MB] [ROUNDS]     defaults: 50 MB, 9 rounds
//
// Each round runs our save, the tool's compression, our open and the tool's
// decompression one after the other, so that a change in the machine's load
// falls on both sides alike. Prints the median wall and processor times of
// each side over the rounds and the ratios ours/zstd, then the steps of ours
// one by one. Not a test: nothing is asserted beyond the round trip.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tw/project_file.hpp"
#include "tw/sample_project_text.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tarnwick::tw;
using Clock = std::chrono::steady_clock;

struct Times {
  std::vector<double> wall_ms;
  std::vector<double> cpu_ms;  // user + system, of this process and of waited-for children
};

double cpu_ms_now() {
  double total = 0;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage usage{};
    getrusage(who, &usage);
    for (const timeval& t : {usage.ru_utime, usage.ru_stime}) total += t.tv_sec * 1e3 + t.tv_usec / 1e3;
  }
  return total;
}

void measure(Times& times, const std::function<void()>& work) {
  const double cpu = cpu_ms_now();
  const auto start = Clock::now();
  work();
  times.wall_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  times.cpu_ms.push_back(cpu_ms_now() - cpu);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void must(bool ok, const std::string& what) {
  if (!ok) {
    std::fprintf(stderr, "bench: %s failed\n", what.c_str());
    std::exit(1);
  }
}

void run_shell(const std::string& line) { must(std::system(line.c_str()) == 0, line); }

void print_pair(const char* what, const Times& ours, const Times& tool) {
  const double wall = median(ours.wall_ms), tool_wall = median(tool.wall_ms);
  const double cpu = median(ours.cpu_ms), tool_cpu = median(tool.cpu_ms);
  std::printf("%-22s %9.2f %9.2f %7.3f   %9.2f %9.2f %7.3f\n", what, wall, tool_wall, wall / tool_wall, cpu, tool_cpu,
              cpu / tool_cpu);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;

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

  // Whole commands against the tool, alternating.
  Times save, tool_save, open, tool_open, tool_nothing;
  ProjectText back;
  for (int round = 0; round < rounds; ++round) {
    measure(save, [&] { must(bool(save_project(ours_path, text, key)), "save"); });
    measure(tool_save, [&] { run_shell("zstd -3 -q -f " + text_path + " -o " + zst_path); });
    measure(open, [&] { back = open_project(ours_path, key).value(); });
    measure(tool_open, [&] { run_shell("zstd -d -q -f " + zst_path + " -o " + back_path); });
    measure(tool_nothing, [&] { run_shell("zstd -q -V > /dev/null"); });
  }
  must(back == text, "round trip");
  const auto ours_size = fs::file_size(ours_path);
  const auto zstd_size = fs::file_size(zst_path);

  // Steps one by one, in memory.
  Times compress, encrypt, write, read, decrypt, decompress, check;
  Bytes compressed, sealed, opened_frame;
  ProjectText decoded;
  for (int round = 0; round < rounds; ++round) {
    measure(compress, [&] { compressed = compress_project(text).value(); });
    measure(encrypt, [&] { sealed = encrypt_project(compressed, key); });
    measure(write, [&] { must(bool(write_project_file(ours_path, sealed)), "write"); });
    measure(read, [&] { sealed = read_file(ours_path).value(); });
    measure(decrypt, [&] { opened_frame = decrypt_project(sealed, key).value(); });
    measure(decompress, [&] { decoded = decompress_project_text(opened_frame).value(); });
    measure(check, [&] {
      must(bool(check_utf8({reinterpret_cast<const std::uint8_t*>(decoded.view().data()), decoded.size()})), "utf-8");
    });
  }

  std::printf("project text: %zu bytes (%.1f MiB), median of %d alternating rounds\n", text.size(),
              text.size() / 1048576.0, rounds);
  std::printf("\n%-22s %9s %9s %7s   %9s %9s %7s\n", "", "ours ms", "zstd ms", "ratio", "ours cpu", "zstd cpu",
              "ratio");
  print_pair("save (text -> file)", save, tool_save);
  print_pair("open (file -> text)", open, tool_open);
  std::printf("zstd tool start-up alone: %.2f ms wall, %.2f ms processor (included in its figures)\n",
              median(tool_nothing.wall_ms), median(tool_nothing.cpu_ms));
  std::printf("\nours, step by step (median wall ms):\n");
  std::printf("  compress %8.2f   encrypt %8.2f   write+fsync+rename %8.2f\n", median(compress.wall_ms),
              median(encrypt.wall_ms), median(write.wall_ms));
  std::printf("  read     %8.2f   decrypt %8.2f   decompress + utf-8 check %8.2f (check alone %.2f)\n",
              median(read.wall_ms), median(decrypt.wall_ms), median(decompress.wall_ms), median(check.wall_ms));
  std::printf("\ncompressed size: ours %llu bytes (frame + 28), zstd -3 %llu bytes; ratio %.4f\n",
              static_cast<unsigned long long>(ours_size), static_cast<unsigned long long>(zstd_size),
              static_cast<double>(ours_size) / static_cast<double>(zstd_size));
  std::printf("compression ratio: %.2f : 1\n", static_cast<double>(text.size()) / static_cast<double>(ours_size));

  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return 0;
}
