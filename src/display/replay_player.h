// Plays a finished chase back inside the results overview, which lends it its camera, its pan
// and zoom and its key: a marker per player with a fading tail, the reveals where the hunters
// saw the Outlaw and the catch, each shown from its moment on, and a time bar that scrubs, pauses
// and plays at 1x, 10x and 60x. It runs on frames alone, so the headless runner steps it too.
#pragma once

#include <optional>
#include <vector>

#include "display/replay_timeline.h"
#include "display/results_overview.h"
#include "platform/component.h"
#include "platform/game_object.h"
#include "platform/handle.h"
#include "platform/line_renderer.h"
#include "platform/slider.h"
#include "platform/text.h"

namespace pursuit {

class ReplayPlayer : public Component {
 public:
  struct Track {
    ReplayTrack track;
    Color color{};
    bool outlaw = false;
  };
  // Something that happened at a place and a moment: a reveal, the catch.
  struct Mark {
    Vec3 position;
    double seconds = 0;
  };

  // Seconds of path the tail keeps behind each marker.
  static constexpr double kTailSeconds = 120;
  // Marker size as a share of the view's height, so markers stay readable at every zoom.
  static constexpr float kMarkerShare = 0.03f;
  static constexpr double kSpeeds[] = {1, 10, 60};

  Handle<ResultsOverview> overview;
  // The world object that holds markers, tails and marks; the screen element with the time bar.
  Handle<GameObject> world;
  Handle<GameObject> panel;
  Handle<Slider> timeBar;
  Handle<Text> clock;

  void SetChase(std::vector<Track> tracks, std::vector<Mark> reveals, std::optional<Mark> caught,
                double duration);
  // Opens the overview and starts from the beginning at 1x.
  void Open();
  void Close();
  bool IsOpen() const { return open_; }
  void Play(double speed);
  void Pause();
  void Seek(double seconds);
  double seconds() const { return seconds_; }
  double speed() const { return speed_; }
  double duration() const { return duration_; }

 protected:
  void Awake() override;
  void Update() override;
  void LateUpdate() override;

 private:
  void Build();
  void Show();

  std::vector<Track> tracks_;
  // What Build() made, in the order of tracks_ and reveals_.
  std::vector<Handle<GameObject>> markers_;
  std::vector<Handle<LineRenderer>> tails_;
  std::vector<Handle<GameObject>> marks_;
  std::vector<Mark> reveals_;
  std::optional<Mark> caught_;
  double duration_ = 0;
  double seconds_ = 0;
  double speed_ = 0;
  bool open_ = false;
};

// "12:05" of a replay's time, minutes and seconds ("1:02:05" past an hour).
std::string ReplayClockText(double seconds);

}  // namespace pursuit
