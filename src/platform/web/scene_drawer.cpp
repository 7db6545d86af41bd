/*
 * Turns the engine's current state into one frame of draw commands, back to front. With a main
 * camera, WorldPass draws the map, then sprites, lines and names in sorting order, then the map's
 * credit; without one, a background map takes their place. The canvases follow in both cases, so
 * the user interface covers the world. Positions reach the draw list in screen pixels, and later
 * commands paint over earlier ones, so the order of calls is the only depth there is.
 */
#include "platform/web/scene_drawer.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>

#include "platform/button.h"
#include "platform/camera.h"
#include "platform/canvas.h"
#include "platform/cell_grid.h"
#include "platform/engine.h"
#include "platform/image.h"
#include "platform/input_field.h"
#include "platform/line_renderer.h"
#include "platform/map_view.h"
#include "platform/rect_transform.h"
#include "platform/slider.h"
#include "platform/sprite_renderer.h"
#include "platform/text.h"
#include "platform/toggle.h"
#include "platform/web/label_spreader.h"
#include "platform/world_text.h"

namespace pursuit {
namespace {

// World objects are drawn in sorting order; lines and texts have none of their own.
constexpr int kLineOrder = 3;
// A sprite with a sortingOrder above 50 covers names, and one above 3 covers lines; on a tie the
// order of collection decides.
constexpr int kWorldTextOrder = 50;
constexpr float kAttributionSize = 26;
constexpr float kFieldTextSize = 40;
constexpr float kFieldPadding = 16;
const Color kSliderFill{0.95f, 0.75f, 0.2f, 1};
const Color kToggleOn{0.2f, 0.65f, 0.3f, 1};
const Color kToggleOff{0.55f, 0.55f, 0.55f, 1};
const Color kFieldText{0.1f, 0.1f, 0.1f, 1};
// Names on the map keep their players' colours, however light; a black outline round the
// letters gives every one of them at least 4.5:1 against the light ground and tiles.
const Color kNameOutline{0, 0, 0, 1};
// A name's extent on screen, in font sizes: an average letter's width, a line's height.
constexpr float kLetterWidth = 0.6f;
constexpr float kNameHeight = 1.2f;
constexpr float kNameGap = 2;  // pixels between names moved apart

// Counts UTF-8 characters by skipping continuation bytes, whose top two bits are 10: "é" takes two
// bytes but counts once. Counting bytes would reserve too much width for accented names.
std::size_t CodePoints(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

Vec2 Flat(Vec3 v) {
  return {v.x, v.y};
}

Color Dimmed(Color c) {
  return {c.r * 0.6f, c.g * 0.6f, c.b * 0.6f, c.a};
}

// The ground, then the map's tiles round a view centred on eye, through project (world to
// screen pixels).
template <class Project>
void DrawMapTiles(const Engine& engine, const MapView& map, Vec3 eye, float orthographicSize,
                  const DrawSettings& settings, Project project, DrawList& out) {
  const Vec2 screen = engine.screenSize();
  out.FillRect({0, 0, screen.x, screen.y}, settings.ground);
  const int level = map.ZoomForView(orthographicSize, screen.y, settings.tilePixels);
  const float aspect = screen.y > 0 ? screen.x / screen.y : 1;
  for (const MapTile& tile : map.TilesAround(eye, orthographicSize, aspect, level)) {
    const Vec2 northWest = project({tile.southWest.x, tile.northEast.y, 0});
    const Vec2 northEast = project({tile.northEast.x, tile.northEast.y, 0});
    const Vec2 southWest = project({tile.southWest.x, tile.southWest.y, 0});
    // Edges go out as vectors from the north-west corner, so a tile stays in shape when project
    // turns the view. Unturned, a tile 256 pixels wide has east (256, 0) and south (0, -256), as y
    // points up.
    out.Tile(tile.url, northWest, northEast - northWest, southWest - northWest);
  }
}

void DrawAttribution(const Engine& engine, const std::string& credit, DrawList& out) {
  const Vec2 screen = engine.screenSize();
  // An estimate, since text cannot be measured here: 20 bytes give 26 * 0.55 * 20 + 24 = 310
  // pixels. It counts bytes, so a character such as © adds more than one letter's width.
  const float width = kAttributionSize * 0.55f * static_cast<float>(credit.size()) + 24;
  const Rect r{screen.x - width, 0, width, kAttributionSize * 1.5f};
  out.FillRect(r, {1, 1, 1, 0.75f});
  out.Label(credit, r, kAttributionSize, {0.15f, 0.15f, 0.15f, 1}, false);
}

// With no camera (the menus), a map still shows, north up round its own position: the menu
// breathes it by its scale.
void DrawBackgroundMap(const Engine& engine, const DrawSettings& settings, DrawList& out) {
  for (const MapView* map : engine.FindObjectsOfType<MapView>()) {
    if (!map->isActiveAndEnabled())
      continue;
    const Vec3 eye = map->transform().position();
    const Vec2 screen = engine.screenSize();
    const float pixelsPerUnit = screen.y / (2 * settings.backgroundMapSize);
    DrawMapTiles(
        engine, *map, eye, settings.backgroundMapSize, settings,
        [&](Vec3 world) {
          return Vec2{screen.x / 2 + (world.x - eye.x) * pixelsPerUnit,
                      screen.y / 2 + (world.y - eye.y) * pixelsPerUnit};
        },
        out);
    if (!map->attribution().empty())
      DrawAttribution(engine, map->attribution(), out);
    // Another map would paint its ground over this one, so the first active map ends the search.
    return;
  }
}

// Draws the world as one camera sees it. It keeps references to its arguments, so it must not
// outlive them, and it serves a single Run: items_ is only appended to, so a second Run would draw
// every item twice.
class WorldPass {
 public:
  WorldPass(const Engine& engine, const Camera& camera, const DrawSettings& settings, DrawList& out)
      : engine_(engine), camera_(camera), settings_(settings), out_(out) {
    const float height = engine.screenSize().y;
    // orthographicSize is half the visible height in world units: 1000 pixels at size 5 give 100
    // pixels a unit. A size of 0 or less gives scale 0 instead of a division by zero.
    pixelsPerUnit_ = camera.orthographicSize > 0 ? height / (2 * camera.orthographicSize) : 0;
    turn_ = camera.transform().rotation();
  }

  void Run() {
    out_.Clear(camera_.backgroundColor);
    const MapView* shownMap = nullptr;
    for (const MapView* map : engine_.FindObjectsOfType<MapView>()) {
      if (!map->isActiveAndEnabled())
        continue;
      DrawMap(*map);
      // Each map first fills the whole screen with ground, so the last one drawn is the one on
      // show and the one to credit.
      shownMap = map;
    }
    CollectWorld();
    std::stable_sort(items_.begin(), items_.end(),
                     [](const Item& a, const Item& b) { return a.order < b.order; });
    // Needs the collected items, and must come before DrawItem, which looks up each name's place.
    PlaceNames();
    for (const Item& item : items_)
      DrawItem(item);
    if (shownMap && !shownMap->attribution().empty())
      DrawAttribution(engine_, shownMap->attribution(), out_);
  }

 private:
  struct Item {
    int order;
    const Component* component;
  };

  Vec2 ToScreen(Vec3 world) const { return Flat(camera_.WorldToScreenPoint(world)); }

  void DrawMap(const MapView& map) {
    DrawMapTiles(
        engine_, map, camera_.transform().position(), camera_.orthographicSize, settings_,
        [this](Vec3 world) { return ToScreen(world); }, out_);
  }

  void CollectWorld() {
    engine_.ForEachObject([&](GameObject& o) {
      if (!o.activeInHierarchy())
        return;
      for (const auto& c : o.components()) {
        if (!c->isActiveAndEnabled())
          continue;
        if (auto* sprite = dynamic_cast<const SpriteRenderer*>(c.get()))
          items_.push_back({sprite->sortingOrder, sprite});
        else if (dynamic_cast<const LineRenderer*>(c.get()))
          items_.push_back({kLineOrder, c.get()});
        else if (dynamic_cast<const WorldText*>(c.get()))
          items_.push_back({kWorldTextOrder, c.get()});
      }
    });
  }

  float FontPixels(const WorldText& text) const {
    return text.fontSize * text.transform().lossyScale().y * pixelsPerUnit_;
  }

  // Where each name is drawn: at its own place, or moved just clear of the names it would
  // cover, so that players standing together keep readable names.
  void PlaceNames() {
    // boxes and owners run in parallel. SpreadLabels moves the boxes without reordering them, so
    // index i still means the same name afterwards.
    std::vector<Rect> boxes;
    std::vector<const Component*> owners;
    for (const Item& item : items_) {
      auto* text = dynamic_cast<const WorldText*>(item.component);
      if (!text || text->text.empty())
        continue;
      const float size = FontPixels(*text);
      const Vec2 at = ToScreen(text->transform().position());
      // A four-letter name at size 20 takes 0.6 * 20 * 4 = 48 by 24 pixels, centred on its point.
      const float width = kLetterWidth * size * static_cast<float>(CodePoints(text->text));
      const float height = kNameHeight * size;
      boxes.push_back({at.x - width / 2, at.y - height / 2, width, height});
      owners.push_back(text);
    }
    SpreadLabels(boxes, kNameGap);
    names_.clear();
    for (std::size_t i = 0; i < boxes.size(); ++i)
      names_[owners[i]] = {boxes[i].x + boxes[i].width / 2, boxes[i].y + boxes[i].height / 2};
  }

  void DrawItem(const Item& item) {
    const Transform& t = item.component->transform();
    if (auto* sprite = dynamic_cast<const SpriteRenderer*>(item.component)) {
      if (!sprite->sprite)
        return;
      const Vec3 scale = t.lossyScale();
      // The camera's own turn is taken off: an object at 90 degrees seen by a camera at 30 is
      // drawn at 60.
      out_.Sprite(sprite->sprite->path, ToScreen(t.position()),
                  {scale.x * pixelsPerUnit_, scale.y * pixelsPerUnit_}, t.rotation() - turn_,
                  sprite->color);
    } else if (auto* line = dynamic_cast<const LineRenderer*>(item.component)) {
      if (line->positions.size() < 2)
        return;
      points_.clear();
      for (const Vec3 p : line->positions)
        points_.push_back(ToScreen(p));
      out_.Line(points_, line->width * pixelsPerUnit_, line->startColor, line->endColor);
    } else if (auto* text = dynamic_cast<const WorldText*>(item.component)) {
      if (text->text.empty())
        return;
      const float size = FontPixels(*text);
      // at() throws for a missing key; PlaceNames skips the same empty texts as the check above,
      // so each text that gets here has an entry.
      const Vec2 at = names_.at(text);
      // Wide enough for a name; the page centres the text on the point.
      out_.Label(text->text, {at.x - 20 * size, at.y - size, 40 * size, 2 * size}, size,
                 text->color, false, kNameOutline);
    }
  }

  const Engine& engine_;
  const Camera& camera_;
  const DrawSettings& settings_;
  DrawList& out_;
  float pixelsPerUnit_ = 0;
  float turn_ = 0;
  std::vector<Item> items_;
  std::vector<Vec2> points_;
  std::unordered_map<const Component*, Vec2> names_;  // screen centre of each name
};

// Components draw in the order they sit on the object, so a background image has to come before
// the text on it. Without a RectTransform the object draws nothing itself, but its children are
// still walked.
void DrawElement(const GameObject& o, DrawList& out) {
  const auto* rt = o.GetComponent<RectTransform>();
  if (!rt)
    return;
  const Rect r = rt->ScreenRect();
  const auto* button = o.GetComponent<Button>();
  // Only a Button on this same object dims it; a label on a child object keeps its colour.
  const bool dim = button && !button->interactable;
  for (const auto& c : o.components()) {
    if (!c->isActiveAndEnabled())
      continue;
    if (auto* image = dynamic_cast<const Image*>(c.get())) {
      const Color color = dim ? Dimmed(image->color) : image->color;
      // A picture is sent with its whole rectangle and the fraction to show, while a plain fill is
      // narrowed here: 200 pixels at 0.25 become 50.
      const float fill = std::clamp(image->fillAmount, 0.0f, 1.0f);
      if (image->sprite)
        out.Picture(image->sprite->path, r, color, fill);
      else if (fill > 0)
        out.FillRect({r.x, r.y, r.width * fill, r.height}, color);
    } else if (auto* text = dynamic_cast<const Text*>(c.get())) {
      if (!text->text.empty())
        out.Label(text->text, r, text->fontSize, dim ? Dimmed(text->color) : text->color, false);
    } else if (auto* grid = dynamic_cast<const CellGrid*>(c.get())) {
      out.Cells(r, grid->color, grid->columns, grid->cells);
    } else if (auto* slider = dynamic_cast<const Slider*>(c.get())) {
      out.FillRect({r.x, r.y, r.width * slider->normalizedValue(), r.height}, kSliderFill);
    } else if (auto* toggle = dynamic_cast<const Toggle*>(c.get())) {
      // At height 50 the box is 30 pixels a side, 10 in from the left, top and bottom. In a narrow
      // element the width caps the side.
      const float side = std::min(r.height * 0.6f, r.width);
      const Rect box{r.x + r.height * 0.2f, r.y + (r.height - side) / 2, side, side};
      out.FillRect(box, toggle->isOn() ? kToggleOn : kToggleOff);
    } else if (auto* field = dynamic_cast<const InputField*>(c.get())) {
      // Padding takes 32 pixels in all, so a narrower field gets width 0 rather than a negative
      // one.
      out.Label(field->text(),
                {r.x + kFieldPadding, r.y, std::max(0.0f, r.width - 2 * kFieldPadding), r.height},
                kFieldTextSize, field->interactable ? kFieldText : Dimmed(kFieldText), true);
    }
  }
}

void DrawCanvases(const Engine& engine, DrawList& out) {
  std::vector<const Canvas*> canvases;
  for (const Canvas* c : engine.FindObjectsOfType<Canvas>()) {
    if (c->isActiveAndEnabled())
      canvases.push_back(c);
  }
  // Lower orders are drawn first and end up underneath; equal ones keep the order they were found
  // in.
  std::stable_sort(canvases.begin(), canvases.end(), [](const Canvas* a, const Canvas* b) {
    return a->sortingOrder < b->sortingOrder;
  });
  // A canvas inside another is drawn with its own order, not again with its parent's.
  auto walk = [&](auto& self, const GameObject& o) -> void {
    // An inactive object hides its whole subtree. The Canvas test would also stop at a canvas's
    // own root, which is why the loop below draws the root itself and walks only its children.
    if (!o.activeInHierarchy() || o.GetComponent<Canvas>())
      return;
    DrawElement(o, out);
    for (const auto& child : o.children())
      self(self, *child);
  };
  for (const Canvas* c : canvases) {
    const GameObject& root = c->gameObject();
    DrawElement(root, out);
    for (const auto& child : root.children())
      walk(walk, *child);
  }
}

}  // namespace

// The list is emptied first, so the same one can be handed in each frame, but its contents must be
// read before the next call.
void DrawScene(const Engine& engine, const DrawSettings& settings, DrawList& out) {
  out.Reset();
  if (const Camera* camera = Camera::Main(engine))
    WorldPass(engine, *camera, settings, out).Run();
  else {
    out.Clear(settings.background);
    DrawBackgroundMap(engine, settings, out);
  }
  DrawCanvases(engine, out);
}

}  // namespace pursuit
