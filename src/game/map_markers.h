// What the game map's markers, items and paths are made on (the templates, the parent
// "MapWorld" and the map view that places them), and a marker list pruned to what the last
// answer still lists.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/debug_log.h"
#include "platform/game_object.h"
#include "platform/handle.h"
#include "platform/map_view.h"
#include "platform/resources.h"
#include "platform/vector_math.h"

namespace pursuit {

struct GameMap {
  const Resources& resources;
  GameObject* world;    // "MapWorld"
  const MapView* view;  // on "Map"

  // Where a latitude and longitude lie on the map. Without a map view nothing can be placed:
  // the scene is set up wrongly, which throws.
  Vec3 WorldPosition(float latitude, float longitude) const;

  // A copy of the template `name` under the world, or nothing (with `error` in the log) when
  // the world is missing or the copy lacks a T: a scene set up wrongly, not an answer's fault.
  template <class T>
  T* Make(const std::string& name, DebugLog& log, const std::string& error) const {
    GameObject* made = world ? resources.Instantiate(name, *world) : nullptr;
    T* component = made ? made->GetComponent<T>() : nullptr;
    if (!component)
      log.Error(error);
    return component;
  }
};

// Keeps, in their order, the markers whose `keep` is set; the others are destroyed (`onDrop`
// runs first), and a marker destroyed from elsewhere drops out as well. The result holds, for
// each former position, the marker kept there or nothing.
template <class T, class OnDrop>
std::vector<T*> KeepMarkers(std::vector<Handle<T>>& markers, const std::vector<bool>& keep,
                            OnDrop&& onDrop) {
  std::vector<T*> kept(markers.size(), nullptr);
  std::size_t left = 0;
  for (std::size_t i = 0; i < markers.size(); ++i) {
    if (!markers[i])
      continue;
    if (!keep[i]) {
      onDrop(*markers[i].Get());
      markers[i]->gameObject().Destroy();
      continue;
    }
    kept[i] = markers[i];
    markers[left++] = markers[i];
  }
  markers.resize(left);
  return kept;
}

}  // namespace pursuit
