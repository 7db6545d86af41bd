/*
 * Moves the strip of pages with the finger and, on release, lets it glide to a resting place.
 * During a drag the strip's offset is set straight from the distance to the press point; the
 * release picks the target, and Update then interpolates towards it each frame until the next
 * drag. startPosition serves both phases: first the strip's place when the drag began, then the
 * start of the glide.
 */
#include "display/tutorial_script.h"

#include <algorithm>
#include <cmath>

#include "loading/scene_loader.h"
#include "platform/engine.h"
#include "platform/rect_transform.h"

namespace pursuit {

Vec3 TutorialScript::StripPosition() const {
  if (!strip)
    return {};
  return {strip->anchoredPosition.x, strip->anchoredPosition.y, 0};
}

void TutorialScript::SetStripPosition(Vec3 position) {
  if (strip)
    strip->anchoredPosition = {position.x, position.y};
}

float TutorialScript::ScreenWidth() const {
  return engine().screenSize().x;
}

void TutorialScript::Awake() {
  strip = GetComponent<RectTransform>();
  // Equal ends give Update a way of zero, so the strip stays where the scene put it until a drag
  // moves it.
  lastPosition = startPosition = endPosition = StripPosition();
}

void TutorialScript::Start() {
  panelLocation = StripPosition();
  totalPages = kPages;
}

void TutorialScript::OnBeginDrag(const PointerEventData&) {
  dragging = true;
  startPosition = StripPosition();
}

void TutorialScript::OnDrag(const PointerEventData& data) {
  const float difference = data.pressPosition.x - data.position.x;
  SetStripPosition({startPosition.x - difference, startPosition.y, startPosition.z});
}

void TutorialScript::OnEndDrag(const PointerEventData& data) {
  dragging = false;
  endDragTime = static_cast<float>(engine().time().unscaledTime);
  // Positive for a swipe to the left, towards the next page. On a screen 1000 pixels wide, a swipe
  // of 150 gives 0.15, which is under the threshold of 0.2, so the strip glides back to
  // panelLocation.
  const float percentage = (data.pressPosition.x - data.position.x) / ScreenWidth();
  if (std::fabs(percentage) < percentThreshold) {
    NewSmoothMove(StripPosition(), panelLocation);
    return;
  }
  Vec3 target = panelLocation;
  if (percentage > 0 && currentPage <= totalPages) {
    const bool wasLast = currentPage == totalPages;
    ++currentPage;
    if (wasLast) {
      OnClickEndTutorial();
      return;
    }
    target.x = panelLocation.x - ScreenWidth();
  } else if (percentage < 0 && currentPage >= 2) {
    --currentPage;
    target.x = panelLocation.x + ScreenWidth();
  }
  NewSmoothMove(StripPosition(), target);
  panelLocation = target;
}

void TutorialScript::OnClickEndTutorial() {
  SceneLoader::Instance(engine()).LoadScene("MenuScene", "LoadingScreen");
}

void TutorialScript::NewSmoothMove(Vec3 startpos, Vec3 endpos) {
  cubic = CubicFunction::Fit({0, 0}, {easing, 1}, speed, 0);
  startPosition = startpos;
  endPosition = endpos;
}

void TutorialScript::Update() {
  if (dragging)
    return;
  const float t = std::min(static_cast<float>(engine().time().unscaledTime) - endDragTime, easing);
  // The clamp keeps the strip between the two ends even where the cubic leaves the range 0 to 1.
  const float f = std::clamp(cubic.Calculate(t), 0.0f, 1.0f);
  const Vec3 way = endPosition - startPosition;
  SetStripPosition({startPosition.x + way.x * f, startPosition.y + way.y * f, 0});
}

void TutorialScript::LateUpdate() {
  const Vec3 now = StripPosition();
  // A running average in pixels per frame: from 0, two frames of 50 pixels each give 5, then 9.5.
  speed += ((now - lastPosition).Length() - speed) * 0.1f;
  lastPosition = now;
}

}  // namespace pursuit
