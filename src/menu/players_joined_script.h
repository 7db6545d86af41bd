// The lobby's list of joined players. Its cross-scene list and palette (players, playerColors in
// the engine's Session) also colour the pings of the game scene.
#pragma once

#include <cstdint>
#include <vector>

#include "menu/session.h"
#include "platform/component.h"
#include "platform/handle.h"
#include "platform/vector_math.h"
#include "protocol/rest_send.h"
#include "protocol/wire_records.h"

namespace pursuit {

class PlayersJoinedScript : public Component {
 public:
  // The lobby palette by colour index.
  static const std::vector<Color>& Palette();
  static constexpr Color kOutlawColor{0, 0, 0, 1};
  // Shown for a colour index the palette does not have.
  static constexpr Color kUnknownColor{0.5f, 0.5f, 0.5f, 1};

  float interval = 1;  // seconds
  RestSEND sendSetOutlaw;
  // A hidden object built from the template of the same name; each button is a fresh copy.
  // Its children: 0 background image, 1 role icon image, 2 name label, 3 role label.
  Handle<GameObject> PlayerButtonTemplate;

  bool IntervalPassed() const;
  void Clear();
  void InstantiateButtons();
  void RefreshPlayerButtons();
  void ItemClicked(std::int32_t itemIndex);
  // The buttons that still exist.
  std::vector<GameObject*> PlayerButtons() const;

 protected:
  void OnEnable() override;
  void Start() override;
  void Update() override;

 private:
  // The engine's cross-scene state.
  Session& session() const { return Session::Of(engine()); }
  std::vector<Handle<GameObject>> playerButtons;
};

}  // namespace pursuit
