// Benchmark of saving and opening a large project file, against the same
// work done by the zstd command-line tool at level 3 (file in, file out).
//
//   tarnwick_tw_bench [SIZE_MB] [ROUNDS]     defaults: 50 MB, 9 rounds
//
// Each round runs our save, the tool's compression, our open and the tool's
// decompression one after the other, so that a change in the machine's load
// falls on both sides alike, and prints that round's figures and ratios
// ours/zstd. Then the medians of the rounds, and the steps of ours one by one
// with their page faults (first touches of fresh memory), including what
// open_tw does after the open: the answer's JSON text and its envelope. Not a
// test: nothing is asserted beyond the round trip.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/shell.hpp"
#include "tw/project_file.hpp"
#include "tw/sample_project_text.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tarnwick::tw;
using Clock = std::chrono::steady_clock;

struct Times {
  std::vector<double> wall_ms;
  std::vector<double> cpu_ms;  // user + system, of this process and of waited-for children
  std::vector<double> faults;  // minor page faults of this process

  double last_wall() const { return wall_ms.back(); }
};

struct Usage {
  double cpu_ms = 0;
  long faults = 0;
};

Usage usage_now() {
  Usage now;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage usage{};
    getrusage(who, &usage);
    for (const timeval& t : {usage.ru_utime, usage.ru_stime}) now.cpu_ms += t.tv_sec * 1e3 + t.tv_usec / 1e3;
    if (who == RUSAGE_SELF) now.faults = usage.ru_minflt;
  }
  return now;
}

void measure(Times& times, const std::function<void()>& work) {
  const Usage before = usage_now();
  const auto start = Clock::now();
  work();
  times.wall_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  const Usage after = usage_now();
  times.cpu_ms.push_back(after.cpu_ms - before.cpu_ms);
  times.faults.push_back(static_cast<double>(after.faults - before.faults));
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
  std::printf("%-24s %9.2f %9.2f %7.3f   %9.2f %9.2f %7.3f\n", what, wall, tool_wall, wall / tool_wall, cpu, tool_cpu,
              cpu / tool_cpu);
}

void print_step(const char* what, const Times& times) {
  std::printf("  %-34s %9.2f ms %9.0f page faults\n", what, median(times.wall_ms), median(times.faults));
}

// Takes the answer as the GTK backend would, and lets it go.
class DroppedAnswer final : public tarnwick::shell::Reply::Channel {
 public:
  void answer(std::string envelope) override { size = envelope.size(); }
  std::size_t size = 0;
};

// What open_tw answers for the text: its JSON text, then its envelope.
std::size_t answer_of(const ProjectText& text) {
  auto channel = std::make_shared<DroppedAnswer>();
  tarnwick::shell::Reply(channel).resolve_json_text(project_text_json(text.view()));
  return channel->size;
}

double load_average() {
  double load = 0;
  std::ifstream("/proc/loadavg") >> load;
  return load;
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

  std::printf("project text: %zu bytes (%.1f MiB), %d alternating rounds; load average %.2f\n", text.size(),
              text.size() / 1048576.0, rounds, load_average());
  std::printf("\n%-6s %28s   %28s   %s\n", "", "save: ours / zstd -3 (ratio)", "open: ours / zstd -d (ratio)",
              "open_tw to its answer (ratio to zstd -d)");

  // Whole commands against the tool, alternating.
  Times save, tool_save, open, tool_open, tool_nothing, road;
  ProjectText back;
  std::size_t answer_size = 0;
  for (int round = 0; round < rounds; ++round) {
    measure(save, [&] { must(bool(save_project(ours_path, text, key)), "save"); });
    measure(tool_save, [&] { run_shell("zstd -3 -q -f " + text_path + " -o " + zst_path); });
    measure(open, [&] { back = open_project(ours_path, key).value(); });
    measure(tool_open, [&] { run_shell("zstd -d -q -f " + zst_path + " -o " + back_path); });
    measure(road, [&] { answer_size = answer_of(open_project(ours_path, key).value()); });
    measure(tool_nothing, [&] { run_shell("zstd -q -V > /dev/null"); });
    std::printf("round %-2d %8.1f / %7.1f ms (%5.3f)   %8.1f / %7.1f ms (%5.3f)   %8.1f ms (%5.3f)\n", round + 1,
                save.last_wall(), tool_save.last_wall(), save.last_wall() / tool_save.last_wall(), open.last_wall(),
                tool_open.last_wall(), open.last_wall() / tool_open.last_wall(), road.last_wall(),
                road.last_wall() / tool_open.last_wall());
    std::fflush(stdout);
  }
  must(back == text, "round trip");
  const auto ours_size = fs::file_size(ours_path);
  const auto zstd_size = fs::file_size(zst_path);

  // Steps one by one.
  Times compress, encrypt, write, read, decrypt, decompress, check, json_text, envelope;
  Bytes compressed, sealed;
  LargeBuffer opened_frame;
  ProjectText decoded;
  for (int round = 0; round < rounds; ++round) {
    measure(compress, [&] { compressed = compress_project(text).value(); });
    measure(encrypt, [&] { sealed = encrypt_project(compressed, key); });
    measure(write, [&] { must(bool(write_project_file(ours_path, sealed)), "write"); });
    LargeBuffer file;
    measure(read, [&] { file = read_project_file(ours_path).value(); });
    measure(decrypt, [&] { opened_frame = decrypt_project(std::move(file), key).value(); });
    measure(decompress, [&] { decoded = decompress_project_text(opened_frame.bytes()).value(); });
    measure(check, [&] {
      must(bool(check_utf8({reinterpret_cast<const std::uint8_t*>(decoded.view().data()), decoded.size()})), "utf-8");
    });
    std::string answer_text;
    measure(json_text, [&] { answer_text = project_text_json(decoded.view()); });
    auto channel = std::make_shared<DroppedAnswer>();
    measure(envelope, [&] { tarnwick::shell::Reply(channel).resolve_json_text(std::move(answer_text)); });
  }

  std::printf("\nmedians of %d rounds; load average now %.2f\n", rounds, load_average());
  std::printf("%-24s %9s %9s %7s   %9s %9s %7s\n", "", "ours ms", "zstd ms", "ratio", "ours cpu", "zstd cpu", "ratio");
  print_pair("save (text -> file)", save, tool_save);
  print_pair("open (file -> text)", open, tool_open);
  print_pair("open_tw (file -> answer)", road, tool_open);
  std::printf("zstd tool start-up alone: %.2f ms wall, %.2f ms processor (included in its figures)\n",
              median(tool_nothing.wall_ms), median(tool_nothing.cpu_ms));
  std::printf("page faults of our open: %.0f; of open_tw to its answer (%zu bytes): %.0f\n", median(open.faults),
              answer_size, median(road.faults));
  std::printf("\nours, step by step (medians):\n");
  print_step("compress", compress);
  print_step("encrypt", encrypt);
  print_step("write + fsync + rename", write);
  print_step("read", read);
  print_step("decrypt", decrypt);
  print_step("decompress + utf-8 check", decompress);
  print_step("(utf-8 check alone)", check);
  print_step("answer's JSON text", json_text);
  print_step("answer's envelope", envelope);
  std::printf("\ncompressed size: ours %llu bytes (frame + 28), zstd -3 %llu bytes; ratio %.4f\n",
              static_cast<unsigned long long>(ours_size), static_cast<unsigned long long>(zstd_size),
              static_cast<double>(ours_size) / static_cast<double>(zstd_size));
  std::printf("compression ratio: %.2f : 1\n", static_cast<double>(text.size()) / static_cast<double>(ours_size));

  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return 0;
}
