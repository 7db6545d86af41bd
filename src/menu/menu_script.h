// The menu scene's controller. Its class-wide fields carry the chosen game from the menu into
// the game scene; the name codec is shared by everything that shows a player's name.
#pragma once

#include <string>
#include <string_view>

#include "platform/component.h"
#include "protocol/name_codec.h"
#include "protocol/string_map.h"

namespace pursuit {

class MenuScript : public Component {
 public:
  // Kept for the whole program run (main thread only).
  static inline std::string joinedGameId;
  static inline bool isClientGameCreator = false;
  static inline StringMap gameParameters;
  static inline bool gameCreatorIsRestarting = false;
  static inline std::string autoJoinNewGame;

  static std::string Base64Encode(std::string_view text) { return pursuit::Base64Encode(text); }
  static std::string Base64Decode(std::string_view encoded) {
    return pursuit::Base64Decode(encoded);
  }
};

}  // namespace pursuit
