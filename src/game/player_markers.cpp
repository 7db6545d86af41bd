/*
 * Matches an answer's players to the markers on the map, drops the markers no longer listed, makes
 * new ones and decides when a marker may jump at a reveal. DropStaleMarkers must sync the index,
 * match by position and only then prune, because pruning shifts the positions. What lasts from one
 * answer to the next, such as the index, the ghost sprite and the reveal count, is held by the
 * caller and passed in.
 */
#include "game/player_markers.h"

#include <cmath>
#include <limits>

#include "protocol/number_format.h"

namespace pursuit {

Color TableColor(const std::vector<Color>& table, std::int32_t colorIndex) {
  if (table.empty())
    return kOutlawColor;
  const auto size = static_cast<std::int32_t>(table.size());
  // A remainder takes the sign of the dividend, so the size is added before the second one: with 8
  // colours, -1 stays -1 and then becomes 7, while 9 becomes 1.
  return table[static_cast<std::size_t>(((colorIndex % size) + size) % size)];
}

Color MarkerColor(const std::vector<Color>& table, const Player& player) {
  return player.playertype == PlayerType::bountyHunter ? TableColor(table, player.colorIndex)
                                                       : kOutlawColor;
}

const std::vector<Player>& ListedPlayers(const GameData& gameData) {
  // Static because the list is returned by reference and must outlive the call.
  static const std::vector<Player> none;
  return gameData.Players ? *gameData.Players : none;
}

const Player* FindPlayer(const std::vector<Player>& list, const std::optional<std::string>& id) {
  for (const Player& p : list) {
    if (p.id && id && *p.id == *id)
      return &p;
  }
  return nullptr;
}

MarkerMatch MatchMarkers(const std::vector<Player>& list, std::size_t markers,
                         const std::function<std::size_t(std::string_view)>& find) {
  MarkerMatch match{std::vector<std::size_t>(list.size(), MarkerMatch::npos),
                    std::vector<bool>(markers, false)};
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::size_t found = find(list[i].id ? std::string_view(*list[i].id) : "");
    if (found == MarkerMatch::npos)
      continue;
    // Entries that share an id share one marker. A second marker with the same id is not found by
    // any entry, so it stays unlisted and is dropped.
    match.markerOf[i] = found;
    if (list[i].id)
      match.listed[found] = true;
  }
  return match;
}

std::vector<PlayerController*> DropStaleMarkers(std::vector<Handle<PlayerController>>& players,
                                                PlayerMarkerIndex& index,
                                                const std::vector<Player>& list, DebugLog& log) {
  // Each player's marker is found once, through an index of the markers by id kept from the
  // last answer while the markers are the same: one lookup per player, not a walk of the list.
  index.Sync(players);
  const MarkerMatch match =
      MatchMarkers(list, players.size(), [&](std::string_view id) { return index.Find(id); });
  const std::vector<PlayerController*> kept =
      KeepMarkers(players, match.listed,
                  [&](const PlayerController& marker) { log.Warning("DESTORYING " + marker.id); });
  std::vector<PlayerController*> markerOf(list.size(), nullptr);
  for (std::size_t i = 0; i < list.size(); ++i) {
    // The match holds positions from before the pruning, and kept is indexed the same way; players
    // has already closed its gaps. The marker found for an entry without an id comes out as
    // nothing unless another entry listed it.
    if (match.markerOf[i] != MarkerMatch::npos)
      markerOf[i] = kept[match.markerOf[i]];
  }
  return markerOf;
}

PlayerController* MakePlayerMarker(const GameMap& map, const Player& player, DebugLog& log) {
  PlayerController* marker = map.Make<PlayerController>(
      kPlayerMarkerTemplate, log,
      "the \"Player\" template must hold a PlayerController and \"MapWorld\" must exist");
  if (!marker)
    return nullptr;
  marker->id = player.id.value_or("");
  marker->playerName = player.playerName.value_or("");
  marker->playerType = player.playertype;
  const Vec3 W = map.WorldPosition(player.latitude, player.longitude);
  marker->transform().localPosition = {W.x, W.y, 0};
  return marker;
}

void CopyPlayerState(PlayerController& marker, const Player& player, const Resources& resources,
                     const Sprite*& ghost) {
  marker.isDead = player.isDead;
  if (player.isDead == 1) {
    if (SpriteRenderer* body = marker.GetSpriteRenderer()) {
      if (!ghost)
        ghost = resources.LoadSprite(kGhostSpritePath);
      body->sprite = ghost;
    }
  }
  marker.speed = player.speed;
}

std::optional<double> RevealPeriod(const StringMap& parameters) {
  const std::string* text = parameters.Find("paramRevealTime");
  return text ? ParseEitherDecimal(*text) : std::nullopt;
}

bool SeesLive(const Player& player, const Player* me) {
  return player.playertype == PlayerType::bountyHunter ||
         (me && me->playertype == PlayerType::outlaw);
}

// With head start 60 and period 30, clock 125 gives 65 / 30, so count 2: after a last count of 1
// that reveals, and clock 130 gives 2 again and does not. Starting from -1, the end of the head
// start reveals as count 0, and several periods missed between answers give one reveal.
Reveal NextReveal(double elapsed, std::int32_t headStart, double period, std::int32_t lastTime) {
  // The count is taken in 32-bit floats, as every client takes it, so that all agree.
  const float k = std::floor(static_cast<float>(elapsed - headStart) / static_cast<float>(period));
  // Negated rather than written as <= so that a NaN, from 0 / 0 at the very end of the head start,
  // reveals nothing.
  if (!(k > static_cast<float>(lastTime)))
    return {false, lastTime};
  // A period of 0 makes k infinite: no count can pass it, so every answer after the head start
  // reveals (and converting it would be undefined).
  if (k < static_cast<float>(std::numeric_limits<std::int32_t>::max()))
    return {true, static_cast<std::int32_t>(k)};
  return {true, lastTime};
}

}  // namespace pursuit
