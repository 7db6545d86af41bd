// The players' markers on the game map: the colour table, which marker belongs to which listed
// player, and where a marker goes (live, or for a hunter watching the Outlaw, only at reveals).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/map_markers.h"
#include "game/marker_index.h"
#include "game/player_controller.h"
#include "platform/debug_log.h"
#include "platform/handle.h"
#include "platform/resources.h"
#include "platform/vector_math.h"
#include "protocol/string_map.h"
#include "protocol/wire_records.h"

namespace pursuit {

// The game scene's own colour table, by colorIndex (the lobby has another).
inline constexpr std::array<Color, 8> kPlayerColorTable{{{1, 0, 0, 1},
                                                         {0, 0, 1, 1},
                                                         {0, 1, 0, 1},
                                                         {1, 0.92156863f, 0.015686275f, 1},
                                                         {0, 1, 1, 1},
                                                         {0.5f, 0.5f, 0.5f, 1},
                                                         {1, 0, 1, 1},
                                                         {1, 1, 1, 1}}};
inline constexpr Color kOutlawColor{0, 0, 0, 1};

// The marker's template, and the body of a dead player's marker.
inline constexpr const char* kPlayerMarkerTemplate = "Player";
inline constexpr const char* kGhostSpritePath = "Sprites/ghost";

// The colour of a table index. An index outside the table wraps round it (modulo its size), so
// a ninth player or a stray index still gets a distinct hunter colour; an empty table gives
// the Outlaw's black.
Color TableColor(const std::vector<Color>& table, std::int32_t colorIndex);
// A player's colour on the map and on its path: the table's for a hunter, black for the Outlaw.
Color MarkerColor(const std::vector<Color>& table, const Player& player);

// The answer's players; an absent list counts as empty.
const std::vector<Player>& ListedPlayers(const GameData& gameData);

// The first listed player with this id, or none.
const Player* FindPlayer(const std::vector<Player>& list, const std::optional<std::string>& id);

// Which marker each listed player has, and which markers a listed player still names.
struct MarkerMatch {
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  std::vector<std::size_t> markerOf;  // per listed player: its marker's position, or npos
  std::vector<bool> listed;           // per marker: some listed player names it
};

// `find` gives the position among `markers` of the first live marker with an id, or npos. A
// player without an id is looked up as "" but names no marker, so a marker with an empty id
// is never kept for it.
MarkerMatch MatchMarkers(const std::vector<Player>& list, std::size_t markers,
                         const std::function<std::size_t(std::string_view)>& find);

using PlayerMarkerIndex = MarkerIndex<PlayerController, &PlayerController::id>;
static_assert(PlayerMarkerIndex::npos == MarkerMatch::npos);

// Destroys the markers of players the answer no longer lists (with "DESTORYING" and the id in
// the log). The result holds, for each listed player, its kept marker or nothing.
std::vector<PlayerController*> DropStaleMarkers(std::vector<Handle<PlayerController>>& players,
                                                PlayerMarkerIndex& index,
                                                const std::vector<Player>& list, DebugLog& log);

// A new marker of `player`, placed at its position, or nothing when the scene cannot make one.
PlayerController* MakePlayerMarker(const GameMap& map, const Player& player, DebugLog& log);

// A player's state on its marker: its speed, and the ghost's body once dead (for good). The
// ghost's picture is loaded into `ghost` on first need.
void CopyPlayerState(PlayerController& marker, const Player& player, const Resources& resources,
                     const Sprite*& ghost);

// The reveal period, "paramRevealTime" with either decimal mark, or none.
std::optional<double> RevealPeriod(const StringMap& parameters);

// Whether this client sees `player` where it is now: every hunter, and everyone when the local
// player is the Outlaw. Otherwise the Outlaw is shown only at the reveals.
bool SeesLive(const Player& player, const Player* me);

// A hunter's view of the Outlaw at game clock `elapsed`, with head start `headStart` and
// reveal period `period`: whether the marker jumps now, and the reveal count to keep.
struct Reveal {
  bool now = false;
  std::int32_t lastTime = -1;
};
Reveal NextReveal(double elapsed, std::int32_t headStart, double period, std::int32_t lastTime);

}  // namespace pursuit
