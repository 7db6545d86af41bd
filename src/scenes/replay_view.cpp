/*
 * Builds the replay's controls and turns a game's recorded paths into what they play. BuildReplay
 * creates the ReplayPlayer with its panel; SetReplayChase later fills that player. It converts
 * each path to map positions and seconds since the start, shifts the times so that none is
 * negative, derives the reveal and catch marks from the Outlaw's track, and hands everything over
 * in one call.
 */
#include "scenes/replay_view.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "game/client_script.h"
#include "menu/session.h"
#include "platform/button.h"
#include "platform/image.h"
#include "platform/map_view.h"
#include "platform/slider.h"
#include "protocol/date_time.h"
#include "protocol/number_format.h"
#include "scenes/ui_factory.h"

namespace pursuit {
namespace {

// Missing parameters, a missing key and text that is no number all give an empty result, so
// callers need only one check.
std::optional<double> Parameter(const Session& session, const char* key) {
  const std::string* text = session.parameters ? session.parameters->Find(key) : nullptr;
  return text ? ParseEitherDecimal(*text) : std::nullopt;
}

}  // namespace

ReplayPlayer& BuildReplay(Scene& scene, GameObject& canvas, ResultsOverview& overview) {
  GameObject& root = scene.CreateRoot("Replay");
  auto& replay = root.AddComponent<ReplayPlayer>();
  replay.overview = &overview;
  replay.world = &root.AddChild("ReplayWorld");

  GameObject& panel = canvas.AddChild("ReplayPanel");
  panel.AddComponent<RectTransform>().Stretch();
  replay.panel = &panel;
  GameObject& bar = panel.AddChild("ReplayTimeBar");
  Place(bar, {0.5f, 0.81f}, {940, 44});
  bar.AddComponent<Image>().color = {0.3f, 0.32f, 0.36f, 1};
  replay.timeBar = &bar.AddComponent<Slider>();
  Text& clock = MakeText(panel, "ReplayClock", "", 34, {0.5f, 0.848f}, {600, 50});
  clock.color = {0.1f, 0.1f, 0.1f, 1};
  clock.raycastTarget = false;
  replay.clock = &clock;
  MakeButton(panel, "ReplayPause", "Pause", {0.2f, 0.893f}, {200, 80}).onClick.Add([&replay] {
    replay.Pause();
  });
  const char* const names[] = {"Replay1x", "Replay10x", "Replay60x"};
  const char* const labels[] = {"1×", "10×", "60×"};
  // The index joins names, labels and kSpeeds, so all three must keep the same order.
  for (int i = 0; i < 3; ++i) {
    const double speed = ReplayPlayer::kSpeeds[i];
    MakeButton(panel, names[i], labels[i], {0.42f + 0.19f * static_cast<float>(i), 0.893f},
               {170, 80})
        .onClick.Add([&replay, speed] { replay.Play(speed); });
  }
  return replay;
}

// Without players or a map it returns early and leaves the replay as it was.
void SetReplayChase(ReplayPlayer& replay, const ClientScript& client, const GameData& game) {
  const MapView* map = client.map;
  if (!game.Players || !map)
    return;
  const Session& session = Session::Of(client.engine());
  const auto parsedStart = game.gameStarted ? ParseGameClock(*game.gameStarted) : std::nullopt;
  const UtcInstant start = parsedStart ? *parsedStart : session.startTime;
  // The game's length as this client saw it, for paths that carry no time at all.
  double end =
      std::max(0.0, std::chrono::duration<double>(client.engine().time().utcNow - start).count());
  std::vector<std::vector<ReplayPoint>> points;
  double lastTimed = 0;
  bool anyTimed = false;
  for (const Player& p : *game.Players) {
    // Added before the check for a path, so that a player without one still gets an empty list and
    // points[i] keeps matching player i below.
    auto& list = points.emplace_back();
    if (!p.trace)
      continue;
    for (const TimeLocation& point : *p.trace) {
      ReplayPoint r{map->GeoToWorldPosition(point.latitude, point.longitude), std::nullopt};
      if (point.time) {
        if (const auto at = ParseIsoDateTime(*point.time)) {
          r.seconds = std::chrono::duration<double>(*at - start).count();
          // The first timed point replaces the initial 0. With times of -30 and -10 only, the last
          // must be -10, not 0.
          lastTimed = anyTimed ? std::max(lastTimed, *r.seconds) : *r.seconds;
          anyTimed = true;
        }
      }
      list.push_back(r);
    }
  }
  // Points from before the game's start (a clock set wrong, a lobby walk) move the chase's
  // beginning back to them rather than piling up at its first moment.
  double first = 0;
  // The shift is never positive. Times from -20 to 300 become 0 to 320; if the earliest is 15,
  // nothing moves and the chase still begins at the start.
  if (anyTimed) {
    for (const auto& list : points) {
      for (const ReplayPoint& r : list) {
        if (r.seconds)
          first = std::min(first, *r.seconds);
      }
    }
    for (auto& list : points) {
      for (ReplayPoint& r : list) {
        if (r.seconds)
          *r.seconds -= first;
      }
    }
    end = lastTimed - first;
  }

  std::vector<ReplayPlayer::Track> tracks;
  const ReplayTrack* outlaw = nullptr;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Player& p = (*game.Players)[i];
    ReplayPlayer::Track t;
    t.track = MakeReplayTrack(points[i], 0, end);
    t.color = client.MarkerColor(p);
    t.outlaw = p.playertype == PlayerType::outlaw;
    tracks.push_back(std::move(t));
  }
  // Pointers are taken only once the vector is full, since growing it could move the tracks. With
  // several Outlaws the last one counts.
  for (const ReplayPlayer::Track& t : tracks) {
    if (t.outlaw)
      outlaw = &t.track;
  }

  std::vector<ReplayPlayer::Mark> reveals;
  std::optional<ReplayPlayer::Mark> caught;
  if (outlaw && !outlaw->positions.empty()) {
    const auto H = Parameter(session, "paramHeadStart");
    const auto R = Parameter(session, "paramRevealTime");
    // Head start 60, period 30 and a shift of -20 give marks at 80, 110, 140 and so on. Without a
    // usable period the step exceeds the end, so one mark remains.
    if (H && *H >= 0 && *H - first <= end) {
      // A period of 0 reveals at every answer: too many marks to mean anything, so only the
      // head start's end is marked then.
      const double step = R && *R > 0 ? *R : end + 1;
      for (double t = *H - first; t <= end && reveals.size() < 10000; t += step)
        reveals.push_back({*PositionAt(*outlaw, t), t});
    }
    // Any winning team other than "outlaw" counts as the hunters; the mark also needs a named
    // winner.
    const bool hunters = game.gameWinnerTeam && *game.gameWinnerTeam != "outlaw";
    if (hunters && game.gameWinnerPlayer && !game.gameWinnerPlayer->empty())
      caught = ReplayPlayer::Mark{outlaw->positions.back(), end};
  }
  // The Outlaw pointer refers into tracks, so it must not be used after this move.
  replay.SetChase(std::move(tracks), std::move(reveals), caught, end);
}

}  // namespace pursuit
