// The program's asynchronous run times.
//
// Threads:
// - main thread: the process's first thread; runs the shell's event loop, the
//   web view and dispatch_command. Never blocks on I/O.
// - main runtime: one worker per logical processor; the network services
//   (UDP channel, HTTP file service) run here.
// - command runtime: the same shape, created on first use; every asynchronous
//   command of the page runs here as one coroutine.
// - blocking pool: threads for file I/O and cipher work, reached from command
//   coroutines through run_blocking.
#pragma once

#include <functional>
#include <memory>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace tarnwick::runtime {

namespace asio = boost::asio;

// Starts one thread running `body`; throws std::system_error when it cannot
// (tests give one that fails on purpose).
using ThreadStarter = std::function<std::thread(std::function<void()> body)>;

// A multi-threaded run time: an io_context with a fixed set of workers that
// live until the process ends. Nothing ever stops it.
class Runtime {
 public:
  // Starts `workers` threads (0: one per logical processor). When a thread
  // cannot be started, the ones already started are stopped and joined and
  // the error (std::system_error) is thrown.
  explicit Runtime(unsigned workers = 0, const ThreadStarter& start_thread = {});
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  ~Runtime();

  asio::io_context& context() { return context_; }
  asio::io_context::executor_type executor() { return context_.get_executor(); }

 private:
  asio::io_context context_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  std::vector<std::thread> workers_;
};

// Built by the program entry; throws if it cannot be built.
void build_main_runtime(const ThreadStarter& start_thread = {});
Runtime& main_runtime();

// Created on first use; throws (again at the next use) if it cannot be.
Runtime& command_runtime();
Runtime& blocking_pool();

// Runs `job` on the blocking pool and resumes the calling coroutine on its own
// executor with the job's result.
template <class Job>
asio::awaitable<std::invoke_result_t<Job>> run_blocking(Job job) {
  using R = std::invoke_result_t<Job>;
  // Named, not a temporary inside the co_await: GCC 12 destroys such a
  // temporary twice when it owns memory.
  auto task = [job = std::move(job)]() mutable -> asio::awaitable<R> { co_return job(); };
  co_return co_await asio::co_spawn(blocking_pool().executor(), std::move(task), asio::use_awaitable);
}

}  // namespace tarnwick::runtime
