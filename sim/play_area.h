// A game's play area as the bots walk it: metres east and north of its centre, and back to the
// latitude and longitude a phone reports.
#pragma once

namespace pursuit {

struct Metres {
  double east = 0;
  double north = 0;

  friend Metres operator+(Metres a, Metres b) { return {a.east + b.east, a.north + b.north}; }
  friend Metres operator-(Metres a, Metres b) { return {a.east - b.east, a.north - b.north}; }
  friend Metres operator*(Metres a, double s) { return {a.east * s, a.north * s}; }
  double Length() const;
};

struct PlayArea {
  double centreLatitude = 0;
  double centreLongitude = 0;
  double radius = 500;  // metres

  // Plane approximation about the centre: a few kilometres wide, errors well below a metre.
  Metres ToMetres(double latitude, double longitude) const;
  void ToGeo(Metres m, double& latitude, double& longitude) const;
};

}  // namespace pursuit
