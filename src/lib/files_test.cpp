/*
 * Tests replace_file against kills, concurrent saves, permissions and special files, in both the
 * unnamed-first and the named-first way. The first four bytes of a content_of content give its
 * save number and the rest follow from that number. This lets is_complete tell a file holding
 * exactly one save's bytes from a torn or mixed one. Kill tests fork a child that saves in a loop,
 * and ChildKiller kills and reaps it on every way out.
 */
#include "lib/files.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "lib/temp_dir.hpp"

namespace tarnwick::files {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using test_support::TempDir;

std::string read_raw(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_raw(const std::string& path, std::string_view content) { std::ofstream(path, std::ios::binary) << content; }

std::span<const std::uint8_t> span_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string error_of(const Status& s) { return s ? "<ok>" : s.error(); }

// The content of save number `k`: its number first, then bytes that follow
// from it, so that any file can be told complete (exactly one save's bytes)
// or not.
std::string content_of(std::uint32_t k, std::size_t size) {
  std::string text(size, '\0');
  // The seed differs for each k. Adding 1 keeps k = 0 from seeding zero, which the xorshift steps
  // would leave at zero forever.
  std::uint64_t state = 0x9E3779B97F4A7C15ull * (k + 1);
  // Only whole 8-byte words are filled, so a size that is not a multiple of 8 leaves its tail as
  // zeros.
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    std::memcpy(text.data() + i, &state, 8);
  }
  // The first four bytes are overwritten with k, least significant byte first, which is how
  // is_complete decodes it: k = 258 gives the bytes 2, 1, 0, 0.
  for (int i = 0; i < 4; ++i) text[i] = static_cast<char>(k >> (8 * i));
  return text;
}

bool is_complete(const std::string& file, std::size_t size) {
  const std::string text = read_raw(file);
  if (text.size() != size) return false;
  std::uint32_t k = 0;
  for (int i = 0; i < 4; ++i) k |= static_cast<std::uint32_t>(static_cast<unsigned char>(text[i])) << (8 * i);
  // Regenerating the content from the decoded number catches a file that mixes two saves: its head
  // names one save, and the rest must match that save exactly.
  return text == content_of(k, size);
}

// Kills a child with SIGKILL and reaps it when it goes out of scope.
struct ChildKiller {
  pid_t pid;
  ~ChildKiller() {
    // SIGKILL gives the child no chance to finish the save it is in. waitpid then reaps it,
    // retrying when a signal interrupts the wait.
    kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  }
};

// ---- Interrupted saves ---------------------------------------------------------

TEST(ReplaceFile, SavesKilledAtRandomMomentsLeaveNoTemporaryBehind) {
  // A child saves one content after another and is killed with SIGKILL at a
  // random moment within about one and a half saves; many times over. Takes
  // a few seconds (each round is one or two saves of 2 MiB with fsync).
  constexpr std::size_t size = 2 << 20;
  constexpr int kills = 50;
  struct Case {
    const char* what;
    TempFile temp;
    bool incomplete_names_allowed;  // a named temporary exists while it is written
  };
  const Case cases[] = {
      {"unnamed first", TempFile::unnamed, false},
      {"named first", TempFile::named, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string target = dir.file("site.tw");

    // How long one save takes here, to spread the kills over a save.
    const std::string sample = content_of(0, size);
    const auto start = std::chrono::steady_clock::now();
    // The three timed saves also create the target, so every round starts with a complete file on
    // disk.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(replace_file(target, span_of(sample), c.temp));
    const auto save_us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count() / 3;

    std::mt19937 random(12345);
    // For example, three saves taking 60 ms in all give save_us = 20000, so kill moments range
    // from 0 to 30000 microseconds. The max with 1 keeps the range valid when a save is too fast
    // to measure.
    std::uniform_int_distribution<long> moment(0, std::max<long>(1, save_us * 3 / 2));
    int incomplete_seen = 0, names_seen = 0;
    for (int round = 0; round < kills; ++round) {
      // The pipe starts the parent's sleep only once the child has built its contents, so the
      // delay covers saving time only.
      int ready[2];
      ASSERT_EQ(pipe(ready), 0);
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        close(ready[0]);
        // The contents are made before the first save starts.
        std::vector<std::string> contents;
        // Each round uses new save numbers, round * 3 + 1 through round * 3 + 3, so round 2 writes
        // saves 7, 8 and 9.
        for (std::uint32_t k = 1; k <= 3; ++k) contents.push_back(content_of(round * 3 + k, size));
        (void)!write(ready[1], "r", 1);
        for (;;) {
          for (const auto& content : contents) (void)replace_file(target, span_of(content), c.temp);
        }
      }
      close(ready[1]);
      {
        // Killed and waited for on every way out, a failed assertion included.
        ChildKiller killer{child};
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        // Leaving this block runs ChildKiller, so the kill lands right after this random sleep.
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
      }

      ASSERT_TRUE(is_complete(target, size)) << "round " << round;
      for (const auto& name : dir.entries()) {
        if (name == "site.tw") continue;
        ASSERT_EQ(name.rfind(".site.tw.tmp-", 0), 0u) << name;
        ++names_seen;
        if (!is_complete(dir.file(name), size)) ++incomplete_seen;
      }
    }
    std::printf("%s: one save %ld us; after %d kills %d temporaries seen, %d of them half-written\n", c.what,
                static_cast<long>(save_us), kills, names_seen, incomplete_seen);
    // Only the named way may leave a half-written temporary, because its temporary has a name
    // while it is being written. The unnamed way gives the file a name only after fsync.
    if (!c.incomplete_names_allowed) {
      EXPECT_EQ(incomplete_seen, 0) << "half-written temporaries seen";
    }
    // Whatever a killed save left, the next save clears it.
    ASSERT_TRUE(replace_file(target, span_of(sample), c.temp));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"site.tw"});
    EXPECT_EQ(read_raw(target), sample);
  }
}

