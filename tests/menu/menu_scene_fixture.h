// The real menu scene on a real engine, against a scripted backend that records every call and
// answers each function as the test tells it, at the frame after the call.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine_harness.h"
#include "menu/menu_group.h"
#include "menu/menu_script.h"
#include "menu/players_joined_script.h"
#include "menu/session.h"
#include "platform/button.h"
#include "platform/input_field.h"
#include "platform/rect_transform.h"
#include "platform/text.h"
#include "protocol/client_config.h"
#include "scenes/menu_scene.h"
#include "scripted_http_client.h"

namespace pursuit::testing {

using Call = ScriptedHttpClient::Request;

class MenuSceneFixture : public ::testing::Test {
 protected:
  explicit MenuSceneFixture(Platform platform = Platform::Desktop)
      : h(1.0 / 60, &backend, platform) {}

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
  // Runs frames covering `seconds` of the simulated clock.
  void RunFor(double seconds) {
    const double end = h.engine().time().unscaledTime + seconds;
    while (h.engine().time().unscaledTime < end)
      h.Frame();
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

  ScriptedHttpClient backend;
  ClientConfig config = ScriptedHttpClient::Config(PURSUIT_SHIPPED_CONFIG);
  EngineHarness h;
  MenuScript* menu = nullptr;
  int gameSceneLoads = 0;
};

}  // namespace pursuit::testing
