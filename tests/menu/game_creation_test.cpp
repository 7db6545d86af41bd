/*
 * Builds the parameter map for a new game from defaults, typed fields, a centre in two coordinate
 * forms and a creator's name, then reads the entries back as text.
 */
#include "menu/game_creation.h"

#include <gtest/gtest.h>

#include <string>

namespace pursuit {
namespace {

// Gives a missing key a visible marker, so it cannot pass for a key whose value is empty.
std::string Of(const StringMap& p, const char* key) {
  const std::string* value = p.Find(key);
  return value ? *value : "<none>";
}

// A field left empty, or missing from the screen, keeps the default; what is typed is sent.
TEST(GameCreationTest, TypedValuesReplaceTheDefaultsAndEmptyOnesKeepThem) {
  struct Case {
    TypedParameters typed;
    const char* reveal;
    const char* length;
    const char* radius;
    const char* headStart;
  };
  const Case cases[] = {
      {{"", "", "", ""}, "60", "15", "500", "120"},
      {{"30", "1500", "", "90"}, "30", "1500", "500", "90"},
      {{"", "", "750", ""}, "60", "15", "750", "120"},
  };
  for (const Case& c : cases) {
    const StringMap p = CreationParameters(DefaultGameParameters(), c.typed,
                                           {55.00570499805307, 11.963431427078389},
                                           {-756897.7f, 3572133}, "\xc3\x85se");
    EXPECT_EQ(Of(p, "paramRevealTime"), c.reveal);
    EXPECT_EQ(Of(p, "paramMaxGameTime"), c.length);
    EXPECT_EQ(Of(p, "paramGameRadius"), c.radius);
    EXPECT_EQ(Of(p, "paramHeadStart"), c.headStart);
    EXPECT_EQ(Of(p, "paramMaxPlayers"), "8");
    EXPECT_EQ(Of(p, "paramGameMode"), "Default");
    // Latitude and longitude are written with 15 significant digits: 55.00570499805307 becomes
    // 55.0057049980531.
    EXPECT_EQ(Of(p, "paramCenterLat"), "55.0057049980531");
    EXPECT_EQ(Of(p, "paramCenterLong"), "11.9634314270784");
    EXPECT_EQ(Of(p, "paramCenterX"), "-756897.7");
    EXPECT_EQ(Of(p, "paramCenterY"), "3572133");
    // The name goes out as Base64 of its UTF-8 bytes: C3 85 73 65 gives w4VzZQ==.
    EXPECT_EQ(Of(p, "paramCreatedBy"), "w4VzZQ==");
  }
}

}  // namespace
}  // namespace pursuit
