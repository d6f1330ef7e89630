// Helpers of the services' unit tests: a host without a window, a reply
// that keeps its answer, and a fresh temporary folder per test.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "lib/temp_dir.hpp"
#include "shell/app.hpp"
#include "shell/shell.hpp"

namespace tarnwick::shell::services::testing {

class FakeHost final : public ServiceHost {
 public:
  explicit FakeHost(std::filesystem::path data_dir = {}, bool automation = false)
      : data_dir_(std::move(data_dir)), automation_(automation) {
    config_.product_name = "Tarnwick";
    config_.version = "0.1.1";
    config_.identifier = "org.example.test";
  }
  std::string data_dir() const override { return data_dir_.string(); }
  const AppConfig& config() const override { return config_; }
  void* native_window() const override { return nullptr; }
  void* native_view() const override { return nullptr; }
  bool automation() const override { return automation_; }

 private:
  std::filesystem::path data_dir_;
  bool automation_;
  AppConfig config_;
};

class KeptReply final : public Reply::Channel {
 public:
  void answer(std::string envelope) override { answers.push_back(nlohmann::json::parse(envelope)); }
  std::vector<nlohmann::json> answers;
};

// One call of one operation, answered at once (the service must run its
// work inline). `answer` is {"ok": ...} or {"err": ...}, null when the
// call got no answer; `taken` is what handle returned.
struct Answered {
  bool taken = false;
  nlohmann::json answer;
  std::size_t answers = 0;
};

inline Answered call(Service& service, std::string operation, nlohmann::json args = nlohmann::json::object()) {
  auto channel = std::make_shared<KeptReply>();
  Call c{"shell:" + std::string(service.name()) + "|" + operation, std::move(args), Reply(channel)};
  Answered result;
  result.taken = service.handle(operation, c);
  result.answers = channel->answers.size();
  if (!channel->answers.empty()) result.answer = channel->answers.front();
  return result;
}

using tarnwick::test_support::TempDir;

}  // namespace tarnwick::shell::services::testing
