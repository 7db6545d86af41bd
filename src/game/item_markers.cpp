#include "game/item_markers.h"

#include <string_view>
#include <unordered_map>

#include "protocol/number_format.h"

namespace pursuit {

bool HoldsUnused(const ItemResponse& item, const std::optional<std::string>& playerId) {
  return item.activated == 0 && item.ownerId && playerId && *item.ownerId == *playerId;
}

std::int32_t HeldCount(const std::vector<ItemResponse>& list,
                       const std::optional<std::string>& playerId) {
  std::int32_t held = 0;
  for (const ItemResponse& item : list)
    held += HoldsUnused(item, playerId) ? 1 : 0;
  return held;
}

const ItemResponse* FirstHeld(const std::vector<ItemResponse>& list,
                              const std::optional<std::string>& playerId) {
  for (const ItemResponse& item : list) {
    if (HoldsUnused(item, playerId))
      return &item;
  }
  return nullptr;
}

bool SyncItemMarkers(std::vector<Handle<ItemController>>& items, ItemMarkerIndex& index,
                     const std::vector<ItemResponse>& list,
                     const std::optional<std::string>& playerId,
                     const std::function<void(const ItemResponse&)>& create) {
  // Markers by id (kept from the last answer while the markers are the same), each id
  // compared as text in a fixed buffer; a marker that an activated item names is kept, instead
  // of walking one list per element of the other. Markers made for this answer are found by
  // a later item of the same id.
  index.Sync(items);
  std::unordered_map<std::string_view, std::size_t> made;
  std::vector<bool> kept(items.size(), false);
  bool holds = false;
  for (const ItemResponse& item : list) {
    holds = holds || HoldsUnused(item, playerId);
    if (item.activated != 1)
      continue;
    const Uuid::Text text = item.itemId.ToText();
    const std::string_view id(text.data(), text.size());
    const std::size_t found = index.Find(id);
    if (found != ItemMarkerIndex::npos) {
      kept[found] = true;
      continue;
    }
    if (made.contains(id))
      continue;
    const std::size_t before = items.size();
    create(item);
    if (items.size() > before) {
      made.try_emplace(items.back()->itemId, before);
      kept.push_back(true);
    }
  }
  KeepMarkers(items, kept, [](const ItemController&) {});
  return holds;
}

ItemController* MakeItemMarker(const GameMap& map, const ItemResponse& item, DebugLog& log) {
  log.Info("Trying to create an item");
  if (item.itemType != 0)
    return nullptr;
  log.Info("Item is a PoisonBomb");
  if (item.activated != 1)
    return nullptr;
  log.Info("item PoisonBomb is activated!!!");
  ItemController* marker = map.Make<ItemController>(
      kPoisonMarkerTemplate, log,
      "the \"Poison\" template must hold an ItemController and \"MapWorld\" must exist");
  if (!marker)
    return nullptr;
  marker->itemId = item.itemId.ToString();
  marker->ActivatedTime = item.activateTime;
  log.Info(LogText({"ITEMS longitude, latitude: ", FormatGeneral(item.longitude, 7), "  ",
                    FormatGeneral(item.latitude, 7)}));
  const Vec3 W = map.WorldPosition(item.latitude, item.longitude);
  log.Info(LogText({"ITEMS WORLDPOS x, y: ", FormatGeneral(W.x, 7), "  ", FormatGeneral(W.y, 7)}));
  marker->transform().localPosition = {W.x, W.y, 0};
  marker->MoveInstant({W.x, W.y});
  return marker;
}

}  // namespace pursuit