TEST(ReplaceFile, AbandonedTemporariesOfTheTargetAreRemovedOthersKept) {
  for (TempFile temp : {TempFile::unnamed, TempFile::named}) {
    TempDir dir;
    // Each kept name fails one of the clean-up's tests: four fail by their name, one by being a
    // symbolic link, and one by a lock someone holds.
    const std::string kept[] = {
        ".site.tw.tmp-abc",      // not six characters
        ".site.tw.tmp-abc12-",   // not letters and digits
        ".other.tw.tmp-AbC123",  // another file's
        "site.tw.tmp-AbC123",    // not hidden
        ".site.tw.tmp-Held01",   // a save in progress holds it
        ".site.tw.tmp-Link01",   // a symbolic link, not a file
    };
    for (const auto& name : kept) write_raw(dir.file(name), "other");
    // The link replaces the plain file written under that name. It points at the unhidden sibling,
    // whose content must stay "other".
    fs::remove(dir.file(".site.tw.tmp-Link01"));
    fs::create_symlink("site.tw.tmp-AbC123", dir.path() / ".site.tw.tmp-Link01");
    // Dead01 and Dead02 match the pattern and nobody holds them, so the save must remove both,
    // whether half-written or empty.
    write_raw(dir.file(".site.tw.tmp-Dead01"), "half");
    write_raw(dir.file(".site.tw.tmp-Dead02"), "");
    const int held = open(dir.file(".site.tw.tmp-Held01").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // Holding the exclusive lock here looks to the clean-up like a live save, so its non-blocking
    // lock attempt fails and the file is kept.
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    ASSERT_TRUE(replace_file(dir.file("site.tw"), span_of("new"), temp));
    close(held);
    std::vector<std::string> expected(std::begin(kept), std::end(kept));
    expected.emplace_back("site.tw");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.entries(), expected);
    EXPECT_EQ(read_raw(dir.file("site.tw")), "new");
    // The link's target is untouched because the clean-up opens entries with O_NOFOLLOW, which
    // refuses the link, so nothing behind it is locked or removed.
    EXPECT_EQ(read_raw(dir.file("site.tw.tmp-AbC123")), "other");
  }
}

TEST(ReplaceFile, ConcurrentSavesBothWaysAllSucceedAndLeaveOneWholeFile) {
  // Each save's clean-up runs while the others' temporaries exist: it must
  // take none of them away.
  constexpr std::size_t size = 64 * 1024;
  for (TempFile temp : {TempFile::unnamed, TempFile::named}) {
    TempDir dir;
    const std::string target = dir.file("race.tw");
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // Eight threads, each with its own save number, save 20 times each. The final file may be any
    // single thread's save, but it must be whole, and no temporary may remain.
    for (std::uint32_t i = 0; i < 8; ++i) {
      threads.emplace_back([&, i] {
        const std::string content = content_of(i, size);
        for (int round = 0; round < 20; ++round) {
          if (!replace_file(target, span_of(content), temp)) ++failures;
        }
      });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(is_complete(target, size));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"race.tw"});
  }
}

// ---- Permissions ------------------------------------------------------------------

// Runs `body` as the user `nobody` in a child (the test runs as root) or as
// the current user; returns the failures it reports, empty when none.
std::string run_as_unprivileged_user(const std::function<std::string()>& body) {
  if (geteuid() != 0) return body();
  int report[2];
  if (pipe(report) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child < 0) return "fork failed";
  // The child drops its supplementary groups, then its group, then its user. setgid has to come
  // before setuid, since a process that is no longer root cannot change its group.
  if (child == 0) {
    close(report[0]);
    const passwd* nobody = getpwnam("nobody");
    std::string failures = "cannot become nobody";
    // geteuid is checked again, so a drop that left the process as root reports "cannot become
    // nobody" instead of letting the body pass.
    if (nobody != nullptr && setgroups(0, nullptr) == 0 && setgid(nobody->pw_gid) == 0 && setuid(nobody->pw_uid) == 0 &&
        geteuid() != 0) {
      failures = body();
    }
    (void)!write(report[1], failures.data(), failures.size());
    _exit(0);
  }
  // The parent must close its copy of the write end, or the read loop below would never see end of
  // file.
  close(report[1]);
  std::string failures;
  char buffer[512];
  for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) failures.append(buffer, n);
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return failures;
}

