// The client's one source of position and heading, smoothed, and the plane coordinates of
// latitude and longitude that the backend uses.
#pragma once

#include "loading/i_require_load.h"
#include "location/platform_dict.h"
#include "platform/location_service.h"
#include "platform/vector_math.h"
#include "util/singleton.h"

namespace pursuit {

// Its state belongs to the engine and lasts as long as it; callers use the class's operations
// with their engine. One GPS object lives in the set that survives scene changes.
class GPS : public Singleton<GPS>, public IRequireLoad {
 public:
  static constexpr const char* kFineLocation = "android.permission.ACCESS_FINE_LOCATION";
  // Radius of the sphere the plane coordinates are taken on, as the backend has it.
  static constexpr float kPlaneRadius = 6'367'000;

  // True exactly while the location service runs.
  static bool Available(Engine& engine);
  static LocationFix Location(Engine& engine);
  // The fix of the first running frame of the run; all zero before.
  static LocationFix FirstLocation(Engine& engine);
  // The smoothed heading, degrees clockwise from north; not wrapped into 0..360.
  static float Compass(Engine& engine);
  static float LerpedCompass(Engine& engine);
  static float UnlerpedCompass(Engine& engine);
  // The per-frame smoothing factor of this platform.
  static float Lerpiness(Engine& engine);

  // The point on the plane sphere: y along the polar axis, north positive.
  static Vec3 ToXYZ(float latitude, float longitude);
  static Vec3 ToXYZ(const LocationFix& fix);
  // The x and z of ToXYZ, as (x, y).
  static Vec2 ToXY(float latitude, float longitude);
  static Vec2 ToXY(const LocationFix& fix);

  // Takes the first fix and heading of the run.
  static void Initialize(Engine& engine);

  float EstimatedLoadTime() const override { return 0; }
  float Progress() const override { return Available(engine()) ? 1.0f : 0.0f; }

  void PrepareGps();
  void AndroidStartGPS();
  void AndroidStartGPSDenied();

 protected:
  void Awake() override;
  void Update() override;

 private:
  void StartServices();

  // The run's state, one per engine.
  struct Run {
    bool initialized = false;
    LocationFix firstLocation{};
    float lerpedCompass = 0;
  };
  static Run& RunOf(Engine& engine) { return engine.Local<Run>(); }

  static const PlatformDict<float> lerpinessDict;
};

// One frame of shortest-way heading smoothing: from `current` towards `target` by `factor`.
float LerpHeading(float current, float target, float factor);

}  // namespace pursuit
