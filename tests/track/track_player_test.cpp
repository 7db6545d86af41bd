#include "platform/track/track_player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace pursuit {
namespace {

// Degrees of latitude for 100 m on the sphere the player measures on.
constexpr double k100m = 100.0 / 6'371'000 * 180 / std::numbers::pi;

class TrackPlayerTest : public ::testing::Test {
 protected:
  // 100 m north, then 100 m east (at 55 degrees), then standing on the last point twice more.
  GpxTrack Walk() const {
    const double east = k100m / std::cos(55 * std::numbers::pi / 180);
    return {{{55, 12}, {55 + k100m, 12}, {55 + k100m, 12 + east}, {55 + k100m, 12 + east}}};
  }
  void After(TrackPlayer& player, double seconds) {
    clock.Advance(seconds);
    player.Poll();
  }
  SimulatedClock clock{UtcInstant(std::chrono::seconds(1'780'000'000))};
};

TEST_F(TrackPlayerTest, WalksAlongTheTrackHeadingTheWayOfTravel) {
  TrackPlayer player(Walk(), 10, clock);
  clock.Advance(30);  // time before the start does not count
  player.Poll();
  EXPECT_EQ(player.Status(), LocationStatus::Stopped);
  player.Start();
  EXPECT_EQ(player.Status(), LocationStatus::Running);
  EXPECT_FLOAT_EQ(player.LastFix().latitude, 55);
  EXPECT_NEAR(player.TrueHeading(), 0, 1e-3);

  struct Step {
    double seconds;  // since the last step
    double walked;
    double northOfStart, eastOfStart;  // metres
    float heading;
  };
  const Step steps[] = {
      {5, 50, 50, 0, 0},       {4.9, 99, 99, 0, 0},      {0.6, 105, 100, 5, 90},
      {4.5, 150, 100, 50, 90}, {100, 200, 100, 100, 90},  // stays on the last point, still facing
                                                          // the last way
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.walked);
    After(player, s.seconds);
    EXPECT_NEAR(player.distanceWalked(), s.walked, 0.01);
    const LocationFix fix = player.LastFix();
    // A float latitude holds about half a metre.
    EXPECT_NEAR((fix.latitude - 55) / k100m * 100, s.northOfStart, 0.5);
    EXPECT_NEAR(
        (fix.longitude - 12) / k100m * 100 * std::cos((55 + k100m) * std::numbers::pi / 180),
        s.eastOfStart, 0.5);
    EXPECT_NEAR(player.TrueHeading(), s.heading, 0.1);
    EXPECT_EQ(player.MagneticHeading(), player.TrueHeading());
  }
  EXPECT_DOUBLE_EQ(player.LastFix().timestamp, 1'780'000'000 + 30 + 5 + 4.9 + 0.6 + 4.5 + 100);
}

TEST_F(TrackPlayerTest, AStopHoldsThePlaceAndAStartGoesOn) {
  TrackPlayer player(Walk(), 2, clock);
  player.Start();
  After(player, 10);
  player.Stop();
  EXPECT_EQ(player.Status(), LocationStatus::Stopped);
  After(player, 60);
  player.Start();
  After(player, 5);
  EXPECT_NEAR(player.distanceWalked(), 30, 1e-6);
}

TEST_F(TrackPlayerTest, OnePointStandsStill) {
  TrackPlayer player({{{-33.5, -70.25}, {-33.5, -70.25}}}, 1.4, clock);
  player.Start();
  After(player, 60);
  EXPECT_EQ(player.Status(), LocationStatus::Running);
  EXPECT_FLOAT_EQ(player.LastFix().latitude, -33.5f);
  EXPECT_FLOAT_EQ(player.LastFix().longitude, -70.25f);
  EXPECT_EQ(player.TrueHeading(), 0);
  EXPECT_EQ(player.distanceWalked(), 0);
}

TEST_F(TrackPlayerTest, HeadingsRoundTheCompass) {
  struct Case {
    double dLatitude, dLongitude;
    float heading;
  };
  const Case cases[] = {{1, 0, 0}, {0, 1, 90}, {-1, 0, 180}, {0, -1, 270}, {-1, -1, 225}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    const double d = k100m / 100;  // a metre
    TrackPlayer player({{{0, 0}, {c.dLatitude * d, c.dLongitude * d}}}, 1, clock);
    EXPECT_NEAR(player.TrueHeading(), c.heading, 0.01);
  }
}

TEST_F(TrackPlayerTest, CrossesTheDateLineTheShortWay) {
  // 0.0002 degrees of longitude at the equator: about 22 m across the line, east then back west.
  TrackPlayer player({{{0, 179.9999}, {0, -179.9999}, {0, 179.9999}}}, 1, clock);
  player.Start();
  for (const double seconds : {2.8, 8.3, 11.0, 22.0, 33.0}) {
    SCOPED_TRACE(seconds);
    After(player, seconds - player.distanceWalked());
    const float lon = player.LastFix().longitude;
    EXPECT_GE(std::fabs(lon), 179.9998f);
    EXPECT_LE(std::fabs(lon), 180.0f);
  }
  After(player, 100);
  EXPECT_NEAR(player.LastFix().longitude, 179.9999, 1e-4);
}

}  // namespace
}  // namespace pursuit
