/*
 * Builds small scenes in an engine harness, has DrawScene turn them into a flat list of numbers
 * and strings, and checks that list for order, position, size and colour. Read decodes the list
 * into commands, Only picks those of one kind, and the tests compare them with pixel values worked
 * out by hand. The fixture holds the harness and the draw list and sets a screen of 1000 by 2000,
 * on which those pixel values rest. A scene has to be loaded before Draw. Screen y grows upwards
 * in the expected values.
 */
#include "platform/web/scene_drawer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "contrast_ratio.h"
#include "engine_harness.h"
#include "platform/button.h"
#include "platform/camera.h"
#include "platform/canvas.h"
#include "platform/cell_grid.h"
#include "platform/engine.h"
#include "platform/image.h"
#include "platform/line_renderer.h"
#include "platform/map_view.h"
#include "platform/rect_transform.h"
#include "platform/sprite_renderer.h"
#include "platform/text.h"
#include "platform/world_text.h"

namespace pursuit {
namespace {

using testing::ContrastRatio;

// The draw list read back command by command, as the page reads it.
struct Command {
  DrawOp op;
  std::vector<float> numbers;  // after the code
  std::string text;            // the first number's string, for the commands that name one
};

// Decodes in two passes: first the string table, then the numbers, where a code is followed by as
// many numbers as its command takes. The counts below must agree with what the drawer writes; one
// that is off by one makes the next number be taken for a code.
std::vector<Command> Read(const DrawList& list) {
  std::vector<std::string> strings;
  std::string current;
  // A string ends at its NUL, so characters after the last NUL would not reach the table, while
  // two NULs in a row give an empty string that still takes an index.
  for (const char c : list.strings()) {
    if (c == '\0') {
      strings.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  std::vector<Command> out;
  const std::vector<float>& n = list.numbers();
  // No step in the loop header: the length of a command is known after the switch, and the last
  // line of the body moves on by it.
  for (std::size_t i = 0; i < n.size();) {
    const auto op = static_cast<DrawOp>(static_cast<int>(n[i]));
    std::size_t count = 0;
    switch (op) {
      case DrawOp::Clear:
        count = 4;
        break;
      case DrawOp::Rect:
        count = 8;
        break;
      case DrawOp::Image:
        count = 10;
        break;
      case DrawOp::Text:
        count = 15;
        break;
      case DrawOp::Sprite:
        count = 10;
        break;
      case DrawOp::Line:
        // The number after the code is the point count, and a point takes two numbers, x and y.
        // The trace with 2 points has 10 + 2 * 2 = 14 numbers.
        count = 10 + 2 * static_cast<std::size_t>(n[i + 1]);
        break;
      case DrawOp::Tile:
        count = 7;
        break;
      case DrawOp::Cells:
        // Columns and rows are the ninth and tenth numbers after the code, which become numbers[8]
        // and numbers[9] of the Command. A grid of 3 by 3 has 10 + 9 = 19 numbers.
        count = 10 + static_cast<std::size_t>(n[i + 9] * n[i + 10]);
        break;
      default:
        // Without a length for the unknown code the next command cannot be found, so reading ends
        // here. The failure is recorded and the commands read so far are returned.
        ADD_FAILURE() << "unknown command " << n[i] << " at " << i;
        return out;
    }
    Command c{op,
              std::vector<float>(n.begin() + static_cast<std::ptrdiff_t>(i + 1),
                                 n.begin() + static_cast<std::ptrdiff_t>(i + 1 + count)),
              ""};
    const bool named =
        op == DrawOp::Image || op == DrawOp::Text || op == DrawOp::Sprite || op == DrawOp::Tile;
    // The string's index also stays in numbers[0], so the other numbers of a named command start
    // at 1. An index outside the table makes at() throw, which fails the test.
    if (named)
      c.text = strings.at(static_cast<std::size_t>(c.numbers[0]));
    out.push_back(std::move(c));
    i += 1 + count;
  }
  return out;
}

// Keeps the order of the draw list, so the tests can read drawing order from the result. The
// commands are copied, so the result outlives a temporary list passed in.
std::vector<Command> Only(const std::vector<Command>& all, DrawOp op) {
  std::vector<Command> out;
  for (const Command& c : all) {
    if (c.op == op)
      out.push_back(c);
  }
  return out;
}

// The size check comes first because the loop indexes both vectors by the length of one. A failed
// ASSERT leaves this helper, not the test that called it, and the test goes on with its next
// check.
void ExpectNear(const std::vector<float>& got, const std::vector<float>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i)
    EXPECT_NEAR(got[i], want[i], 1e-4) << "number " << i;
}

// The screen size is set in the constructor, before a test loads its scene. Its centre is (500,
// 1000), and an orthographicSize of 50 shows 100 world units over the height of 2000 px, which
// gives 20 px a unit.
class SceneDrawerTest : public ::testing::Test {
 protected:
  SceneDrawerTest() { h.engine().SetScreenSize({1000, 2000}); }

  std::vector<Command> Draw() {
    DrawScene(h.engine(), {}, list);
    // The commands own their numbers and text, so a result stays usable when a later Draw writes
    // to the shared list again.
    return Read(list);
  }

  testing::EngineHarness h;
  DrawList list;
};

// Checks one whole frame of a map scene: the clear colour, tiles, sprites and line under a turned
// camera, and the attribution as the last command.
TEST_F(SceneDrawerTest, TheWorldThroughTheCameraThenTheTilesCredit) {
  Camera* camera = nullptr;
  MapView* map = nullptr;
  h.LoadScene("Game", [&](Scene& s) {
    GameObject& mapObject = s.CreateRoot("Map");
    mapObject.transform().localScale = {0.1f, 0.1f, 1};
    map = &mapObject.AddComponent<MapView>();
    map->tileServer.urlTemplate = "http://tiles/{z}/{x}/{y}.png";
    map->tileServer.attribution = "Local tiles";
    map->UpdateMap(55.0057, 11.96343, 14);
    GameObject& eye = s.CreateRoot("Main Camera");
    eye.tag = "MainCamera";
    eye.transform().localPosition = {10, 0, -10};
    eye.transform().localRotation = 90;
    camera = &eye.AddComponent<Camera>();
    camera->orthographicSize = 50;
    camera->backgroundColor = {0.1f, 0.2f, 0.3f, 1};
    // Sorting orders decide, not the tree: the marker is made first but drawn over the circle.
    GameObject& marker = s.CreateRoot("Marker");
    marker.transform().localPosition = {10, 20, 0};
    marker.transform().localScale = {2, 3, 1};
    marker.transform().localRotation = 30;
    s.engine().resources().RegisterSprite("Sprites/bountyhunter");
    s.engine().resources().RegisterSprite("Sprites/circle");
    auto& sprite = marker.AddComponent<SpriteRenderer>();
    sprite.sprite = s.engine().resources().LoadSprite("Sprites/bountyhunter");
    sprite.color = {1, 0, 0, 1};
    sprite.sortingOrder = 10;
    auto& circle = s.CreateRoot("Border").AddComponent<SpriteRenderer>();
    circle.sprite = s.engine().resources().LoadSprite("Sprites/circle");
    circle.sortingOrder = 1;
    auto& trace = s.CreateRoot("Trace").AddComponent<LineRenderer>();
    trace.positions = {{10, 0, 0}, {10, 10, 0}};
    trace.width = 0.5f;
    // Has a valid sprite but sits on an inactive root, the last one created. The check for exactly
    // two sprites below fails if inactive objects are drawn.
    s.CreateRoot("Hidden").AddComponent<SpriteRenderer>().sprite = sprite.sprite;
    s.roots().back()->SetActive(false);
  });
  const auto all = Draw();
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all[0].op, DrawOp::Clear);
  EXPECT_EQ(all[0].numbers, (std::vector<float>{0.1f, 0.2f, 0.3f, 1}));

  // Tiles at the level the camera's scale asks for, placed through the turned camera.
  const auto tiles = Only(all, DrawOp::Tile);
  ASSERT_FALSE(tiles.empty());
  // Takes the screen's height of 2000, matching the fixture, so that the level found here is the
  // one the drawer should have chosen.
  const int level = map->ZoomForView(*camera, 2000);
  for (const Command& t : tiles)
    EXPECT_EQ(t.text.rfind("http://tiles/" + std::to_string(level) + "/", 0), 0u) << t.text;
  const MapTile first = map->TilesInView(*camera, level).front();
  // The corner is put together from two others: west from the south-west x, north from the
  // north-east y. Comparing it with the first tile command also expects tiles to be drawn in the
  // order TilesInView gives them.
  const Vec3 northWest = camera->WorldToScreenPoint({first.southWest.x, first.northEast.y, 0});
  EXPECT_NEAR(tiles[0].numbers[1], northWest.x, 1e-3);
  EXPECT_NEAR(tiles[0].numbers[2], northWest.y, 1e-3);
  // The camera is turned a quarter: the tile's east edge runs down the screen.
  EXPECT_NEAR(tiles[0].numbers[3], 0, 1e-2);
  EXPECT_LT(tiles[0].numbers[4], 0);

  const auto sprites = Only(all, DrawOp::Sprite);
  ASSERT_EQ(sprites.size(), 2u);
  EXPECT_EQ(sprites[0].text, "Sprites/circle");
  EXPECT_EQ(sprites[1].text, "Sprites/bountyhunter");
  // 20 px a world unit (2000 px over 100 units). The camera turned a quarter anticlockwise has
  // north on its right: the marker 20 units north of the eye shows 400 px right of the centre,
  // turned 30 - 90 degrees, at its scale.
  ExpectNear(std::vector<float>(sprites[1].numbers.begin() + 1, sprites[1].numbers.end()),
             {900, 1000, 40, 60, -60, 1, 0, 0, 1});

  const auto lines = Only(all, DrawOp::Line);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].numbers[0], 2);   // points
  EXPECT_EQ(lines[0].numbers[1], 10);  // 0.5 units wide
  // From the eye's own point to 10 units north, to the right.
  ExpectNear(std::vector<float>(lines[0].numbers.begin() + 10, lines[0].numbers.end()),
             {500, 1000, 700, 1000});

