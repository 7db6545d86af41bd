// Helpers of the game scene's notices: each notice is an element of its own, shown while it has a
// text and hidden while it has none, so no notice hides another or the message line.
#pragma once

#include <cmath>
#include <optional>
#include <string>

#include "platform/game_object.h"
#include "platform/text.h"
#include "protocol/wire_records.h"

namespace pursuit {

// A notice is a box (a backdrop) holding its label.
inline void SetNotice(GameObject* box, const std::string& text) {
  if (!box)
    return;
  if (Text* label = box->GetComponentInChildren<Text>(true))
    label->text = text;
  box->SetActive(!text.empty());
}

inline std::string NoticeText(GameObject* box) {
  Text* label = box ? box->GetComponentInChildren<Text>(true) : nullptr;
  return label ? label->text : std::string();
}

// The local player's entry of a game-state answer, or nullptr.
inline const Player* FindOwnPlayer(const GameData& game, const std::optional<std::string>& id) {
  if (!game.Players || !id)
    return nullptr;
  for (const Player& p : *game.Players) {
    if (p.id && *p.id == *id)
      return &p;
  }
  return nullptr;
}

// Whole seconds as a player reads them: "45 s", "3 min 5 s".
inline std::string DurationText(double seconds) {
  const long total = seconds > 0 ? std::lround(std::floor(seconds)) : 0;
  if (total < 60)
    return std::to_string(total) + " s";
  return std::to_string(total / 60) + " min " + std::to_string(total % 60) + " s";
}

}  // namespace pursuit
