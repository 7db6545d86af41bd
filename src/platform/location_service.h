// The device's position fixes and compass, behind one interface per source.
#pragma once

namespace pursuit {

enum class LocationStatus { Stopped, Initializing, Running, Failed };

// One position fix. Latitude and longitude in degrees, north and east positive.
struct LocationFix {
  double timestamp = 0;  // seconds since 1970-01-01 UTC
  float latitude = 0;
  float longitude = 0;
  float altitude = 0;
  float horizontalAccuracy = 0;
  float verticalAccuracy = 0;
};

class LocationService {
 public:
  virtual ~LocationService() = default;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual LocationStatus Status() const = 0;
  // Whether the user allows location at all (a switch in the phone's settings).
  virtual bool IsEnabledByUser() const = 0;
  // The latest fix; meaningful while the status is Running.
  virtual LocationFix LastFix() const = 0;
  // Called by the engine once a frame, before the frame's steps: a source that reads a daemon
  // or replays a file takes in what has arrived here, without blocking.
  virtual void Poll() {}
};

class Compass {
 public:
  virtual ~Compass() = default;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool Enabled() const = 0;
  // Degrees clockwise from true north.
  virtual float TrueHeading() const = 0;
  virtual float MagneticHeading() const = 0;
  // The gyroscope that steadies the heading on phones; a source without one reports it off.
  virtual void SetGyroEnabled(bool /*enabled*/) {}
  virtual bool GyroEnabled() const { return false; }
};

const char* LocationStatusName(LocationStatus status);

}  // namespace pursuit