  // The credit comes last, over the world.
  EXPECT_EQ(all.back().op, DrawOp::Text);
  EXPECT_EQ(all.back().text, "Local tiles");
}

// Checks that names keep their own fill colour, get an outline readable on the map, and are moved
// apart when they would cover one another.
TEST_F(SceneDrawerTest, NamesOnTheMapAreOutlinedAndKeptApart) {
  struct Name {
    const char* text;
    Vec3 at;
    Color color;
  };
  // 20 px a world unit, names of 40 px: three players a few pixels apart round the eye, one far.
  const Name names[] = {{"Rita", {0, 0, 0}, {1, 1, 0, 1}},
                        {"Bo", {0.5f, 0.5f, 0}, {0, 1, 0, 1}},
                        {"Bittan", {-0.5f, -0.4f, 0}, {0, 1, 1, 1}},
                        {"Far", {20, 30, 0}, {0.1f, 0.1f, 0.1f, 1}}};
  h.LoadScene("Game", [&](Scene& s) {
    GameObject& eye = s.CreateRoot("Main Camera");
    eye.tag = "MainCamera";
    eye.transform().localPosition = {0, 0, -10};
    eye.AddComponent<Camera>().orthographicSize = 50;
    for (const Name& n : names) {
      GameObject& label = s.CreateRoot(n.text);
      label.transform().localPosition = n.at;
      auto& text = label.AddComponent<WorldText>();
      text.text = n.text;
      text.fontSize = 2;
      text.color = n.color;
    }
  });
  // Keyed by the text, so the names in the table above must differ; a repeated one would overwrite
  // the earlier command.
  std::map<std::string, Command> drawn;
  for (const Command& c : Only(Draw(), DrawOp::Text))
    drawn[c.text] = c;
  const DrawSettings settings;
  // Numbers 1 and 2 are the corner of the text's box and 3 and 4 its size, so half the size is
  // added to reach the middle.
  auto centre = [&](const std::string& name) {
    const Command& c = drawn.at(name);
    return Vec2{c.numbers[1] + c.numbers[3] / 2, c.numbers[2] + c.numbers[4] / 2};
  };
  for (const Name& n : names) {
    SCOPED_TRACE(n.text);
    ASSERT_TRUE(drawn.count(n.text));
    const std::vector<float>& v = drawn.at(n.text).numbers;
    // A fontSize of 2 world units at 20 px a unit.
    EXPECT_EQ(v[5], 40);
    EXPECT_EQ((Color{v[6], v[7], v[8], v[9]}), n.color) << "the player's own colour";
    // The outline is judged against the backgrounds and not against the fill. It needs enough
    // contrast with both the ground colour and white, whatever colour the name has.
    const Color outline{v[11], v[12], v[13], v[14]};
    EXPECT_EQ(outline.a, 1);
    EXPECT_GE(ContrastRatio(outline, settings.ground), 4.5);
    EXPECT_GE(ContrastRatio(outline, {1, 1, 1, 1}), 4.5) << "on the lightest tile";
  }
  // The three close together: each at least a line's height from the others. The far one keeps
  // its own place, 20 and 30 units from the eye.
  const char* close[] = {"Rita", "Bo", "Bittan"};
  for (const char* a : close) {
    for (const char* b : close) {
      if (a != b) {
        // Unspread, the centres would be near y 1000, 1010 and 992, at most 18 px apart, so labels
        // must have moved for this to hold. The height alone is compared, since the labels are
        // spread up and down.
        EXPECT_GE(std::abs(centre(a).y - centre(b).y), 40) << a << " and " << b;
      }
    }
  }
  // 500 + 20 * 20 = 900 across and 1000 + 30 * 20 = 1600 up.
  EXPECT_NEAR(centre("Far").x, 900, 1e-3);
  EXPECT_NEAR(centre("Far").y, 1600, 1e-3);
}