TEST(ReplaceFile, AFileTheUserMayNotWriteIsRefusedAndKept) {
  TempDir dir;
  struct Case {
    const char* name;
    fs::perms mode;
    bool owned_by_user;
    const char* expected;
  };
  // A read-only file owned by the user is refused with EACCES, and so is a file of another owner
  // that gives others no write bit. A file the owner may write is replaced.
  const Case cases[] = {
      {"read-only.tw", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, true,
       "Permission denied (os error 13)"},
      {"others.tw", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read, false,
       "Permission denied (os error 13)"},
      {"writable.tw", fs::perms::owner_read | fs::perms::owner_write, true, "<ok>"},
  };
  const passwd* nobody = getpwnam("nobody");
  if (geteuid() == 0 && nobody == nullptr) GTEST_SKIP() << "no user nobody to drop to";
  const bool root = geteuid() == 0;
  if (root) {
    // As root, the folder is given to nobody so that the dropped child can create temporaries in
    // it.
    ASSERT_EQ(chown(dir.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  }
  for (const auto& c : cases) {
    write_raw(dir.file(c.name), "old");
    if (root && c.owned_by_user) {
      ASSERT_EQ(chown(dir.file(c.name).c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    // Without root, a file cannot be given to another owner, so that case is skipped here and in
    // the checks below.
    if (!root && !c.owned_by_user) continue;  // cannot give a file away
    fs::permissions(dir.file(c.name), c.mode);
  }
  const std::string failures = run_as_unprivileged_user([&] {
    std::string found;
    for (const auto& c : cases) {
      if (!root && !c.owned_by_user) continue;
      for (TempFile temp : {TempFile::unnamed, TempFile::named}) {
        const std::string result = error_of(replace_file(dir.file(c.name), span_of("new"), temp));
        // Failures are gathered as text because the body may run in a forked child, where gtest
        // assertions would not reach the parent.
        if (result != c.expected) found += std::string(c.name) + ": " + result + "\n";
      }
    }
    return found;
  });
  EXPECT_EQ(failures, "");
  for (const auto& c : cases) {
    if (!root && !c.owned_by_user) continue;
    EXPECT_EQ(read_raw(dir.file(c.name)), std::string(c.expected) == "<ok>" ? "new" : "old") << c.name;
    // The replaced file keeps its mode as well, since replace_file copies the old permission bits
    // onto the new file.
    EXPECT_EQ(fs::status(dir.file(c.name)).permissions() & fs::perms::all, c.mode) << c.name;
  }
  EXPECT_EQ(dir.entries().size(), std::size(cases)) << "no temporary left";
}

TEST(ReplaceFile, RootReplacesAReadOnlyFileAsItWouldWriteIt) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  TempDir dir;
  const std::string path = dir.file("read-only.tw");
  write_raw(path, "old");
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  for (TempFile temp : {TempFile::unnamed, TempFile::named}) {
    // Missing write bits do not stop root, so the file is replaced yet keeps its read-only mode.
    ASSERT_TRUE(replace_file(path, span_of("new"), temp));
    EXPECT_EQ(read_raw(path), "new");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"read-only.tw"});
}

// ---- What replacing keeps -----------------------------------------------------------

TEST(ReplaceFile, BothWaysKeepModeFollowLinksWriteFifosAndLeaveTheOldFileOnFailure) {
  for (TempFile temp : {TempFile::unnamed, TempFile::named}) {
    TempDir dir;
    const std::string real = dir.file("real.tw");
    write_raw(real, "old");
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The link names real.tw relative to the folder. replace_file resolves it with realpath and
    // replaces real.tw, so link.tw itself stays a link.
    fs::create_symlink("real.tw", dir.path() / "link.tw");
    ASSERT_TRUE(replace_file(dir.file("link.tw"), span_of("via link"), temp));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.tw"));
    EXPECT_EQ(read_raw(real), "via link");
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // A FIFO is written in place: a reader gets the bytes, the FIFO stays.
    const std::string fifo = dir.file("pipe.tw");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // Opening a FIFO for writing blocks until a reader opens it, so the reader runs on its own
    // thread before the save starts.
    std::thread reader([&] { received = read_raw(fifo); });
    EXPECT_TRUE(replace_file(fifo, span_of("through the fifo"), temp));
    reader.join();
    EXPECT_EQ(received, "through the fifo");
    EXPECT_TRUE(fs::is_fifo(fifo));

    // A missing folder, and a regular file used as a folder, fail with the system's own wording.
    // real.tw keeps its content and no entries are added.
    EXPECT_EQ(error_of(replace_file(dir.file("missing/new.tw"), span_of("x"), temp)),
              "No such file or directory (os error 2)");
    EXPECT_EQ(error_of(replace_file(dir.file("real.tw/new.tw"), span_of("x"), temp)), "Not a directory (os error 20)");
    EXPECT_EQ(read_raw(real), "via link");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"link.tw", "pipe.tw", "real.tw"}));
  }
}

}  // namespace
}  // namespace tarnwick::files
