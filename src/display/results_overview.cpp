/*
 * Turns the given paths into line objects and key rows, and moves a separate orthographic camera
 * over them. SetPaths rebuilds both from paths_ and reframes at once if the view is open;
 * otherwise Open does the framing. While open, LateUpdate turns touches into panning and zooming.
 * Framing and pinching both set the camera's size through SetZoom, which keeps it within the
 * limits and the line widths in step with it.
 */
#include "display/results_overview.h"

#include <algorithm>
#include <limits>

#include "platform/engine.h"
#include "platform/image.h"
#include "platform/line_renderer.h"
#include "platform/rect_transform.h"
#include "platform/text.h"
#include "protocol/number_format.h"

namespace pursuit {
namespace {

constexpr float kCameraDistance = 10;
constexpr float kRowHeight = 46;

// Both anchors sit at one point, so the size is the element's own and doesn't stretch with its
// parent.
RectTransform& PlaceAt(GameObject& object, Vec2 anchor, Vec2 size, Vec2 offset) {
  auto& rect = object.AddComponent<RectTransform>();
  rect.anchorMin = anchor;
  rect.anchorMax = anchor;
  rect.sizeDelta = size;
  rect.anchoredPosition = offset;
  return rect;
}

}  // namespace

std::string KilometresText(float metres, char separator) {
  return FormatFixed(metres / 1000.0, 2, separator) + " km";
}

// Starts from the closed state, whichever objects the scene was saved with switched on.
void ResultsOverview::Awake() {
  Close();
}

void ResultsOverview::SetPaths(std::vector<Path> paths) {
  paths_ = std::move(paths);
  BuildLines();
  BuildKey();
  if (open_)
    FrameAll();
}

// The new lines get no width here; SetZoom gives it when the view is next framed.
void ResultsOverview::BuildLines() {
  if (!pathsRoot)
    return;
  for (const auto& child : pathsRoot->children())
    child->Destroy();
  for (const Path& p : paths_) {
    GameObject& line = pathsRoot->AddChild("Path " + p.name);
    auto& renderer = line.AddComponent<LineRenderer>();
    renderer.positions = p.points;
    renderer.startColor = p.color;
    renderer.endColor = p.color;
  }
}

void ResultsOverview::BuildKey() {
  if (!key)
    return;
  for (const auto& child : key->children())
    child->Destroy();
  const char separator = engine().device().DecimalSeparator();
  // Rows hang from the top edge of the key: with a height of 46 and the offset of 2, their centres
  // lie at -25, -71, -117 and so on.
  float y = -kRowHeight / 2;
  for (const Path& p : paths_) {
    GameObject& row = key->AddChild("KeyRow " + p.name);
    PlaceAt(row, {0.5f, 1}, {1000, kRowHeight}, {0, y - 2});
    GameObject& swatch = row.AddChild("Colour");
    PlaceAt(swatch, {0.05f, 0.5f}, {60, 32}, {});
    auto& colour = swatch.AddComponent<Image>();
    colour.color = p.color;
    colour.raycastTarget = false;
    GameObject& label = row.AddChild("Text");
    PlaceAt(label, {0.55f, 0.5f}, {880, kRowHeight}, {});
    auto& text = label.AddComponent<Text>();
    text.text = p.name + "  " + p.role + "  " + KilometresText(p.metres, separator);
    text.fontSize = 30;
    text.color = {0.1f, 0.1f, 0.1f, 1};
    text.raycastTarget = false;
    y -= kRowHeight;
  }
}

// The game's objects go off before this view's camera comes on, and Close works the other way
// round, so the two cameras don't overlap during the switch.
void ResultsOverview::Open() {
  for (const auto& object : gameView) {
    if (object)
      object->SetActive(false);
  }
  if (camera)
    camera->gameObject().SetActive(true);
  if (pathsRoot)
    pathsRoot->SetActive(true);
  if (panel)
    panel->SetActive(true);
  open_ = true;
  FrameAll();
}

void ResultsOverview::Close() {
  if (camera)
    camera->gameObject().SetActive(false);
  if (pathsRoot)
    pathsRoot->SetActive(false);
  if (panel)
    panel->SetActive(false);
  for (const auto& object : gameView) {
    if (object)
      object->SetActive(true);
  }
  open_ = false;
}

void ResultsOverview::FrameAll() {
  if (!camera)
    return;
  constexpr float kHuge = std::numeric_limits<float>::max();
  Vec2 low{kHuge, kHuge};
  Vec2 high{-kHuge, -kHuge};
  for (const Path& p : paths_) {
    for (const Vec3& point : p.points) {
      low = {std::min(low.x, point.x), std::min(low.y, point.y)};
      high = {std::max(high.x, point.x), std::max(high.y, point.y)};
    }
  }
  // Without a single point the bounds are still inverted, and the camera stays where it was.
  if (low.x > high.x)
    return;
  const float share = kViewTop - kViewBottom;
  const float aspect = camera->aspect();
  // The orthographic size is half the view's height, and the band takes 0.4 of that height. Paths
  // 800 high and 400 wide at an aspect of 0.5 need 800 / 0.8 = 1000 for the height and 400 / 1 =
  // 400 for the width; the larger wins, and the margin makes it 1150.
  const float size = std::max((high.y - low.y) / (2 * share), (high.x - low.x) / (2 * aspect));
  SetZoom(size * kMargin);
  // Read back because SetZoom may have clamped it; the shift below must fit the real size. At 1150
  // the lift of 0.04 lowers the camera by 92 units, which raises the paths on the screen.
  const float s = camera->orthographicSize;
  // The framed band's middle lies above the screen's middle by this much of the screen height.
  const float lift = (kViewTop + kViewBottom) / 2 - 0.5f;
  const Vec2 centre{(low.x + high.x) / 2, (low.y + high.y) / 2};
  camera->transform().SetPosition({centre.x, centre.y - lift * 2 * s, -kCameraDistance});
  camera->transform().SetRotation(0);
}

void ResultsOverview::SetZoom(float size) {
  if (!camera)
    return;
  camera->orthographicSize = std::clamp(size, zoomMin, zoomMax);
  if (pathsRoot) {
    // Widths are in world units, so they must grow with the view: a size of 1000 gives 16.
    const float width = camera->orthographicSize * 2 * kLineShare;
    for (const auto& child : pathsRoot->children()) {
      if (auto* line = child->GetComponent<LineRenderer>())
        line->width = width;
    }
  }
}

void ResultsOverview::LateUpdate() {
  if (open_ && camera)
    PanAndZoom();
}

void ResultsOverview::PanAndZoom() {
  const auto& touches = engine().touches();
  const Vec2 screen = engine().screenSize();
  if (screen.y <= 0)
    return;
  // At a size of 1000 on a screen 2000 pixels high, one pixel is one unit. The camera moves
  // against the finger, so the paths follow it.
  const float unitsPerPixel = 2 * camera->orthographicSize / screen.y;
  Transform& t = camera->transform();
  if (touches.size() == 1) {
    const Vec2 d = touches[0].deltaPosition;
    const Vec3 at = t.position();
    t.SetPosition({at.x - d.x * unitsPerPixel, at.y - d.y * unitsPerPixel, at.z});
    return;
  }
  if (touches.size() != 2)
    return;
  // The point between the fingers stays under them while the view zooms.
  const Touch& a = touches[0];
  const Touch& b = touches[1];
  const float before = ((a.position - a.deltaPosition) - (b.position - b.deltaPosition)).Length();
  const float now = (a.position - b.position).Length();
  // Fingers at one point give no ratio: the division would fail or the size would drop to nothing.
  if (before <= 0 || now <= 0)
    return;
  const Vec2 middle = (a.position + b.position) * 0.5f;
  const Vec3 pinned = camera->ScreenToWorldPoint({middle.x, middle.y, 0});
  // Fingers spreading from 200 to 400 pixels apart halve the size. The world point under their
  // middle is taken before and after, and the camera moves by the difference.
  SetZoom(camera->orthographicSize * before / now);
  const Vec3 moved = camera->ScreenToWorldPoint({middle.x, middle.y, 0});
  const Vec3 at = t.position();
  t.SetPosition({at.x + pinned.x - moved.x, at.y + pinned.y - moved.y, at.z});
}

}  // namespace pursuit