TEST_F(SceneDrawerTest, WithoutACameraTheMenusMapShowsRoundItsPosition) {
  MapView* map = nullptr;
  h.LoadScene("Menu", [&](Scene& s) {
    GameObject& mapObject = s.CreateRoot("Map");
    map = &mapObject.AddComponent<MapView>();
    map->tileServer.urlTemplate = "http://tiles/{z}/{x}/{y}.png";
    map->tileServer.attribution = "© Test tiles";
    map->UpdateMap(55.0057, 11.96343, 15);
  });
  // The scales differ by a factor of more than three, while the accepted tile sides span about a
  // factor of two. Both draws can pass only if the zoom level follows the map's scale.
  for (const float scale : {0.01f, 0.003f}) {
    SCOPED_TRACE(scale);
    map->transform().localScale = {scale, scale, scale};
    const auto all = Draw();
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all[0].op, DrawOp::Clear);
    EXPECT_EQ(all[1].op, DrawOp::Rect);  // the ground
    const auto tiles = Only(all, DrawOp::Tile);
    ASSERT_FALSE(tiles.empty());
    bool centreCovered = false;
    for (const Command& t : tiles) {
      // North up: the east edge runs along the screen's x, 256 to 512 px long.
      EXPECT_NEAR(t.numbers[4], 0, 1e-3);
      EXPECT_GT(t.numbers[3], 256);
      EXPECT_LE(t.numbers[3], 512.5f);
      // x and y are the tile's north-west corner. With y growing upwards the tile reaches from y -
      // side to y.
      const float x = t.numbers[1], y = t.numbers[2], side = t.numbers[3];
      centreCovered =
          centreCovered || (x <= 500 && 500 <= x + side && y - side <= 1000 && 1000 <= y);
    }
    EXPECT_TRUE(centreCovered) << "the map's own position is at the screen's centre";
    EXPECT_EQ(all.back().text, "© Test tiles");
  }
}

