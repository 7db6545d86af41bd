/*
 * Plays a recorded chase back as markers with tails, plus marks for the reveals and the catch.
 * SetChase stores the data and rebuilds the objects under world; the controls then only change
 * whether the replay is open, its speed and its position in seconds. While open, Update takes a
 * drag from the time bar, advances the position and calls Show, which derives bar, clock and
 * objects from that position. LateUpdate then fits the sizes to the camera's zoom. The object
 * lists run parallel to the chase data, so new data needs a Build before the next Show.
 */
#include "display/replay_player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/line_renderer.h"
#include "platform/resources.h"
#include "platform/sprite_renderer.h"

namespace pursuit {
namespace {

constexpr const char* kHunterSprite = "Sprites/bountyhunter";
constexpr const char* kOutlawSprite = "Sprites/wanted";
constexpr const char* kMarkSprite = "Sprites/circle";
constexpr Color kRevealColour{0.85f, 0.1f, 0.1f, 0.6f};
constexpr Color kCatchColour{0.05f, 0.05f, 0.05f, 0.9f};

Color Faded(Color c) {
  // Only the alpha is zeroed, so a tail fades out without changing its hue.
  return {c.r, c.g, c.b, 0};
}

}  // namespace

std::string ReplayClockText(double seconds) {
  // Rounds down and holds negative times at 0: 75.9 gives "1:15" and 3725 gives "1:02:05".
  const auto whole = static_cast<long long>(std::max(0.0, std::floor(seconds)));
  char text[32];
  if (whole >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                  whole % 60);
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  return text;
}

void ReplayPlayer::Awake() {
  Close();
}

void ReplayPlayer::SetChase(std::vector<Track> tracks, std::vector<Mark> reveals,
                            std::optional<Mark> caught, double duration) {
  tracks_ = std::move(tracks);
  reveals_ = std::move(reveals);
  caught_ = caught;
  // Made non-negative first, because clamp needs an upper bound not below its lower one. A
  // position of 90 s is then pulled back to 60 when the new chase lasts 60 s.
  duration_ = std::max(0.0, duration);
  seconds_ = std::clamp(seconds_, 0.0, duration_);
  Build();
  Show();
}

void ReplayPlayer::Build() {
  if (!world)
    return;
  for (const auto& child : world->children())
    child->Destroy();
  // The old entries refer to the objects destroyed above, so the lists are emptied before they are
  // filled again.
  markers_.clear();
  tails_.clear();
  marks_.clear();
  const Resources& resources = engine().resources();
  for (const Track& t : tracks_) {
    GameObject& tail = world->AddChild("ReplayTail");
    auto& line = tail.AddComponent<LineRenderer>();
    line.startColor = Faded(t.color);
    line.endColor = t.color;
    tails_.push_back(&line);
    GameObject& marker = world->AddChild(t.outlaw ? "ReplayOutlaw" : "ReplayHunter");
    auto& sprite = marker.AddComponent<SpriteRenderer>();
    sprite.sprite = resources.LoadSprite(t.outlaw ? kOutlawSprite : kHunterSprite);
    sprite.color = t.color;
    sprite.sortingOrder = 20;
    markers_.push_back(&marker);
  }
  auto addMark = [&](const Mark& m, const char* name, Color colour) {
    GameObject& mark = world->AddChild(name);
    mark.transform().SetPosition(m.position);
    auto& sprite = mark.AddComponent<SpriteRenderer>();
    sprite.sprite = resources.LoadSprite(kMarkSprite);
    sprite.color = colour;
    sprite.sortingOrder = 10;
    marks_.push_back(&mark);
  };
  // Show tells reveals from the catch by index alone, so this order must hold: with 3 reveals,
  // marks_[3] is the catch.
  for (const Mark& m : reveals_)
    addMark(m, "ReplayReveal", kRevealColour);
  if (caught_)
    addMark(*caught_, "ReplayCatch", kCatchColour);
}

void ReplayPlayer::Open() {
  if (overview)
    overview->Open();
  if (world)
    world->SetActive(true);
  if (panel)
    panel->SetActive(true);
  open_ = true;
  // Close keeps the position, so without this a replay closed halfway would reopen there.
  Seek(0);
  Play(1);
}

void ReplayPlayer::Close() {
  if (world)
    world->SetActive(false);
  if (panel)
    panel->SetActive(false);
  open_ = false;
  speed_ = 0;
}

void ReplayPlayer::Play(double speed) {
  // Played to the end, a new play starts over.
  if (seconds_ >= duration_)
    seconds_ = 0;
  speed_ = speed;
  Show();
}

void ReplayPlayer::Pause() {
  speed_ = 0;
}

void ReplayPlayer::Seek(double seconds) {
  seconds_ = std::clamp(seconds, 0.0, duration_);
  Show();
}

void ReplayPlayer::Update() {
  if (!open_)
    return;
  // A drag on the bar scrubs; the bar reads as a share of the whole chase.
  if (timeBar && duration_ > 0) {
    const double barSeconds = timeBar->normalizedValue() * duration_;
    // Show stored the share as a float, so reading it back is slightly off seconds_. The
    // tolerance, about 0.0036 s for a chase of 3600 s, keeps that rounding from passing for a
    // drag.
    if (std::fabs(barSeconds - seconds_) > 1e-6 * duration_ + 1e-9)
      seconds_ = barSeconds;
  }
  if (speed_ > 0) {
    // Must follow the reading of the bar, which still holds the last shown time and would undo the
    // step. At speed 2, a frame of 0.05 s moves the replay by 0.1 s, and min stops it exactly at
    // the end.
    seconds_ = std::min(duration_, seconds_ + engine().time().unscaledDeltaTime * speed_);
    if (seconds_ >= duration_)
      speed_ = 0;
  }
  Show();
}

void ReplayPlayer::Show() {
  if (timeBar) {
    timeBar->minValue = 0;
    timeBar->maxValue = 1;
    // Written without notifying, so the replay's own progress does not reach the bar's listeners
    // as a change. A chase of length 0 shows an empty bar instead of dividing by zero.
    timeBar->SetValueWithoutNotify(duration_ > 0 ? static_cast<float>(seconds_ / duration_) : 0);
  }
  if (clock)
    clock->text = ReplayClockText(seconds_) + " / " + ReplayClockText(duration_);
  if (!world)
    return;
  for (std::size_t k = 0; k < tracks_.size() && k < markers_.size(); ++k) {
    GameObject* marker = markers_[k];
    LineRenderer* line = tails_[k];
    if (!marker || !line)
      continue;
    const auto at = PositionAt(tracks_[k].track, seconds_);
    // A track with no position at this time has its marker hidden until the replay reaches a time
    // that has one.
    marker->SetActive(at.has_value());
    if (!at)
      continue;
    marker->transform().SetPosition(*at);
    line->positions = TailAt(tracks_[k].track, seconds_, kTailSeconds);
  }
  // The reveals come first, then the catch.
  for (std::size_t k = 0; k < marks_.size(); ++k) {
    // caught_ is read only for an index past the reveals, and Build adds such a mark only when
    // there is a catch.
    const Mark& m = k < reveals_.size() ? reveals_[k] : *caught_;
    if (marks_[k])
      marks_[k]->SetActive(m.seconds <= seconds_);
  }
}

void ReplayPlayer::LateUpdate() {
  if (!open_ || !world || !overview || !overview->camera)
    return;
  // Sizes follow the overview's zoom, after its pan and zoom of this frame.
  const float size = overview->camera->orthographicSize * 2;
  // orthographicSize is half the view's height, so size is the full height and a marker a fixed
  // share of it. Zooming in from a height of 200 to 100 halves the marker in the world and leaves
  // it equally large on the screen.
  const float marker = size * kMarkerShare;
  const float width = size * ResultsOverview::kLineShare * 1.5f;
  for (const auto& line : tails_) {
    if (line)
      line->width = width;
  }
  for (const auto& m : markers_) {
    if (m)
      m->transform().localScale = {marker, marker, 1};
  }
  for (const auto& m : marks_) {
    if (m)
      m->transform().localScale = {marker * 0.6f, marker * 0.6f, 1};
  }
}

}  // namespace pursuit
