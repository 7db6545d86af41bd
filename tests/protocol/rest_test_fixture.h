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

  bool RunUntil(const std::function<bool()>& condition) { return h.RunUntil(condition); }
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
