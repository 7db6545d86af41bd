#include "location/gps.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "platform/engine.h"

namespace pursuit {
namespace {

// Frames between the diagnostic lines (half a minute at 60 frames a second).
constexpr std::int64_t kDiagnosticFrames = 1800;

const char* TrueFalse(bool value) {
  return value ? "True" : "False";
}

// Rotations as unit quaternions. The backend and every client must agree on the plane
// coordinates to a fraction of a metre: the products are taken in double and only the result
// is rounded to 32-bit floats, which a float pipeline misses by up to two float steps.
struct Quaternion {
  double x, y, z, w;

  static Quaternion AngleAxis(double degrees, double ax, double ay, double az) {
    const double length = std::sqrt(ax * ax + ay * ay + az * az);
    const double half = degrees * std::numbers::pi / 360.0;
    const double s = std::sin(half) / length;
    return {ax * s, ay * s, az * s, std::cos(half)};
  }

  friend Quaternion operator*(const Quaternion& a, const Quaternion& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
  }

  // q v q*.
  void Rotate(double& vx, double& vy, double& vz) const {
    const Quaternion r = *this * Quaternion{vx, vy, vz, 0} * Quaternion{-x, -y, -z, w};
    vx = r.x;
    vy = r.y;
    vz = r.z;
  }
};

}  // namespace

const PlatformDict<float> GPS::lerpinessDict{{{Platform::IOS, 0.15f}, {Platform::Android, 0.05f}},
                                             0.0f};

bool GPS::Available(Engine& engine) {
  return engine.location().Status() == LocationStatus::Running;
}

LocationFix GPS::Location(Engine& engine) {
  return engine.location().LastFix();
}

LocationFix GPS::FirstLocation(Engine& engine) {
  return RunOf(engine).firstLocation;
}

float GPS::Compass(Engine& engine) {
  return RunOf(engine).lerpedCompass;
}

float GPS::LerpedCompass(Engine& engine) {
  return RunOf(engine).lerpedCompass;
}

float GPS::UnlerpedCompass(Engine& engine) {
  return engine.compass().TrueHeading();
}

float GPS::Lerpiness(Engine& engine) {
  return lerpinessDict.Value(engine);
}

Vec3 GPS::ToXYZ(float latitude, float longitude) {
  // (0, 0, 1) turned up to the latitude about -x, then round to the longitude about -y.
  double x = 0;
  double y = 0;
  double z = 1;
  Quaternion::AngleAxis(latitude, -1, 0, 0).Rotate(x, y, z);
  Quaternion::AngleAxis(longitude, 0, -1, 0).Rotate(x, y, z);
  return {static_cast<float>(x * kPlaneRadius), static_cast<float>(y * kPlaneRadius),
          static_cast<float>(z * kPlaneRadius)};
}

Vec3 GPS::ToXYZ(const LocationFix& fix) {
  return ToXYZ(fix.latitude, fix.longitude);
}

Vec2 GPS::ToXY(float latitude, float longitude) {
  const Vec3 p = ToXYZ(latitude, longitude);
  return {p.x, p.z};
}

Vec2 GPS::ToXY(const LocationFix& fix) {
  return ToXY(fix.latitude, fix.longitude);
}

void GPS::Initialize(Engine& engine) {
  Run& run = RunOf(engine);
  run.firstLocation = Location(engine);
  run.lerpedCompass = UnlerpedCompass(engine);
  run.initialized = true;
}

float LerpHeading(float current, float target, float factor) {
  float d = target - current;
  d = d - std::floor(d / 360) * 360;
  d = std::clamp(d, 0.0f, 360.0f);
  if (d > 180)
    d -= 360;
  return current + d * std::clamp(factor, 0.0f, 1.0f);
}

void GPS::Awake() {
  log().Info("GPS Awake");
  engine().scenes().DontDestroyOnLoad(gameObject());
  log().Info("GPS STARTING PrepareGPS");
  PrepareGps();
  log().Info("GPS DONE preparing GPS");
  log().Info(std::string("GPS location enabled by user: ") +
             TrueFalse(engine().location().IsEnabledByUser()));
  log().Info(std::string("Available ") + TrueFalse(Available(engine())));
  if (engine().device().GetPlatform() == Platform::Android) {
    log().Info(std::string("FineLocation: ") +
               TrueFalse(engine().device().HasUserAuthorizedPermission(kFineLocation)));
  }
  if (Available(engine()))
    return;
  log().Info("GPS Starting location service");
  // Also on Android while the permission question is still open: a later grant starts again.
  StartServices();
}

void GPS::PrepareGps() {
  log().Info("GPS PrepareGPS");
  Device& device = engine().device();
  if (device.GetPlatform() != Platform::Android)
    return;
  if (device.HasUserAuthorizedPermission(kFineLocation)) {
    log().Info("GPS FineLocation already granted");
    return;
  }
  log().Info("GPS Requesting Fine");
  // The answers come from the device later; the object survives scene changes, so it is there.
  device.RequestUserPermission(
      kFineLocation, [this] { AndroidStartGPS(); }, [this] { AndroidStartGPSDenied(); });
}

void GPS::AndroidStartGPS() {
  log().Info("GPS2 Starting location service");
  StartServices();
}

void GPS::AndroidStartGPSDenied() {
  log().Info("GPS2 Denied");
}

void GPS::StartServices() {
  // A phone is asked for 2 m accuracy and 2 m update distance; the sources here (the headless
  // device, a replayed track, gpsd) have no such settings.
  engine().location().Start();
  engine().compass().SetGyroEnabled(true);
  engine().compass().SetEnabled(true);
}

void GPS::Update() {
  const bool available = Available(engine());
  Run& run = RunOf(engine());
  if (available && !run.initialized)
    Initialize(engine());
  if (engine().time().frameCount % kDiagnosticFrames == 0) {
    const pursuit::Compass& compass = engine().compass();
    const LocationService& location = engine().location();
    log().Info(std::string("GPS gyroscope enabled: ") + TrueFalse(compass.GyroEnabled()));
    log().Info(std::string("GPS compass enabled: ") + TrueFalse(compass.Enabled()));
    log().Info(std::string("GPS location enabled by user: ") +
               TrueFalse(location.IsEnabledByUser()));
    log().Info(std::string("GPS location status: ") + LocationStatusName(location.Status()));
  }
  if (available)
    run.lerpedCompass =
        LerpHeading(run.lerpedCompass, UnlerpedCompass(engine()), Lerpiness(engine()));
}

}  // namespace pursuit
