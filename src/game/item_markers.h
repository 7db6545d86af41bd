// The items on the game map: what the local player holds, and one marker per activated poison
// bomb, kept in line with the last item list.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/item_controller.h"
#include "game/map_markers.h"
#include "game/marker_index.h"
#include "platform/debug_log.h"
#include "platform/handle.h"
#include "protocol/wire_records.h"

namespace pursuit {

inline constexpr const char* kPoisonMarkerTemplate = "Poison";

using ItemMarkerIndex = MarkerIndex<ItemController, &ItemController::itemId>;

// Whether `playerId` owns the item and has not used it yet.
bool HoldsUnused(const ItemResponse& item, const std::optional<std::string>& playerId);
std::int32_t HeldCount(const std::vector<ItemResponse>& list,
                       const std::optional<std::string>& playerId);
// The first item `playerId` holds unused, or none.
const ItemResponse* FirstHeld(const std::vector<ItemResponse>& list,
                              const std::optional<std::string>& playerId);

// Keeps one marker per activated item of `list`, by id: a listed one stays, a missing one is
// made with `create` (which appends it to `items`, or not), the rest go. Returns whether
// `playerId` holds an unused item.
bool SyncItemMarkers(std::vector<Handle<ItemController>>& items, ItemMarkerIndex& index,
                     const std::vector<ItemResponse>& list,
                     const std::optional<std::string>& playerId,
                     const std::function<void(const ItemResponse&)>& create);

// The marker of an activated poison bomb, placed at its position; nothing for any other item
// (each check in the log), or when the scene cannot make one.
ItemController* MakeItemMarker(const GameMap& map, const ItemResponse& item, DebugLog& log);

}  // namespace pursuit
