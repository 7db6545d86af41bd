/*
 * Checks how BorderScript turns a radius in map units into the scale of its own transform and
 * reads it back, for several map scales, for a map below a scaled parent and for a missing map.
 */
#include "location/border_script.h"

#include <gtest/gtest.h>

#include "engine_harness.h"

namespace pursuit {
namespace {

TEST(BorderScriptTest, RadiusIsInMapUnits) {
  testing::EngineHarness h;
  GameObject& map = h.engine().CreateObject("Map");
  BorderScript& border = h.engine().CreateObject("Border").AddComponent<BorderScript>();
  border.map = &map;
  struct Case {
    float mapScale, radius, circle;
  };
  // The scale is a diameter, twice the radius times the map's scale: 2 * 500 * 0.01 = 10.
  const Case cases[] = {{0.01f, 500, 10}, {1, 500, 1000}, {0.002f, 2500, 10}};
  for (const Case& c : cases) {
    map.transform().localScale = {c.mapScale, c.mapScale, c.mapScale};
    border.SetRadius(c.radius);
    EXPECT_FLOAT_EQ(border.transform().localScale.x, c.circle);
    EXPECT_FLOAT_EQ(border.transform().localScale.y, c.circle);
    EXPECT_EQ(border.transform().localScale.z, 1);
    EXPECT_FLOAT_EQ(border.Radius(), c.radius);
  }
  // The map's own scale counts through its parents.
  GameObject& world = h.engine().CreateObject("World");
  GameObject& child = world.AddChild("Map");
  world.transform().localScale = {0.1f, 0.1f, 1};
  child.transform().localScale = {0.1f, 0.1f, 1};
  border.map = &child;
  border.SetRadius(500);
  // The scales multiply down the hierarchy, 0.1 * 0.1 = 0.01, so this matches the first case
  // above.
  EXPECT_FLOAT_EQ(border.transform().localScale.x, 10);
}

TEST(BorderScriptTest, WithoutAMapItSaysWhatIsMissing) {
  testing::EngineHarness h;
  BorderScript& border = h.engine().CreateObject("Border").AddComponent<BorderScript>();
  EXPECT_THROW(
      {
        try {
          border.SetRadius(500);
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(
              e.what(),
              "BorderScript on 'Border' has no map; give it the map's object in the scene");
          // Thrown again because EXPECT_THROW has to see the exception leave the block; the inner
          // catch is there only to compare the message.
          throw;
        }
      },
      std::runtime_error);
  // The failed call must leave the scale as it was.
  EXPECT_EQ(border.transform().localScale, (Vec3{1, 1, 1}));
}

}  // namespace
}  // namespace pursuit
