/*
 * Feeds GPX text to ReadGpxTrack and checks the points or the error message that comes back. Read
 * wraps each text in a string stream, so no case needs a file on disk. One test compares accepted
 * texts point by point, the other compares the full wording of each refusal. A changed message
 * therefore fails here even when the input is still refused.
 */
#include "platform/track/gpx_track.h"

#include <gtest/gtest.h>

#include <sstream>

namespace pursuit {
namespace {

std::optional<GpxTrack> Read(const std::string& text, std::string& error) {
  std::istringstream in(text);
  return ReadGpxTrack(in, error);
}

// The cases vary the form of the input: lon before lat, single quotes, spaces round the equals
// sign, and a second trkseg whose point joins the same list.
TEST(GpxTrackTest, ReadsTrackPointsInOrder) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<GeoPoint> points;
  };
  const Case cases[] = {
      {"plain",
       R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="test"><trk><name>walk</name><trkseg>
  <trkpt lat="55.0057" lon="11.96343"><ele>12</ele><time>2026-12-23T12:00:00Z</time></trkpt>
  <trkpt lon="11.9635" lat="55.0061"/>
</trkseg><trkseg><trkpt lat='-33.5' lon = '-70.25'></trkpt></trkseg></trk></gpx>)",
       {{55.0057, 11.96343}, {55.0061, 11.9635}, {-33.5, -70.25}}},
      {"namespaced, comments and data skipped",
       R"(<g:gpx xmlns:g="http://www.topografix.com/GPX/1/1"><!-- <trkpt lat="1" lon="1"/> -->
<g:trk><g:desc><![CDATA[<trkpt lat="2" lon="2"/>]]></g:desc>
<g:trkseg><g:trkpt lat="10" lon="20" note="a > b"/></g:trkseg></g:trk></g:gpx>)",
       {{10, 20}}},
      {"a route when there is no track",
       R"(<gpx><rte><rtept lat="1.5" lon="2.5"/><rtept lat="1.6" lon="2.6"/></rte></gpx>)",
       {{1.5, 2.5}, {1.6, 2.6}}},
      {"the track before a route",
       R"(<gpx><rte><rtept lat="1" lon="2"/></rte><trk><trkseg><trkpt lat="3" lon="4"/>)"
       R"(</trkseg></trk></gpx>)",
       {{3, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const auto track = Read(c.text, error);
    // Stops the test here, because the lines below dereference track and index its points up to
    // the expected count.
    ASSERT_TRUE(track) << error;
    ASSERT_EQ(track->points.size(), c.points.size());
    for (std::size_t i = 0; i < c.points.size(); ++i) {
      // An exact comparison: the parsed text has to give the same number as the literal in the
      // table.
      EXPECT_EQ(track->points[i].latitude, c.points[i].latitude);
      EXPECT_EQ(track->points[i].longitude, c.points[i].longitude);
    }
  }
}

TEST(GpxTrackTest, RefusesWhatIsNotATrack) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"", "not a GPX file (no <gpx> element)"},
      {"lat,lon\n55,12\n", "not a GPX file (no <gpx> element)"},
      {"<gpx><trk><name>empty</name></trk></gpx>", "the GPX file has no track or route points"},
      {"<gpx>\n<trkpt lat=\"95\" lon=\"12\"/></gpx>",
       "a point's lat \"95\" is not a number within ±90 (line 2)"},
      {"<gpx>\n\n<trkpt lat=\"55\" lon=\"east\"/></gpx>",
       "a point's lon \"east\" is not a number within ±180 (line 3)"},
      {"<gpx><trkpt lat=\"55\" lon=\"nan\"/></gpx>",
       "a point's lon \"nan\" is not a number within ±180 (line 1)"},
      {"<gpx><trkpt lat=\"55\"/></gpx>", "a point without a lon attribute (line 1)"},
      {"<gpx><trkpt lat=\"55\" lon=\"12\"", "an unclosed tag"},
      {"<gpx><!-- never closed <trkpt lat=\"1\" lon=\"1\"/>", "an unclosed comment or declaration"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_FALSE(Read(c.text, error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace pursuit
