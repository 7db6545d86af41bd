// A real engine whose HTTP client is the libcurl one, a loopback backend, and a component to
// run request tasks on: the setting of the request-layer tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "engine_harness.h"
#include "loopback_server.h"
#include "platform/curl/curl_http_client.h"
#include "protocol/azure_function.h"

namespace pursuit::testing {

class Host : public Component {};

class RestFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    h.LoadScene("S", [&](Scene& s) { host = &s.CreateRoot("Host").AddComponent<Host>(); });
  }

  // Runs frames until the condition holds; false after 10 s of wall-clock time.
  bool RunUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline)
        return false;
      h.Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  bool RunUntilIdle() {
    return RunUntil([&] { return host->RunningTaskCount() == 0; });
  }

  AzureFunction Endpoint(const std::string& name, std::vector<std::string> keys) const {
    return {Link{server.Url("/api")}, name, std::move(keys)};
  }
  bool Logged(LogLevel level, const std::string& text) {
    for (const LogEntry& e : h.log().Entries()) {
      if (e.level == level && e.text == text)
        return true;
    }
    return false;
  }

  // Declared in this order so that the engine (and the requests its tasks hold) goes first.
  LoopbackServer server;
  CurlHttpClient client{{"Pursuit/test", "", 16 * 1024 * 1024}};
  EngineHarness h{1.0 / 60, &client};
  Host* host = nullptr;
};

}  // namespace pursuit::testing
