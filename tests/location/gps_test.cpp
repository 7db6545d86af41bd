/*
 * Checks the conversion of latitude and longitude to a sphere point and a plane point, the heading
 * interpolation that takes the shorter way round, and the GPS component running in a headless
 * engine. The first two are table checks that need no engine. The component tests share a fixture
 * that loads a scene holding the component; they then script the simulated device, run frames and
 * read the static accessors. The order matters: a position or heading set on the device is read
 * back through the accessors after a frame has run.
 */
#include "location/gps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

#include "engine_harness.h"

namespace pursuit {
namespace {

using testing::EngineHarness;

// To 0.1 m, or to one float step where a 32-bit float cannot hold 0.1 m (above 2^21 m).
void ExpectMetres(float got, double expected) {
  // The tolerance comes from the float nearest to the expected value, since the gap between floats
  // grows with their size. At 6,367,000, between 2^22 and 2^23, neighbouring floats are 0.5 m
  // apart, so 0.5 replaces 0.1.
  const float e = static_cast<float>(expected);
  const double step =
      std::nextafter(std::fabs(e), std::numeric_limits<float>::infinity()) - std::fabs(e);
  EXPECT_NEAR(got, expected, std::max(0.1, step) + 1e-9);
}

TEST(GpsPlaneTest, WorkedValuesAndEdges) {
  struct Case {
    float latitude, longitude;
    double x, y, z;
  };
  // The rows follow a sphere of radius R = 6,367,000 m with x = -R cos(lat) sin(lon), y = R
  // sin(lat), z = R cos(lat) cos(lon). For -30, -60 this gives x = 0.75 R = 4,775,250 and y = -R/2
  // = -3,183,500. At a pole cos(lat) is 0, so longitude 137 lands on the same point as longitude
  // 0.
  const Case cases[] = {
      {0, 0, 0, 0, 6'367'000},
      {0, 10, -1'105'617.9, 0, 6'270'271.0},
      {10, 0, 0, 1'105'617.9, 6'270'271.0},
      {45, 90, -4'502'148.9, 4'502'148.9, 0},
      {50, 20, -1'399'761.5, 4'877'405.0, 3'845'813.0},
      {0, 90, -6'367'000, 0, 0},
      {90, 0, 0, 6'367'000, 0},
      {90, 137, 0, 6'367'000, 0},
      {-90, -45, 0, -6'367'000, 0},
      {-30, -60, 4'775'250.0, -3'183'500.0, 2'756'991.9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.latitude << ", " << c.longitude);
    const Vec3 p = GPS::ToXYZ(c.latitude, c.longitude);
    ExpectMetres(p.x, c.x);
    ExpectMetres(p.y, c.y);
    ExpectMetres(p.z, c.z);
    // The plane point leaves out the sphere's y and takes its z as the second coordinate. The
    // comparison is exact, so both conversions and their overloads for a LocationFix have to yield
    // the same floats.
    const Vec2 xy = GPS::ToXY(c.latitude, c.longitude);
    EXPECT_EQ(xy.x, p.x);
    EXPECT_EQ(xy.y, p.z);
    LocationFix fix;
    fix.latitude = c.latitude;
    fix.longitude = c.longitude;
    EXPECT_EQ(GPS::ToXY(fix), xy);
    EXPECT_EQ(GPS::ToXYZ(fix), p);
  }
  // The value every client and the backend check against, to 0.1 m as floats hold it there.
  EXPECT_NEAR(GPS::ToXY(50, 20).x, -1'399'761.5, 0.1);
  EXPECT_NEAR(GPS::ToXY(50, 20).y, 3'845'813.0, 0.1);
}

TEST(GpsPlaneTest, NorthSouthShrinksWithLatitudeEastWestStaysTrue) {
  // The angle that covers 100 m of arc on the sphere, about 0.0009 degrees.
  const double degreesPer100m = 100.0 / GPS::kPlaneRadius * 180 / std::numbers::pi;
  const Vec2 start = GPS::ToXY(50, 20);
  // The plane point lies R cos(lat) from the origin, so a small step north moves it inwards by
  // sin(lat) times the distance: 100 * sin 50 = 76.6 m.
  const Vec2 north = GPS::ToXY(static_cast<float>(50 + degreesPer100m), 20);
  // A circle of latitude is shorter by cos(lat), so the step in longitude is divided by cos 50 =
  // 0.643 to cover 100 m again.
  const Vec2 east = GPS::ToXY(
      50, static_cast<float>(20 + degreesPer100m / std::cos(50 * std::numbers::pi / 180)));
  // The latitude as a float holds about 0.4 m near 50 degrees.
  EXPECT_NEAR((north - start).Length(), 76.6, 0.5);
  EXPECT_NEAR((east - start).Length(), 100, 0.5);
  // At the equator sin(lat) is 0, and the cosine of so small an angle rounds to 1 as a float, so x
  // does not change at all.
  EXPECT_EQ(GPS::ToXY(0, 20).x, GPS::ToXY(static_cast<float>(degreesPer100m), 20).x);
}

TEST(GpsHeadingTest, ShortestWaySmoothing) {
  struct Case {
    float current, target, factor, expected;
  };
  // The difference is brought into the range above -180 up to 180 before the factor is applied:
  // from 350 to 10 it is +20, and 0.05 of that gives 351. The step is added to the current value
  // as it stands, which is why 720 towards 30 ends at 750.
  const Case cases[] = {
      {350, 10, 0.05f, 351},                      // through north, not back round
      {10, 350, 0.05f, 9},   {0, 180, 0.5f, 90},  // exactly half a turn goes the positive way
      {180, 0, 0.5f, 270},   {90, 270, 0.5f, 180}, {0, 181, 1, -179},  // left unwrapped below 0
      {350, 10, 3, 370},  // factor clamped to 1, left unwrapped above 360
      {20, 50, -1, 20},   // factor clamped to 0
      {720, 30, 1, 750},  // whole turns stay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.current << " -> " << c.target << " by " << c.factor);
    EXPECT_NEAR(LerpHeading(c.current, c.target, c.factor), c.expected, 1e-3);
  }
  // Each step leaves 95 % of the gap, which starts at 2 degrees. The heading settles at 361 and
  // not at 1, because it is never wrapped back on the way.
  float c = 359;
  for (int i = 0; i < 1000; ++i)
    c = LerpHeading(c, 1, 0.05f);
  EXPECT_NEAR(c, 361, 1e-3);
}

class GpsTest : public ::testing::Test {
 protected:
  // The returned reference stays usable after later scene loads, because the component's object
  // moves under DontDestroyOnLoad when it starts.
  static GPS& Place(EngineHarness& h) {
    GPS* gps = nullptr;
    h.LoadScene("Start", [&](Scene& s) { gps = &s.CreateRoot("GPS").AddComponent<GPS>(); });
    return *gps;
  }
  static void Fix(EngineHarness& h, float latitude, float longitude) {
    LocationFix fix;
    fix.latitude = latitude;
    fix.longitude = longitude;
    h.device().SetFix(fix);
  }
  static std::vector<std::string> Lines(EngineHarness& h) {
    std::vector<std::string> out;
    for (const auto& e : h.log().Entries())
      out.push_back(e.text);
    return out;
  }
};

TEST_F(GpsTest, StartsTheServicesAndSurvivesSceneChanges) {
  EngineHarness h;
  GPS& gps = Place(h);
  EXPECT_EQ(gps.gameObject().Path(), "DontDestroyOnLoad/GPS");
  EXPECT_EQ(&GPS::Instance(h.engine()), &gps);
  // The whole log is compared, so an extra line fails as surely as a changed order. The service
  // has been asked to start but has no position yet, hence Initializing and not available.
  const std::vector<std::string> expected = {"GPS Awake",
                                             "GPS STARTING PrepareGPS",
                                             "GPS PrepareGPS",
                                             "GPS DONE preparing GPS",
                                             "GPS location enabled by user: True",
                                             "Available False",
                                             "GPS Starting location service"};
  EXPECT_EQ(Lines(h), expected);
  EXPECT_EQ(h.device().Status(), LocationStatus::Initializing);
  EXPECT_TRUE(h.device().Enabled());
  EXPECT_TRUE(h.device().GyroEnabled());
  EXPECT_FALSE(GPS::Available(h.engine()));
}

TEST_F(GpsTest, FirstFixIsTakenOnceAndProgressFollowsAvailability) {
  EngineHarness h;
  GPS& gps = Place(h);
  const IRequireLoad& load = gps;
  EXPECT_EQ(load.Progress(), 0);
  EXPECT_EQ(load.EstimatedLoadTime(), 0);
  EXPECT_EQ(GPS::FirstLocation(h.engine()).latitude, 0);

  h.device().SetHeading(40);
  Fix(h, 55.0057f, 11.96343f);
  EXPECT_EQ(load.Progress(), 1);  // as soon as the service runs, before any frame
  h.Frame();
  EXPECT_TRUE(GPS::Available(h.engine()));
  EXPECT_EQ(GPS::FirstLocation(h.engine()).latitude, 55.0057f);
  EXPECT_EQ(GPS::Location(h.engine()).longitude, 11.96343f);
  EXPECT_EQ(GPS::Compass(h.engine()), 40);

  // A desktop does not smooth: the heading stays where the first fix found it.
  h.device().SetHeading(90);
  Fix(h, 55.1f, 12.1f);
  h.Frame(5);
  EXPECT_EQ(GPS::Compass(h.engine()), 40);
  EXPECT_EQ(GPS::UnlerpedCompass(h.engine()), 90);
  EXPECT_EQ(GPS::Location(h.engine()).latitude, 55.1f);

  // Losing the service takes back availability and progress but not the first location: the later
  // position at 40, 3 must not replace 55.0057, even across a scene change.
  h.device().SetLocationOff();
  h.Frame();
  EXPECT_FALSE(GPS::Available(h.engine()));
  EXPECT_EQ(load.Progress(), 0);
  Fix(h, 40, 3);
  h.LoadScene("Next", [](Scene&) {});
  h.Frame();
  EXPECT_EQ(GPS::FirstLocation(h.engine()).latitude, 55.0057f);
  EXPECT_EQ(load.EstimatedLoadTime(), 0);
}

TEST_F(GpsTest, SmoothingFactorIsThePlatforms) {
  struct Case {
    Platform platform;
    float lerpiness;
    float afterOneFrame;  // from 350 towards 10
  };
  // The gap from 350 to 10 is 20 degrees, so one frame moves the heading by 0.05 * 20 = 1 on
  // Android, by 0.15 * 20 = 3 on iOS and not at all on a desktop.
  const Case cases[] = {
      {Platform::Android, 0.05f, 351}, {Platform::IOS, 0.15f, 353}, {Platform::Desktop, 0, 350}};
  for (const Case& c : cases) {
    SCOPED_TRACE(PlatformName(c.platform));
    EngineHarness h(1.0 / 60, nullptr, c.platform);
    // Answered before the component is placed, so that on Android the service can start without
    // waiting for the player.
    h.device().AnswerPermissions(true);
    Place(h);
    EXPECT_FLOAT_EQ(GPS::Lerpiness(h.engine()), c.lerpiness);
    h.device().SetHeading(350);
    Fix(h, 1, 2);
    h.Frame();  // Initialize takes 350, then the first smoothing step has nothing to close
    EXPECT_NEAR(GPS::Compass(h.engine()), 350, 1e-3);
    h.device().SetHeading(10);
    h.Frame();
    EXPECT_NEAR(GPS::Compass(h.engine()), c.afterOneFrame, 1e-3);
    EXPECT_EQ(GPS::LerpedCompass(h.engine()), GPS::Compass(h.engine()));
    // Without a position the heading is left as it is.
    h.device().SetLocationOff();
    // Ten more steps at 0.05 would carry Android's 351 to about 358.6 if smoothing went on without
    // a position.
    h.Frame(10);
    EXPECT_NEAR(GPS::Compass(h.engine()), c.afterOneFrame, 1e-3);
  }
}

TEST_F(GpsTest, AndroidAsksForFineLocation) {
  struct Case {
    const char* name;
    bool grantedBefore;
    std::optional<bool> answer;
    std::vector<std::string> lines;  // in this order, among the others
    bool runs;
  };
  const Case cases[] = {
      {"granted later",
       false,
       true,
       {"GPS Requesting Fine", "FineLocation: False", "GPS Starting location service",
        "GPS2 Starting location service"},
       true},
      {"denied", false, false, {"GPS Requesting Fine", "GPS2 Denied"}, false},
      {"never answered", false, std::nullopt, {"GPS Requesting Fine"}, false},
      {"granted before",
       true,
       std::nullopt,
       {"GPS FineLocation already granted", "FineLocation: True"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineHarness h(1.0 / 60, nullptr, Platform::Android);
    if (c.grantedBefore)
      h.device().AnswerPermissions(true);
    // The position is there before permission is given, so whether the service becomes available
    // depends on the answer alone.
    Fix(h, 48.1f, 11.5f);
    Place(h);
    EXPECT_EQ(h.device().pendingPermissionRequests(), c.grantedBefore ? 0u : 1u);
    if (c.answer)
      h.device().AnswerPermissions(*c.answer);
    h.Frame();
    EXPECT_EQ(GPS::Available(h.engine()), c.runs);
    EXPECT_EQ(GPS::FirstLocation(h.engine()).latitude, c.runs ? 48.1f : 0);
    const auto lines = Lines(h);
    auto at = lines.begin();
    for (const std::string& want : c.lines) {
      // The search resumes at the last match, so other lines may lie between the wanted ones but
      // their order must hold. A match is not stepped over, so the texts of one case have to
      // differ.
      at = std::find(at, lines.end(), want);
      EXPECT_NE(at, lines.end()) << "missing or out of order: " << want;
    }
  }
}

TEST_F(GpsTest, WritesDiagnosticsEvery1800Frames) {
  EngineHarness h;
  Place(h);
  auto count = [&] {
    int n = 0;
    for (const auto& e : h.log().Entries())
      n += e.text.starts_with("GPS location status: ");
    return n;
  };
  // Loading has already used some frames, so the rest is counted up to 1799. The next frame is
  // then number 1800, and another 1800 frames bring the second report.
  h.Frame(static_cast<int>(1799 - h.engine().time().frameCount));
  EXPECT_EQ(count(), 0);
  h.Frame();
  EXPECT_EQ(count(), 1);
  EXPECT_TRUE(h.log().Contains("GPS gyroscope enabled: True"));
  EXPECT_TRUE(h.log().Contains("GPS compass enabled: True"));
  EXPECT_TRUE(h.log().Contains("GPS location status: initializing"));
  h.Frame(1800);
  EXPECT_EQ(count(), 2);
}

}  // namespace
}  // namespace pursuit
