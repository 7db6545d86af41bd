// A view of a whole chase: every path framed on the screen by a camera of its own, which pans
// with one finger and zooms with two, and a key giving each path's colour, name, role and
// distance. While open it takes the screen from the game's camera and gives it back on closing,
// so the game map's camera keeps its own rules. It is fed paths in world coordinates, whoever
// makes them: the end of a game, a replay, a watchers' screen.
#pragma once

#include <string>
#include <vector>

#include "platform/camera.h"
#include "platform/component.h"
#include "platform/game_object.h"
#include "platform/handle.h"
#include "platform/vector_math.h"

namespace pursuit {

class ResultsOverview : public Component {
 public:
  struct Path {
    std::vector<Vec3> points;
    Color color{};
    std::string name;
    std::string role;
    float metres = 0;
  };

  // What frames the paths: the band of the screen between the key and the game's message line.
  static constexpr float kViewBottom = 0.34f;
  static constexpr float kViewTop = 0.74f;
  static constexpr float kMargin = 1.15f;
  // Line width as a share of the view's height, so paths stay readable at every zoom.
  static constexpr float kLineShare = 0.008f;

  // Its own camera (tagged as the main one), active only while the view is open.
  Handle<Camera> camera;
  // Put away while the view is open: the game's camera and whatever steers it.
  std::vector<Handle<GameObject>> gameView;
  // The world object that holds the drawn paths, and the screen element of the view (the key
  // and the button that frames everything again).
  Handle<GameObject> pathsRoot;
  Handle<GameObject> panel;
  // The key's rows are laid out under this element.
  Handle<GameObject> key;
  float zoomMin = 2;
  float zoomMax = 5000;

  void SetPaths(std::vector<Path> paths);
  const std::vector<Path>& paths() const { return paths_; }
  void Open();
  void Close();
  bool IsOpen() const { return open_; }
  // Frames every path on the screen, above the key.
  void FrameAll();

 protected:
  void Awake() override;
  void LateUpdate() override;

 private:
  void BuildLines();
  void BuildKey();
  void PanAndZoom();
  void SetZoom(float size);

  std::vector<Path> paths_;
  bool open_ = false;
};

// "1.23 km", with the device's decimal separator.
std::string KilometresText(float metres, char separator);

}  // namespace pursuit
