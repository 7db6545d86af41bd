// The real menu scene on a real engine whose HTTP client is the libcurl one, against a loopback
// backend that records every call and answers each function as the test tells it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "engine_harness.h"
#include "platform/rect_transform.h"
#include "loopback_server.h"
#include "menu/menu_group.h"
#include "menu/menu_script.h"
#include "menu/players_joined_script.h"
#include "menu/session.h"
#include "platform/button.h"
#include "platform/curl/curl_http_client.h"
#include "platform/input_field.h"
#include "platform/text.h"
#include "protocol/client_config.h"
#include "scenes/menu_scene.h"

namespace pursuit::testing {

struct Call {
  std::string method;
  std::string function;
  std::map<std::string, std::string> query;
  std::string body;
};

class RecordingBackend {
 public:
  using Reply = std::function<std::string(const Call&)>;

  RecordingBackend() {
    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
      Call call{req.method, req.matches[1], {}, req.body};
      for (const auto& [k, v] : req.params)
        call.query[k] = v;
      std::string body;
      {
        std::lock_guard lock(mutex_);
        calls_.push_back(call);
        const auto it = answers_.find(call.function);
        if (it != answers_.end())
          body = it->second(call);
      }
      res.set_content(body, "application/json");
    };
    server.routes().Get(R"(/api/(\w+))", handle);
    server.routes().Post(R"(/api/(\w+))", handle);
    server.Start();
  }

  void Answer(const std::string& function, Reply answer) {
    std::lock_guard lock(mutex_);
    answers_[function] = std::move(answer);
  }
  void AnswerWith(const std::string& function, std::string body) {
    Answer(function, [body](const Call&) { return body; });
  }
  std::vector<Call> Calls(const std::string& function) const {
    std::lock_guard lock(mutex_);
    std::vector<Call> out;
    for (const Call& c : calls_) {
      if (c.function == function)
        out.push_back(c);
    }
    return out;
  }

  LoopbackServer server;

 private:
  mutable std::mutex mutex_;
  std::vector<Call> calls_;
  std::map<std::string, Reply> answers_;
};

// The shipped configuration aimed at the loopback backend.
inline ClientConfig LoopbackConfig(const TempDir& dir, const LoopbackServer& server) {
  std::ifstream in(PURSUIT_SHIPPED_CONFIG);
  nlohmann::json doc = nlohmann::json::parse(in);
  doc["baseUrl"] = server.Url("/api");
  const auto path = dir.path() / "client.json";
  std::ofstream(path) << doc.dump();
  return LoadClientConfig(path);
}

class MenuSceneFixture : public ::testing::Test {
 protected:
  explicit MenuSceneFixture(Platform platform = Platform::Desktop)
      : h(1.0 / 60, &client, platform) {}

  void SetUp() override {
    h.engine().scenes().SetOperationFrames(3);
    // Stand-ins for the scenes the menu leads to.
    h.engine().scenes().Register("LoadingScreen", [](Scene&) {});
    h.engine().scenes().Register("GameScene", [this](Scene& s) {
      ++gameSceneLoads;
      s.CreateRoot("GameStandIn");
    });
  }

  void OpenMenu() {
    h.LoadScene("MenuScene", [this](Scene& s) { BuildMenuScene(s, config); });
    h.Frame();
    menu = h.engine().FindObjectOfType<MenuScript>();
    ASSERT_NE(menu, nullptr);
  }

  bool RunUntil(const std::function<bool()>& condition) { return h.RunUntil(condition); }
  // Runs frames covering `seconds` of the simulated clock, letting answers arrive meanwhile.
  void RunFor(double seconds) {
    const double end = h.engine().time().unscaledTime + seconds;
    while (h.engine().time().unscaledTime < end) {
      h.Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  bool RunUntilCalled(const std::string& function, std::size_t count = 1) {
    return RunUntil([&] { return backend.Calls(function).size() >= count; });
  }

  GameObject& Active(const std::string& name) {
    GameObject* o = h.engine().Find(name);
    EXPECT_TRUE(o && o->activeInHierarchy()) << name;
    return *o;
  }
  // A finger down and up on the control's centre, through the pointer router: a control that
  // something covers does not get the tap.
  void Tap(const std::string& name) {
    GameObject* o = h.engine().Find(name);
    ASSERT_TRUE(o && o->activeInHierarchy()) << "no active " << name;
    auto* rect = o->GetComponent<RectTransform>();
    ASSERT_NE(rect, nullptr) << name << " has no RectTransform";
    const Rect area = rect->ScreenRect();
    const Vec2 centre{area.x + area.width / 2, area.y + area.height / 2};
    GameObject* top = h.engine().pointers().TopMostAt(centre);
    bool onIt = false;
    for (GameObject* p = top; p && !onIt; p = p->parent())
      onIt = p == o;
    ASSERT_TRUE(onIt) << name << " is covered by " << (top ? top->Path() : "nothing");
    h.device().TouchDown(0, centre);
    h.Frame();
    h.device().TouchUp(0, centre);
    h.Frame();
  }
  void Type(const std::string& name, const std::string& text) {
    GameObject* o = h.engine().Find(name);
    ASSERT_TRUE(o && o->activeInHierarchy()) << "no active " << name;
    o->GetComponent<InputField>()->Type(text);
  }
  std::string Shown(const std::string& name) {
    GameObject* o = h.engine().Find(name);
    if (!o)
      return "<missing " + name + ">";
    if (auto* f = o->GetComponent<InputField>())
      return f->text();
    auto* t = o->GetComponentInChildren<Text>(true);
    return t ? t->text : "";
  }
  GameObject* Current() const { return menu->menuGroup->CurrentMenu(); }

  TempDir dir;
  RecordingBackend backend;
  ClientConfig config = LoopbackConfig(dir, backend.server);
  CurlHttpClient client{{"Pursuit/test", "", 16 * 1024 * 1024}};
  EngineHarness h;
  MenuScript* menu = nullptr;
  int gameSceneLoads = 0;
};

}  // namespace pursuit::testing
