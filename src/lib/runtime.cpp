#include "lib/runtime.hpp"

#include <algorithm>
#include <mutex>

namespace tarnwick::runtime {

namespace {

unsigned logical_processors() { return std::max(1u, std::thread::hardware_concurrency()); }

// Leaked on purpose, like every run time here: the process ends with them.
Runtime* main_instance = nullptr;

}  // namespace

Runtime::Runtime(unsigned workers) : work_(context_.get_executor()) {
  if (workers == 0) workers = logical_processors();
  workers_.reserve(workers);
  for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { context_.run(); });
}

Runtime::~Runtime() {
  work_.reset();
  context_.stop();
  for (auto& worker : workers_) worker.join();
}

void build_main_runtime() { main_instance = new Runtime(); }

Runtime& main_runtime() { return *main_instance; }

Runtime& command_runtime() {
  static Runtime* instance = new Runtime();
  return *instance;
}

asio::thread_pool& blocking_pool() {
  static auto* pool = new asio::thread_pool(std::max(4u, logical_processors()));
  return *pool;
}

}  // namespace tarnwick::runtime