// Checks that canvases are drawn by sortingOrder, and that within a canvas a parent comes before
// its child and siblings follow the order they were added.
TEST_F(SceneDrawerTest, CanvasesInSortingOrderAndTheirControls) {
  h.LoadScene("Menu", [&](Scene& s) {
    auto canvas = [&](const char* name, int order) -> GameObject& {
      GameObject& root = s.CreateRoot(name);
      root.AddComponent<RectTransform>().Stretch();
      root.AddComponent<Canvas>().sortingOrder = order;
      return root;
    };
    // Made before the bottom canvas but given the higher order, so drawing in order of creation
    // would put the cover first and fail.
    GameObject& top = canvas("Top", 5);
    auto& cover = top.AddComponent<Image>();
    cover.color = {0, 0, 0, 0.5f};
    GameObject& bottom = canvas("Bottom", 0);
    GameObject& button = bottom.AddChild("Button");
    auto& rect = button.AddComponent<RectTransform>();
    rect.sizeDelta = {400, 100};
    button.AddComponent<Image>().color = {0.95f, 0.75f, 0.2f, 1};
    button.AddComponent<Button>().interactable = false;
    GameObject& label = button.AddChild("Text");
    label.AddComponent<RectTransform>().Stretch();
    auto& text = label.AddComponent<Text>();
    text.text = "Start";
    text.fontSize = 40;
    text.color = {0, 0, 0, 1};
    GameObject& bar = bottom.AddChild("Bar");
    bar.AddComponent<RectTransform>().sizeDelta = {200, 20};
    auto& fill = bar.AddComponent<Image>();
    fill.fillAmount = 0.25f;
    GameObject& qr = bottom.AddChild("QR");
    qr.AddComponent<RectTransform>().sizeDelta = {30, 30};
    auto& grid = qr.AddComponent<CellGrid>();
    grid.columns = 3;
    // Nine cells in three columns make the three rows expected below.
    grid.cells = {true, false, true, false, true, false, true, false, true};
  });
  const auto all = Draw();
  ASSERT_GE(all.size(), 6u);
  EXPECT_EQ(all[0].op, DrawOp::Clear);
  // The lower canvas first: the button's background, dimmed as it takes no taps, its label.
  EXPECT_EQ(all[1].op, DrawOp::Rect);
  // A box of 400 by 100 centred on (500, 1000) starts at (300, 950). Dimming takes the colour to
  // 0.6 of itself, 0.95 to 0.57, 0.75 to 0.45 and 0.2 to 0.12, and leaves alpha at 1.
  ExpectNear(all[1].numbers, {300, 950, 400, 100, 0.57f, 0.45f, 0.12f, 1});
  EXPECT_EQ(all[2].op, DrawOp::Text);
  EXPECT_EQ(all[2].numbers[14], 0) << "the controls' texts have no outline";
  EXPECT_EQ(all[2].text, "Start");
  // Drawn in part, from the left.
  EXPECT_EQ(all[3].op, DrawOp::Rect);
  // The full bar of 200 by 20 starts at (400, 990); a fillAmount of 0.25 cuts the width to 50 and
  // keeps the left edge.
  EXPECT_EQ(std::vector<float>(all[3].numbers.begin(), all[3].numbers.begin() + 4),
            (std::vector<float>{400, 990, 50, 20}));
  EXPECT_EQ(all[4].op, DrawOp::Cells);
  EXPECT_EQ(std::vector<float>(all[4].numbers.begin() + 8, all[4].numbers.end()),
            (std::vector<float>{3, 3, 1, 0, 1, 0, 1, 0, 1, 0, 1}));
  // Then the canvas with the higher order covers it all.
  EXPECT_EQ(all[5].op, DrawOp::Rect);
  EXPECT_EQ(all[5].numbers, (std::vector<float>{0, 0, 1000, 2000, 0, 0, 0, 0.5f}));
}

}  // namespace
}  // namespace pursuit
