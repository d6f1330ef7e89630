#include "lib/runtime.hpp"

#include <algorithm>
#include <mutex>

namespace tarnwick::runtime {

namespace {

unsigned logical_processors() { return std::max(1u, std::thread::hardware_concurrency()); }

// Leaked on purpose, like every run time here: the process ends with them.
Runtime* main_instance = nullptr;

}  // namespace

Runtime::Runtime(unsigned workers, const ThreadStarter& start_thread) : work_(context_.get_executor()) {
  if (workers == 0) workers = logical_processors();
  workers_.reserve(workers);
  try {
    for (unsigned i = 0; i < workers; ++i) {
      auto body = [this] { context_.run(); };
      workers_.push_back(start_thread ? start_thread(body) : std::thread(body));
    }
  } catch (...) {
    // A joinable thread left in workers_ would end the process in
    // std::terminate; stop the ones that run and let the caller report.
    work_.reset();
    context_.stop();
    for (auto& worker : workers_) {
      if (worker.joinable()) worker.join();
    }
    throw;
  }
}

Runtime::~Runtime() {
  work_.reset();
  context_.stop();
  for (auto& worker : workers_) worker.join();
}

void build_main_runtime(const ThreadStarter& start_thread) {
  auto runtime = std::make_unique<Runtime>(0, start_thread);
  main_instance = runtime.release();
}

Runtime& main_runtime() { return *main_instance; }

Runtime& command_runtime() {
  static Runtime* instance = new Runtime();
  return *instance;
}

Runtime& blocking_pool() {
  static auto* pool = new Runtime(std::max(4u, logical_processors()));
  return *pool;
}

}  // namespace tarnwick::runtime
