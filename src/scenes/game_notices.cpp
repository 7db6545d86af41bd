/*
 * Builds the notice boxes under one element of the canvas and connects them to the game's answers.
 * Each component gets pointers to its hidden boxes, and one handler on getPlayerData passes every
 * answer on to the connection, role and keep-open components. PositionNotice gets no answers here.
 * For a watcher the building stops after the connection's boxes, with a handler of its own.
 */
#include "scenes/game_notices.h"

#include <string>

#include "game/client_script.h"
#include "game/connection_notice.h"
#include "game/keep_open_notice.h"
#include "game/position_notice.h"
#include "game/role_notice.h"
#include "scenes/ui_factory.h"

namespace pursuit {
namespace {

// Near-black for information, dark red for trouble.
constexpr Color kInfo{0.1f, 0.1f, 0.1f, 1};
constexpr Color kWarning{0.7f, 0.05f, 0.05f, 1};

// A light box with a label "Text", hidden until its component gives it a text.
GameObject& Notice(GameObject& parent, const std::string& name, float y, Vec2 size, float font,
                   Color color) {
  GameObject& box = parent.AddChild(name);
  Place(box, {0.5f, y}, size);
  Image& backdrop = box.AddComponent<Image>();
  backdrop.color = {0.98f, 0.96f, 0.9f, 0.9f};
  // Neither the box nor its label takes taps, so a notice does not block a control beneath it.
  backdrop.raycastTarget = false;
  Text& label = MakeText(box, "Text", "", font, {0.5f, 0.5f}, size);
  label.color = color;
  label.raycastTarget = false;
  box.SetActive(false);
  return box;
}

}  // namespace

GameObject& BuildGameNotices(GameObject& canvas, ClientScript& client, const ClientConfig& config,
                             bool forPlayer) {
  // The same interval that ClientScript gets in the game scene.
  const auto interval = static_cast<float>(config.intervals.ClientScript);
  // The components stay active while their boxes come and go.
  GameObject& notices = canvas.AddChild("Notices");
  auto& connection = notices.AddComponent<ConnectionNotice>();
  connection.interval = interval;
  connection.ConnectionText = &Notice(notices, "ConnectionText", 0.365f, {1000, 70}, 42, kWarning);
  connection.PositionAgeText =
      &Notice(notices, "PositionAgeText", 0.322f, {1000, 56}, 32, kWarning);
  if (!forPlayer) {
    // The answer's content is ignored: its arrival alone tells the notice that the connection
    // works.
    client.getPlayerData.restEvent.Add([&connection](const auto&) { connection.Answered(); });
    return notices;
  }

  auto& role = notices.AddComponent<RoleNotice>();
  role.RoleText = &Notice(notices, "RoleText", 0.83f, {700, 56}, 34, kInfo);
  role.RoleIntroText = &Notice(notices, "RoleIntroText", 0.6f, {1000, 200}, 84, kInfo);
  auto& keepOpen = notices.AddComponent<KeepOpenNotice>();
  keepOpen.interval = interval;
  keepOpen.KeepOpenText = &Notice(notices, "KeepOpenText", 0.7f, {1000, 80}, 34, kInfo);
  keepOpen.WakeLockText = &Notice(notices, "WakeLockText", 0.155f, {1000, 90}, 30, kWarning);
  keepOpen.AwayText = &Notice(notices, "AwayText", 0.225f, {1000, 150}, 32, kWarning);
  auto& position = notices.AddComponent<PositionNotice>();
  position.PositionText = &Notice(notices, "PositionText", 0.285f, {1000, 80}, 32, kWarning);

  // The captured references name the components themselves, not this function's locals, so they
  // hold after it returns, for as long as the notices element lives.
  client.getPlayerData.restEvent.Add([&role, &keepOpen, &connection](const auto& game) {
    connection.Answered();
    role.ShowRole(game);
    keepOpen.CheckPlayer(game);
  });
  return notices;
}

}  // namespace pursuit
