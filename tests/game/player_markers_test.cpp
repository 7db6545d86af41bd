/*
 * Checks the rules behind the players' markers: when the Outlaw's position is revealed, who is
 * seen live, which marker belongs to which listed player, and what colour it gets. The reveal
 * count is passed in and handed back, so the caller has to keep it from one answer to the next.
 * Matching takes a lookup function, which lets the tests use plain lists of ids.
 */
#include "game/player_markers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pursuit {
namespace {

Player Listed(OptionalString id, PlayerType type = PlayerType::bountyHunter) {
  Player p;
  p.id = std::move(id);
  p.playertype = type;
  return p;
}

// H = 120 s, R = 60 s: the first reveal at the first answer at or after 120 s, then one a period.
TEST(PlayerMarkersTest, TheOutlawIsRevealedOncePerPeriodAfterTheHeadStart) {
  struct Case {
    double elapsed;
    double period;
    // The number of the last reveal shown, -1 before the first; `kept` is what the caller must
    // pass next time.
    int lastTime;
    bool now;
    int kept;
  };
  const Case cases[] = {
      {0, 60, -1, false, -1},
      {119.9, 60, -1, false, -1},  // head start
      {120, 60, -1, true, 0},
      {150, 60, 0, false, 0},
      {179.9, 60, 0, false, 0},
      {180, 60, 0, true, 1},
      {181, 60, 1, false, 1},
      {400, 60, 1, true, 4},   // answers missed: one jump
      {130, 60, -1, true, 0},  // a late first answer reveals at once
      // 59.9999999 s is 60 as a 32-bit float: the count is taken in floats.
      {179.9999999, 60, 0, true, 1},
      {130, 0, -1, true, -1},
      {5000, 0, -1, true, -1},  // no period: every answer
      {120, 0, -1, false, -1},  // 0 / 0 is no count
      {100, 0, -1, false, -1},
  };
  for (const Case& c : cases) {
    // The count is the whole periods since the head start, and a reveal comes when it exceeds the
    // last one. At 400 s it is (400 - 120) / 60, cut to 4, so from 1 there is one reveal and the
    // count becomes 4. With a period of 0 the count stays -1, so every later answer reveals again.
    const Reveal r = NextReveal(c.elapsed, 120, c.period, c.lastTime);
    EXPECT_EQ(r.now, c.now) << c.elapsed << " / " << c.period;
    EXPECT_EQ(r.lastTime, c.kept) << c.elapsed << " / " << c.period;
  }
}

TEST(PlayerMarkersTest, OnlyTheOutlawSeenByOthersWaitsForReveals) {
  const Player hunter = Listed("h");
  const Player outlaw = Listed("o", PlayerType::outlaw);
  struct Case {
    const Player* player;
    // Null when the viewer is not among the players; such a viewer sees hunters live but not the
    // Outlaw.
    const Player* me;
    bool live;
  };
  const Case cases[] = {{&hunter, &hunter, true},  {&hunter, &outlaw, true},
                        {&hunter, nullptr, true},  {&outlaw, &outlaw, true},
                        {&outlaw, &hunter, false}, {&outlaw, nullptr, false}};
  for (const Case& c : cases)
    EXPECT_EQ(SeesLive(*c.player, c.me), c.live) << *c.player->id << (c.me ? *c.me->id : "-");
}

TEST(PlayerMarkersTest, EachListedPlayerFindsTheFirstMarkerOfItsId) {
  constexpr std::size_t none = MarkerMatch::npos;
  struct Case {
    const char* what;
    std::vector<std::string> markers;
    std::vector<OptionalString> listed;  // the answer's players, by id
    std::vector<std::size_t> markerOf;
    // One entry a marker, telling whether a listed player claimed it, whereas markerOf has one
    // entry a listed player.
    std::vector<bool> named;
  };
  const Case cases[] = {
      {"steady", {"a", "b"}, {"b", "a"}, {1, 0}, {true, true}},
      {"one gone, one new", {"a", "b"}, {"a", "c"}, {0, none}, {true, false}},
      {"an id twice", {"a", "a"}, {"a", "a"}, {0, 0}, {true, false}},
      {"no id names no marker", {""}, {std::nullopt}, {0}, {false}},
      {"an empty id does", {""}, {""}, {0}, {true}},
      {"nobody listed", {"a"}, {}, {}, {false}},
  };
  for (const Case& c : cases) {
    // The first marker of each id, as the index finds it.
    auto find = [&](std::string_view id) {
      // Stopping at the first hit matters for a doubled id: both players get marker 0 and marker 1
      // stays unclaimed.
      for (std::size_t i = 0; i < c.markers.size(); ++i) {
        if (c.markers[i] == id)
          return i;
      }
      return none;
    };
    std::vector<Player> list;
    for (const OptionalString& id : c.listed)
      list.push_back(Listed(id));
    // A missing id is looked up like an empty one and so finds marker 0, but does not claim it; an
    // id that is present and empty does.
    const MarkerMatch match = MatchMarkers(list, c.markers.size(), find);
    EXPECT_EQ(match.markerOf, c.markerOf) << c.what;
    EXPECT_EQ(match.listed, c.named) << c.what;
  }
}

TEST(PlayerMarkersTest, HuntersTakeTheTableRoundAndTheOutlawIsBlack) {
  const std::vector<Color> table(kPlayerColorTable.begin(), kPlayerColorTable.end());
  const Color yellow{1, 0.92156863f, 0.015686275f, 1};
  const Color white{1, 1, 1, 1};
  struct Case {
    PlayerType type;
    int index;
    Color color;
  };
  // Index 11 comes round to the same yellow as 3, a negative index gives white, and the Outlaw is
  // black whatever the index.
  const Case cases[] = {{PlayerType::bountyHunter, 3, yellow},
                        {PlayerType::bountyHunter, 11, yellow},
                        {PlayerType::bountyHunter, -1, white},
                        {PlayerType::outlaw, 3, {0, 0, 0, 1}}};
  for (const Case& c : cases) {
    Player p = Listed("p", c.type);
    p.colorIndex = c.index;
    EXPECT_EQ(MarkerColor(table, p), c.color) << c.index;
  }
  // An empty table has no entry to wrap to, so the answer is opaque black.
  EXPECT_EQ(TableColor({}, 2), (Color{0, 0, 0, 1}));
}

}  // namespace
}  // namespace pursuit
