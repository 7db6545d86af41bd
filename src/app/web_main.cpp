// The browser build: the real engine and scenes on the page's canvas, with the browser's
// location, compass, touch, storage and fetch. The page's script (web/host.js) drives it: it
// starts the host with the server's configuration and calls a frame per animation frame.
#include <emscripten.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "menu/menu_group.h"
#include "menu/menu_script.h"
#include "menu/session.h"
#include "platform/debug_log.h"
#include "platform/engine.h"
#include "platform/headless/object_dump.h"
#include "platform/input_field.h"
#include "platform/touch_queue.h"
#include "platform/web/scene_drawer.h"
#include "platform/web/web_canvas.h"
#include "platform/web/web_compass.h"
#include "platform/web/web_device.h"
#include "platform/web/web_http_client.h"
#include "platform/web/web_location_service.h"
#include "platform/web/web_preference_store.h"
#include "platform/web/web_text_entry.h"
#include "protocol/client_config.h"
#include "scenes/scene_list.h"
#include "scenes/watch_scene.h"

using namespace pursuit;

namespace {

// A scene load or removal is spread over this many frames, as on a phone.
constexpr int kSceneOperationFrames = 3;

// The services and the engine of one page. Members go in reverse order: the text entry, then
// the engine, then the services it ran on.
struct WebHost {
  explicit WebHost(ClientConfig c) : config(std::move(c)) {
    engine = std::make_unique<Engine>(Services{clock, log, device, location, compass, touches,
                                               preferences, http, WebCanvasSize()});
    engine->scenes().SetOperationFrames(kSceneOperationFrames);
    RegisterScenes(engine->scenes(), config);
    text = std::make_unique<WebTextEntry>(*engine);
  }

  // A join link's code: the join-with-code screen opens with it once the main menu is up.
  void OpenJoinLink() {
    if (joinCode.empty())
      return;
    MenuScript* menu = engine->FindObjectOfType<MenuScript>();
    if (!menu || !menu->menuGroup || menu->menuGroup->CurrentMenu() != menu->menuStart)
      return;
    menu->MenuJoinWithCodeClicked();
    InputField* field = menu->JoinCodeInputControl
                            ? menu->JoinCodeInputControl->GetComponentInChildren<InputField>(true)
                            : nullptr;
    if (field)
      field->SetText(joinCode);
    joinCode.clear();
  }

  ClientConfig config;
  SystemClock clock;
  DebugLog log;
  WebDevice device;
  WebLocationService location;
  WebCompass compass;
  TouchQueue touches;
  WebPreferenceStore preferences;
  WebHttpClient http;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<WebTextEntry> text;
  DrawSettings drawing;
  DrawList drawList;
  std::string joinCode;
};

std::unique_ptr<WebHost> host;

char* NewString(const std::string& text) {
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

}  // namespace

extern "C" {

// Starts the game with the configuration the page fetched from its server; baseUrl and
// catchHost are pointed back at the page's own origin. Returns an error text (to free), or
// nullptr. A watch key (a watch link's code or game id) opens that game's watcher's page
// instead of the menu.
EMSCRIPTEN_KEEPALIVE char* pursuit_start(const char* configText, const char* origin,
                                         const char* pageHost, const char* joinCode,
                                         const char* watchKey) {
  try {
    nlohmann::json doc = nlohmann::json::parse(configText);
    std::string base = doc.value("baseUrl", "");
    // Keep the configured path ("/api"), on the page's origin.
    const auto scheme = base.find("://");
    const auto path = scheme == std::string::npos ? std::string::npos : base.find('/', scheme + 3);
    doc["baseUrl"] = std::string(origin) + (path == std::string::npos ? "" : base.substr(path));
    doc["catchHost"] = pageHost;
    doc["caFile"] = "";  // the browser trusts what it trusts
    host = std::make_unique<WebHost>(ParseClientConfig(doc.dump(), "client.json"));
    host->joinCode = joinCode;
    if (*watchKey) {
      Session::Of(*host->engine).watchKey = watchKey;
      if (!host->engine->scenes().LoadSceneAsync(kWatchScene))
        return NewString("the watch scene could not be loaded");
      return nullptr;
    }
    if (!host->engine->scenes().LoadSceneAsync(0))
      return NewString("the start-up scene could not be loaded");
    return nullptr;
  } catch (const std::exception& e) {
    host.reset();
    return NewString(e.what());
  }
}

// Ends the game: the engine takes every scene down through the normal destroy path while the
// page's services still exist. pursuit_start may start a new one.
EMSCRIPTEN_KEEPALIVE void pursuit_stop() {
  host.reset();
}

// One frame; draws it unless the page is hidden.
EMSCRIPTEN_KEEPALIVE void pursuit_frame(int draw) {
  if (!host)
    return;
  host->engine->SetScreenSize(WebCanvasSize());
  host->engine->Frame();
  host->text->Sync();
  host->OpenJoinLink();
  if (draw) {
    DrawScene(*host->engine, host->drawing, host->drawList);
    PresentDrawList(host->drawList);
  }
}

// A pointer in engine pixels: 0 down, 1 move, 2 up, 3 cancelled.
EMSCRIPTEN_KEEPALIVE void pursuit_pointer(int phase, int id, float x, float y) {
  if (!host)
    return;
  switch (phase) {
    case 0:
      host->touches.TouchDown(id, {x, y});
      break;
    case 1:
      host->touches.TouchMove(id, {x, y});
      break;
    case 2:
      host->touches.TouchUp(id, {x, y});
      host->text->Released({x, y});
      break;
    default:
      host->touches.TouchCancel(id, {x, y});
  }
}

EMSCRIPTEN_KEEPALIVE void pursuit_text_changed(const char* value) {
  if (host)
    host->text->Changed(value);
}

EMSCRIPTEN_KEEPALIVE void pursuit_text_ended(int submitted) {
  if (host)
    host->text->Ended(submitted != 0);
}

// The headless runner's dump of the running game, as JSON Lines (to free).
EMSCRIPTEN_KEEPALIVE char* pursuit_dump() {
  if (!host)
    return NewString("");
  std::ostringstream out;
  WriteDump(out, *host->engine,
            {host->device.GetPlatform(), host->device.vibrations(), host->device.keepScreenOn(),
             host->device.openedUrls()},
            nullptr);
  return NewString(out.str());
}

}  // extern "C"
