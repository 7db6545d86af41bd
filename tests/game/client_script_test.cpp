/*
 * Drives a ClientScript inside a scene fixture with a scripted backend, device and clock, and
 * checks what it sends, shows and keeps. A test usually registers canned answers, calls LoadGame,
 * and lets Settle run the requests of the entry cycle to their end. From there it either moves the
 * clock to provoke polls, or hands decoded answers straight to UpdatePlayers and UpdateItems, with
 * an interval so long that no poll comes between. PlayerJson and Game compose the player answers
 * as text, so decoding is exercised as well. Parameters are fetched on entry and kept in the
 * engine's Session, so a canned GetParameters answer has to be registered before the scene loads.
 */
#include "game/client_script.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/disappering_text.h"
#include "game/item_controller.h"
#include "game/player_controller.h"
#include "game_scene_fixture.h"
#include "location/camera_controller.h"
#include "menu/session.h"
#include "platform/line_renderer.h"
#include "platform/map_view.h"

namespace pursuit {
namespace {

using testing::GameSceneFixture;

// The name travels as Base64, so tests compare labels with the plain name. Type 0 is a bounty
// hunter and 1 the outlaw. The object ends in a bare closing brace, and tests rely on that to
// insert further fields before the last character.
std::string PlayerJson(const std::string& id, const std::string& name, int type, float lat,
                       float lon, int colorIndex = 0, int outOfBounds = 0) {
  return R"({"id":")" + id + R"(","playerName":")" + MenuScript::Base64Encode(name) +
         R"(","latitude":)" + std::to_string(lat) + R"(,"longitude":)" + std::to_string(lon) +
         R"(,"playertype":)" + std::to_string(type) + R"(,"colorIndex":)" +
         std::to_string(colorIndex) + R"(,"outOfBounds":)" + std::to_string(outOfBounds) +
         R"(,"speed":1,"direction":90})";
}

class ClientScriptTest : public GameSceneFixture {
 protected:
  // The players text is spliced in unchanged, so several players have to be joined with commas by
  // the caller. The start time is given as seconds before now, which makes startedAgo the elapsed
  // game time that the phases depend on.
  std::string Game(double startedAgo, const std::string& players, const std::string& winner = "") {
    return R"({"Players":[)" + players +
           R"(],"centerLatitude":55.0,"centerLongitude":12.0,"gameStarted":")" +
           StartedAgo(startedAgo) + R"(","gameWinnerTeam":")" + winner + R"("})";
  }
  // Returns nullptr when no marker has the id. The pointer lasts only as long as the marker, so
  // look it up again after an answer that may have destroyed or remade it.
  PlayerController* Marker(const std::string& id) const {
    for (PlayerController* m : client->players) {
      if (m->id == id)
        return m;
    }
    return nullptr;
  }
};

TEST_F(ClientScriptTest, PositionReportCarriesItsEightArgumentsInOrder) {
  backend.Answer("GetParameters", kParameters);
  // The fix is in place before the scene loads, so the entry cycle already has a position to
  // report.
  h.device().SetFix({0, 55.0057f, 11.963431f});
  h.device().Start();
  LoadGame();
  ASSERT_TRUE(Settle());
  const auto reports = backend.Requests("SendPlayerData");
  ASSERT_FALSE(reports.empty());
  // The expected x and y go through the same conversion and formatter as the report, so this pins
  // argument names and order, not the projection. The longitude 11.963431 appears as 11.96343,
  // seven significant digits.
  const Vec2 xy = GPS::ToXY(55.0057f, 11.963431f);
  EXPECT_EQ(reports.front(), "/api/SendPlayerData?id=hunter-1&x=" + FormatPosition(xy.x) +
                                 "&y=" + FormatPosition(xy.y) +
                                 "&latitude=55.0057&longitude=11.96343&extra0=0&extra1=1"
                                 "&gameId=game-1");
  EXPECT_EQ(backend.Requests("GetPlayerData").front(), "/api/GetPlayerData?gameId=game-1&trace=0");
  EXPECT_EQ(backend.Requests("GetItems").front(), "/api/GetItems?gameId=game-1");
  // Comparing the whole list, not just its front, also proves that the parameters are asked for
  // once.
  EXPECT_EQ(backend.Requests("GetParameters"),
            std::vector<std::string>{"/api/GetParameters?gameId=game-1"});
  EXPECT_TRUE(h.device().keepScreenOn());
  EXPECT_FALSE(Session::Of(h.engine()).gameCreatorIsRestarting);
}

TEST_F(ClientScriptTest, WithoutPositionTheGameIsStillPolled) {
  LoadGame();
  ASSERT_TRUE(Settle());
  // Without a fix the report alone is left out; the two polls of the entry cycle still go out.
  EXPECT_EQ(backend.Count("SendPlayerData"), 0u);
  EXPECT_EQ(backend.Count("GetPlayerData"), 1u);
  EXPECT_EQ(backend.Count("GetItems"), 1u);
}

TEST_F(ClientScriptTest, PollsFollowTheProgramClockNotTheScene) {
  // The scene is entered once the program has run 4.5 s; then frames of 0.1 s.
  h.clock().Advance(4.5 - 1.0 / 60 * 4);
  LoadGame([](ClientScript& c) { c.interval = 2; });
  std::vector<double> cycles;
  while (h.engine().time().unscaledTime < 10.5) {
    // The advance leaves out the 1/60 s that Frame adds itself, so each pass moves the clock by
    // 0.1 s.
    h.clock().Advance(0.1 - 1.0 / 60);
    h.Frame();
    if (client->IntervalPassed())
      cycles.push_back(h.engine().time().unscaledTime);
  }
  // With an interval of 2 the boundaries are multiples of 2 on the program clock: 6, 8 and 10.
  // Counted from scene entry at 4.5 s they would fall at 6.5, 8.5 and 10.5 instead. The tolerance
  // of 0.1 is one pass of the loop.
  ASSERT_EQ(cycles.size(), 3u);
  EXPECT_NEAR(cycles[0], 6, 0.1);
  EXPECT_NEAR(cycles[1], 8, 0.1);
  EXPECT_NEAR(cycles[2], 10, 0.1);
  // One cycle at entry and one at each boundary reached the backend; no more polls while the
  // answers come in.
  client->interval = 0;
  ASSERT_TRUE(Settle());
  EXPECT_EQ(backend.Count("GetItems"), 4u);
  EXPECT_EQ(backend.Count("GetPlayerData"), 4u);
}

TEST_F(ClientScriptTest, AStallAcrossTwoPeriodsSendsOneCycle) {
  LoadGame([](ClientScript& c) { c.interval = 2; });
  ASSERT_TRUE(Settle());
  const std::size_t before = backend.Count("GetPlayerData");
  // Five seconds cross at least two boundaries of the 2 s interval. The missed ones are not made
  // up for, so each poll count rises by one only.
  h.clock().Advance(5);
  h.Frame();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(backend.Count("GetPlayerData"), before + 1);
  // The count taken from GetPlayerData serves here too, because both polls go out in the same
  // cycle and so have equal counts.
  EXPECT_EQ(backend.Count("GetItems"), before + 1);
}

// The reveal time as the creator's device wrote it, with a decimal point or comma.
class RevealTimeTest : public ClientScriptTest,
                       public ::testing::WithParamInterface<const char*> {};

TEST_P(RevealTimeTest, HuntersSeeTheOutlawOnlyAtReveals) {
  backend.Answer("GetParameters", std::string(R"({"paramHeadStart":"120","paramRevealTime":")") +
                                      GetParam() +
                                      R"(","paramMaxGameTime":"900","paramGameRadius":"500"})");
  // An interval of 1000 s keeps further polls away after the entry cycle, so the answers below are
  // the only ones that change the markers.
  LoadGame([](ClientScript& c) { c.interval = 1000; });
  ASSERT_TRUE(Settle());
  // H = 120, R = 60: answers at E = 100, 119, 120, 150, 179, 180.
  struct Step {
    double E;
    float outlawLatitude;
    bool jumps;
  };
  // Reveals fall at H + k * R, here 120 and 180. The times 119 and 179 lie one second before each
  // of them. Every step has its own latitude, so a position shown too early would differ from the
  // expected one.
  const Step steps[] = {{100, 55.001f, false}, {119, 55.002f, false}, {120, 55.003f, true},
                        {150, 55.004f, false}, {179, 55.005f, false}, {180, 55.006f, true}};
  MapView* map = h.engine().Find("Map")->GetComponent<MapView>();
  // Zero stands for "nothing revealed yet", which works only while no revealed y is exactly 0.
  float lastShown = 0;
  for (const Step& s : steps) {
    client->UpdatePlayers(
        DecodeAnswer<GameData>(Game(s.E, PlayerJson(kMe, "Me", 0, 55, 12) + "," +
                                             PlayerJson("outlaw", "Out", 1, s.outlawLatitude, 12)))
            .value);
    PlayerController* outlaw = Marker("outlaw");
    ASSERT_NE(outlaw, nullptr);
    // The longitude stays at 12 throughout, so comparing y is enough to tell the steps apart.
    const float y = map->GeoToWorldPosition(s.outlawLatitude, 12).y;
    // At a reveal the marker's transform itself is at the new place at once, not merely heading
    // for it.
    if (s.jumps) {
      EXPECT_FLOAT_EQ(outlaw->transform().position().y, y) << "E = " << s.E;
      lastShown = y;
    } else if (lastShown != 0) {
      // Between reveals the target keeps the last revealed place: at E = 150 and 179 it is still
      // that of latitude 55.003, although the answers carry newer positions.
      EXPECT_FLOAT_EQ(outlaw->targetPosition.y, lastShown) << "E = " << s.E;
    } else {
      // During the head start the outlaw already has a marker, but its target is still the zero
      // vector, so the real position does not leak into it.
      EXPECT_EQ(outlaw->targetPosition, (Vec2{})) << "E = " << s.E;
    }
    EXPECT_EQ(outlaw->GetColor(), (Color{0, 0, 0, 1}));
  }
  // The last reveal handled is number (180 - 120) / 60 = 1; the one at E = 120 was number 0.
  EXPECT_EQ(client->lastTime, 1);
}

// Both spellings have to parse to 60 and give the same table of reveals.
INSTANTIATE_TEST_SUITE_P(PointAndComma, RevealTimeTest, ::testing::Values("60", "60,0"));

// A reveal time of "0" from the backend: after the head start every answer reveals.
TEST_F(ClientScriptTest, ARevealTimeOfZeroRevealsEveryAnswerAfterTheHeadStart) {
  backend.Answer("GetParameters", R"({"paramHeadStart":"120","paramRevealTime":"0",)"
                                  R"("paramMaxGameTime":"900","paramGameRadius":"500"})");
  LoadGame([](ClientScript& c) { c.interval = 1000; });
  ASSERT_TRUE(Settle());
  MapView* map = h.engine().Find("Map")->GetComponent<MapView>();
  // Returns the marker so that callers can also check its identity: the later answers must move
  // the existing marker, not replace it.
  auto answer = [&](double E, float latitude) {
    client->UpdatePlayers(
        DecodeAnswer<GameData>(Game(E, PlayerJson(kMe, "Me", 0, 55, 12) + "," +
                                           PlayerJson("outlaw", "Out", 1, latitude, 12)))
            .value);
    return Marker("outlaw");
  };
  PlayerController* outlaw = answer(100, 55.001f);
  ASSERT_NE(outlaw, nullptr);
  EXPECT_EQ(outlaw->targetPosition, (Vec2{}));  // still in the head start
  // Both answers come after the head start and only 10 s apart. With a period of zero there is no
  // waiting between reveals, so each one moves the marker directly.
  for (const auto& [E, latitude] : {std::pair{130.0, 55.002f}, std::pair{140.0, 55.003f}}) {
    ASSERT_EQ(answer(E, latitude), outlaw);
    EXPECT_FLOAT_EQ(outlaw->transform().position().y, map->GeoToWorldPosition(latitude, 12).y)
        << "E = " << E;
  }
  // A zero period has no reveal number to count, as dividing by it would make no sense, and
  // lastTime stays at -1.
  EXPECT_EQ(client->lastTime, -1);
}

TEST_F(ClientScriptTest, PhaseMessagesAndBoundaryWarning) {
  backend.Answer("GetParameters", kParameters);
  LoadGame([](ClientScript& c) { c.interval = 1000; });
  ASSERT_TRUE(Settle());
  // Colour index 3 and the out-of-bounds flag set; the later answer without the flag goes back to
  // the phase's own message.
  const std::string me = PlayerJson(kMe, "Me", 0, 55, 12, 3, 1);
  // At E = 100 the head start still runs, yet the boundary warning takes the news line. The
  // countdown description follows the phase regardless.
  client->UpdatePlayers(DecodeAnswer<GameData>(Game(100, me)).value);
  EXPECT_EQ(LabelText("newsText"), "You are out of game radius!");
  EXPECT_EQ(LabelText("CountdownDescription"), "Outlaw's Head Start Countdown");
  // Yellow of the game's own table, not the lobby's.
  EXPECT_EQ(Marker(kMe)->GetColor(), (Color{1, 0.92156863f, 0.015686275f, 1}));
  const int vibrations = h.device().vibrations();
  // Each out-of-bounds answer vibrates once and switches the border between two colours. The first
  // and third greens therefore match and the second differs, even though the three answers
  // describe the same game time.
  std::vector<float> greens;
  for (int i = 0; i < 3; ++i) {
    client->UpdatePlayers(DecodeAnswer<GameData>(Game(125, me)).value);
    greens.push_back(client->borderSprite->color.g);
  }
  EXPECT_EQ(h.device().vibrations(), vibrations + 3);
  EXPECT_NE(greens[0], greens[1]);
  EXPECT_EQ(greens[0], greens[2]);
  EXPECT_EQ(LabelText("CountdownDescription"), "Outlaw's Reveal Countdown");

  const std::string inside = PlayerJson(kMe, "Me", 0, 55, 12);
  client->UpdatePlayers(DecodeAnswer<GameData>(Game(125, inside)).value);
  EXPECT_EQ(LabelText("newsText"), "GO catch the Outlaw!");
  // Coming back inside also ends the blinking: the border returns to its fixed translucent red,
  // whichever of the two colours it last had.
  EXPECT_EQ(client->borderSprite->color, (Color{1, 0, 0, 0.3f}));
}

TEST_F(ClientScriptTest, StaleMarkersGoAndGhostsStay) {
  backend.Answer("GetParameters", kParameters);
  LoadGame([](ClientScript& c) { c.interval = 1000; });
  ASSERT_TRUE(Settle());
  std::string dead = PlayerJson("h2", "Two", 0, 55.001f, 12);
  // Inserting at size() - 1 puts the field just before the closing brace.
  dead.insert(dead.size() - 1, R"(,"isDead":1)");
  client->UpdatePlayers(
      DecodeAnswer<GameData>(Game(200, PlayerJson(kMe, "Me", 0, 55, 12) + "," + dead)).value);
  ASSERT_NE(Marker("h2"), nullptr);
  EXPECT_EQ(Marker("h2")->GetSpriteRenderer()->sprite->path, "Sprites/ghost");
  // A ghost stays one, also when an answer says otherwise.
  std::string alive = PlayerJson("h2", "Two", 0, 55.001f, 12);
  alive.insert(alive.size() - 1, R"(,"isDead":0)");
  client->UpdatePlayers(
      DecodeAnswer<GameData>(Game(200.5, PlayerJson(kMe, "Me", 0, 55, 12) + "," + alive)).value);
  ASSERT_NE(Marker("h2"), nullptr);
  // The isDead field follows the answer while the sprite does not, so the sprite cannot be derived
  // from that field alone.
  EXPECT_EQ(Marker("h2")->isDead, 0);
  EXPECT_EQ(Marker("h2")->GetSpriteRenderer()->sprite->path, "Sprites/ghost");
  client->UpdatePlayers(DecodeAnswer<GameData>(Game(201, PlayerJson(kMe, "Me", 0, 55, 12))).value);
  EXPECT_EQ(Marker("h2"), nullptr);
  EXPECT_TRUE(h.log().Contains("DESTORYING h2"));
  // The ghost look belongs to the marker, not to the id. Once the old marker is gone, the same id
  // starts afresh with the hunter's sprite.
  client->UpdatePlayers(
      DecodeAnswer<GameData>(Game(202, PlayerJson("h2", "Two", 0, 55.001f, 12))).value);
  ASSERT_NE(Marker("h2"), nullptr);
  EXPECT_EQ(Marker("h2")->GetSpriteRenderer()->sprite->path, "Sprites/bountyhunter");
}

// An answer without the own player destroys its marker, which the camera follows.
TEST_F(ClientScriptTest, TheCameraLetsGoOfADestroyedOwnMarkerAndTakesTheNewOne) {
  backend.Answer("GetParameters", kParameters);
  LoadGame([](ClientScript& c) { c.interval = 1000; });
  ASSERT_TRUE(Settle());
  client->UpdatePlayers(DecodeAnswer<GameData>(Game(200, PlayerJson(kMe, "Me", 0, 55, 12))).value);
  h.Frame(2);
  CameraController& camera = CameraController::Instance(h.engine());
  ASSERT_NE(Marker(kMe), nullptr);
  EXPECT_EQ(camera.target.Get(), &Marker(kMe)->gameObject());

  // A null player list counts as a list without anyone, so the own marker goes too. The frames
  // that follow carry out the destruction and let the camera notice it.
  client->UpdatePlayers(
      DecodeAnswer<GameData>(R"({"Players":null,"centerLatitude":55.0,"centerLongitude":12.0,)"
                             R"("gameStarted":")" +
                             StartedAgo(201) + R"("})")
          .value);
  h.Frame(3);
  EXPECT_EQ(Marker(kMe), nullptr);
  // The target must read as nullptr here; an address kept from the destroyed marker would dangle.
  EXPECT_EQ(camera.target.Get(), nullptr);

  client->UpdatePlayers(DecodeAnswer<GameData>(Game(202, PlayerJson(kMe, "Me", 0, 55, 12))).value);
  h.Frame(2);
  ASSERT_NE(Marker(kMe), nullptr);
  EXPECT_EQ(camera.target.Get(), &Marker(kMe)->gameObject());
}

TEST_F(ClientScriptTest, ColourIndexOutsideTheTableWrapsRoundIt) {
  LoadGame();
  struct Case {
    int index;
    int expected;
  };
  // The table has eight colours, so 8 wraps to 0 and 11 to 3. In C++ -1 % 8 is -1, so a plain
  // remainder would index before the table; the expected result is 7.
  const Case cases[] = {{0, 0}, {7, 7}, {8, 0}, {11, 3}, {-1, 7}};
  for (const Case& c : cases)
    EXPECT_EQ(client->PlayerColor(c.index), client->playerColors[c.expected]) << c.index;
}

// No parameters are registered here, so handling cannot get as far as making markers.
TEST_F(ClientScriptTest, MissingParametersStopTheAnswerAfterTheClock) {
  LoadGame([](ClientScript& c) { c.interval = 1000; });
  ASSERT_TRUE(Settle());
  client->UpdatePlayers(DecodeAnswer<GameData>(Game(10, PlayerJson(kMe, "Me", 0, 55, 12))).value);
  EXPECT_TRUE(client->players.empty());
  // UpdatePlayers sets running at its start and clears it when it completes, so a stop on the way
  // leaves it set. The null answer below takes a path that does complete, and clears it.
  EXPECT_TRUE(client->running);
  client->UpdatePlayers(std::nullopt);
  EXPECT_FALSE(client->running);
  EXPECT_TRUE(h.log().Contains("gameData was null"));
}

// Each answer below lacks one value: its handling stops where that value is needed, keeps what
// it did before, and leaves `running` set, so the next whole answer warns once and goes on.
TEST_F(ClientScriptTest, AnAnswerStopsAtItsFirstMissingValueAndTheNextOneGoesOn) {
  LoadGame([](ClientScript& c) { c.interval = 1000; });
  ASSERT_TRUE(Settle());
  struct Case {
    const char* what;
    const char* parameters;
    bool clockReadable;
    bool news;            // the head start's message
    std::size_t markers;  // made before the stop
  };
  // The cases follow the order of handling: clock, head start, then reveal period. In the last one
  // the own hunter gets a marker before the outlaw, second in the list, needs the missing period;
  // hence one marker.
  const Case cases[] = {
      {"unreadable start", kParameters, false, false, 0},
      {"no head start", R"({"paramRevealTime":"60"})", true, false, 0},
      {"no reveal period", R"({"paramHeadStart":"120"})", true, true, 1},
  };
  const std::string two = PlayerJson(kMe, "Me", 0, 55, 12) + "," + PlayerJson("o", "O", 1, 55, 12);
  Session& session = Session::Of(h.engine());
  auto warnings = [&] {
    return std::count_if(h.log().Entries().begin(), h.log().Entries().end(), [](const auto& e) {
      return e.text == "Two UpdatePlayers are running???";
    });
  };
  for (const Case& c : cases) {
    // Every case starts from nothing. The frame after the clearing carries out the destruction,
    // and resetting the start time and the map centre makes it visible whether this answer set
    // them.
    for (PlayerController* m : client->players)
      m->gameObject().Destroy();
    client->players.clear();
    client->newsText->Clear();
    h.Frame();
    session.parameters = DecodeAnswer<StringMap>(c.parameters).value;
    session.startTime = kEarliestDateTime;
    MapView* map = h.engine().Find("Map")->GetComponent<MapView>();
    map->SetCenterLatitudeLongitude(0, 0);
    session.mapNeedsCentering = true;
    std::string answer = Game(100, two);
    // The searched text is 15 characters long, so the replaced character is the first of the time
    // itself. The JSON stays valid and only the time becomes unreadable.
    if (!c.clockReadable)
      answer.replace(answer.find("\"gameStarted\":\"") + 15, 1, "x");
    client->UpdatePlayers(DecodeAnswer<GameData>(answer).value);
    EXPECT_TRUE(client->running) << c.what;
    // The centre is applied before the clock is read, so even the unreadable start time leaves the
    // map at 55.
    EXPECT_FLOAT_EQ(static_cast<float>(map->centerLatitude()), 55) << c.what;
    EXPECT_EQ(session.startTime != kEarliestDateTime, c.clockReadable) << c.what;
    EXPECT_EQ(client->players.size(), c.markers) << c.what;
    EXPECT_EQ(LabelText("newsText").starts_with("Bounty Hunters stand still"), c.news) << c.what;

    session.parameters = DecodeAnswer<StringMap>(kParameters).value;
    // The first whole answer finds running still set, warns, and then completes and clears it. The
    // second finds it clear, so the count stays at before + 1.
    const auto before = warnings();
    client->UpdatePlayers(DecodeAnswer<GameData>(Game(201, two)).value);
    EXPECT_EQ(warnings(), before + 1) << c.what;
    EXPECT_FALSE(client->running) << c.what;
    EXPECT_EQ(client->players.size(), 2u) << c.what;
    client->UpdatePlayers(DecodeAnswer<GameData>(Game(202, two)).value);
    EXPECT_EQ(warnings(), before + 1) << c.what;
  }
}

TEST_F(ClientScriptTest, CatchAttemptGoesToTheCatchHostAndShowsTheAnswer) {
  EXPECT_EQ(config.TryCatchUrlTemplate(),
            "https://" + config.catchHost + "/api/TryCatch?id={0}&gameId={1}");
  // The space makes the encoding visible: the id has to reach the request as a%20b.
  Session::Of(h.engine()).ID = "a b";
  LoadGame();
  struct Case {
    std::string body;
    int status;
    std::string news;
  };
  // The body decides, whatever the status; an undecodable one shows nothing.
  const Case cases[] = {{R"({"found":true})", 500, "Found a hider!"},
                        {R"({"found":false})", 200, "Found no hider"},
                        {"not json", 200, ""}};
  for (const Case& c : cases) {
    // Clearing the line first means the undecodable body is checked for writing nothing, not for
    // leaving the previous message in place.
    client->newsText->Clear();
    backend.Answer("TryCatch", c.body, c.status);
    client->TryCatch();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(LabelText("newsText"), c.news) << c.body;
  }
  EXPECT_EQ(backend.Requests("TryCatch").front(), "/api/TryCatch?id=a%20b&gameId=game-1");
}

TEST_F(ClientScriptTest, GameOverRunsOnceAndTheTraceIsAskedOnce) {
  backend.Answer("GetParameters", kParameters);
  LoadGame([](ClientScript& c) { c.interval = 1000; });
  ASSERT_TRUE(Settle());
  // The same finished game arrives three times, as it would with continued polling. Only the first
  // may start the game-over handling, so the request with trace=1 is counted once.
  for (int i = 0; i < 3; ++i)
    client->UpdatePlayers(
        DecodeAnswer<GameData>(Game(400, PlayerJson(kMe, "Me", 0, 55, 12), "outlaw")).value);
  ASSERT_TRUE(Settle());
  const auto polls = backend.Requests("GetPlayerData");
  EXPECT_EQ(std::count(polls.begin(), polls.end(), "/api/GetPlayerData?gameId=game-1&trace=1"), 1);
  EXPECT_EQ(LabelText("WinnerTeamTxt"), "Game won by\nOutlaw");
  // No catching player is named in the answer, so the condition line stays empty.
  EXPECT_EQ(LabelText("WinConditionTxt"), "");
  EXPECT_EQ(LabelText("newsText"), "Outlaw won! Game ended");
  EXPECT_TRUE(h.engine().Find("GameOverPanel")->activeSelf());
  EXPECT_FALSE(h.engine().Find("gameTimeBar")->activeSelf());
  EXPECT_FALSE(h.engine().Find("CountdownTimer")->activeSelf());
}

TEST_F(ClientScriptTest, BountyHuntersWinWithOrWithoutACatcher) {
  backend.Answer("GetParameters", kParameters);
  struct Case {
    std::string catcher;
    std::string news;
    std::string condition;
  };
  const Case cases[] = {{"", "Bounty Hunters won!", ""},
                        {MenuScript::Base64Encode("Åse"), "Bounty Hunters won! Found by Åse",
                         "Outlaw caught by\nÅse"}};
  LoadGame([](ClientScript& c) { c.interval = 1000; });
  for (const Case& c : cases) {
    // The flag is what makes game over run once. It has to be lowered for the second case to run
    // in the same scene.
    client->gameOver = false;
    GameData game = *DecodeAnswer<GameData>(Game(400, PlayerJson(kMe, "Me", 0, 55, 12))).value;
    game.gameWinnerTeam = "bountyHunters";
    // The catcher's name is Base64 like the player names; the non-ASCII letter checks that its
    // bytes survive the decoding.
    game.gameWinnerPlayer = c.catcher;
    client->GameOver(game);
    EXPECT_EQ(LabelText("newsText"), c.news);
    EXPECT_EQ(LabelText("WinnerTeamTxt"), "Game won by\nBounty Hunters");
    EXPECT_EQ(LabelText("WinConditionTxt"), c.condition);
  }
}

TEST_F(ClientScriptTest, TracesAndDistanceTable) {
  LoadGame([](ClientScript& c) { c.interval = 1000; });
  std::optional<GameData> game =
      DecodeAnswer<GameData>(
          Game(400, PlayerJson(kMe, "Me", 0, 55, 12, 1) + "," + PlayerJson("o", "Out", 1, 55, 12)))
          .value;
  client->CreateTrace(game);  // no paths yet: nothing drawn
  EXPECT_EQ(LabelText("PlayerDistanceLeft"), "");
  (*game->Players)[0].traceLength = 1500;
  // Two points are the least that make a line. The initialiser gives longitude before latitude.
  for (const float longitude : {12.0f, 12.001f})
    (*game->Players)[0].trace->push_back({0, 0, longitude, 55, {}});
  client->CreateTrace(game);
  // The table lists every player, also the one without a path. The length is in metres, so 1500
  // becomes 1.50 km.
  EXPECT_EQ(LabelText("PlayerDistanceLeft"), "Me\nOut\n");
  EXPECT_EQ(LabelText("PlayerDistanceRight"), "1.50 km\n0.00 km\n");
  std::vector<LineRenderer*> lines =
      h.engine().Find("MapWorld")->GetComponentsInChildren<LineRenderer>();
  // One line renderer per player, the empty one included. The earlier call without paths added
  // none, or there would be more than two here.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]->positions.size(), 2u);
  EXPECT_EQ(lines[0]->startColor, client->playerColors[1]);
  EXPECT_TRUE(lines[1]->positions.empty());
  EXPECT_EQ(lines[1]->endColor, (Color{0, 0, 0, 1}));
}

TEST_F(ClientScriptTest, WaysBackToTheMenu) {
  backend.Answer("GetFollowingGame", R"({"gameKey":"K3Y"})");
  LoadGame();
  client->JoinNewGameButton();
  // Waits for both halves of the change, menu loaded and game unloaded. The client belongs to the
  // unloaded scene and must not be used after this.
  ASSERT_TRUE(RunUntil([&] {
    return h.engine().scenes().GetSceneByName(kMenuScene) &&
           !h.engine().scenes().GetSceneByName(kGameScene);
  }));
  EXPECT_EQ(Session::Of(h.engine()).autoJoinNewGame, "K3Y");
  EXPECT_TRUE(h.log().Contains("Client joining: K3Y"));
}

TEST_F(ClientScriptTest, ItemsFollowTheItemAnswers) {
  LoadGame([](ClientScript& c) { c.interval = 1000; });
  ASSERT_TRUE(Settle());
  // The first item is the own player's and unused, which shows the button. The second is another
  // player's and activated, which makes a bomb on the map.
  const std::string held = R"({"itemId":"6f1c2a9e-0b7d-4c55-9e1a-3d2b4c5e6f70","itemType":0,)"
                           R"("ownerId":"hunter-1","activated":0})";
  const std::string armed = R"({"itemId":"0b7d6f1c-2a9e-4c55-9e1a-3d2b4c5e6f70","itemType":0,)"
                            R"("ownerId":"other","activated":1,"latitude":55,"longitude":12})";
  auto answer = [](const std::string& list) {
    return DecodeAnswer<std::vector<ItemResponse>>("[" + list + "]").value;
  };
  // Before the first game state only the counter moves (and it shows the previous answer).
  client->UpdateItems(answer(held));
  EXPECT_TRUE(client->itemsInGame.empty());
  EXPECT_FALSE(h.engine().Find("itemButton")->activeSelf());
  // Even a null game state is enough to open the handling of items.
  client->UpdatePlayers(std::nullopt);

  const int vibrations = h.device().vibrations();
  client->UpdateItems(answer(held + "," + armed));
  EXPECT_TRUE(h.engine().Find("itemButton")->activeSelf());
  EXPECT_EQ(client->items.size(), 1u);
  EXPECT_EQ(h.device().vibrations(), vibrations + 2);  // the button and the bomb
  EXPECT_EQ(Session::Of(h.engine()).itemCount, 0);
  client->UpdateItems(answer(held + "," + armed));
  // The number trails by one answer: the previous call still showed 0. It is 1 and not 2, although
  // the answer lists two items.
  EXPECT_EQ(Session::Of(h.engine()).itemCount, 1);
  // A repeated answer finds the button shown and the bomb placed, so neither vibrates again.
  EXPECT_EQ(h.device().vibrations(), vibrations + 2);

  // Two taps before the next answer send the same item twice; no position sends zeros.
  client->ActivateItemButtonClicked();
  client->ActivateItemButtonClicked();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(backend.Requests("ActivateItem"),
            std::vector<std::string>(2,
                                     "/api/ActivateItem?itemId=6f1c2a9e-0b7d-4c55-9e1a-"
                                     "3d2b4c5e6f70&latitude=0&longitude=0&x=0&y=0"));

  // An armed bomb listed as not activated, or no longer listed, goes.
  std::string disarmed = armed;
  disarmed.replace(disarmed.find("\"activated\":1"), 13, "\"activated\":0");
  // The held item is missing from this answer as well, so the button hides along with the bomb's
  // removal.
  client->UpdateItems(answer(disarmed));
  EXPECT_TRUE(client->items.empty());
  EXPECT_FALSE(h.engine().Find("itemButton")->activeSelf());
  client->UpdateItems(answer(armed));
  EXPECT_EQ(client->items.size(), 1u);
  // A null list is treated like an empty one.
  client->UpdateItems(std::nullopt);
  EXPECT_TRUE(client->items.empty());
}

// Markers are matched to the answer's ids through lookups: an id listed twice still makes one
// marker, and a marker destroyed or renamed from elsewhere is made again.
TEST_F(ClientScriptTest, EachIdHasOneMarkerAndALostMarkerComesBack) {
  backend.Answer("GetParameters", kParameters);
  LoadGame([](ClientScript& c) { c.interval = 1000; });
  ASSERT_TRUE(Settle());
  const std::string players = PlayerJson(kMe, "Me", 0, 55, 12) + "," +
                              PlayerJson("h2", "Two", 0, 55.001f, 12) + "," +
                              PlayerJson("h2", "Two", 0, 55.002f, 12);
  client->UpdatePlayers(DecodeAnswer<GameData>(Game(200, players)).value);
  EXPECT_EQ(client->players.size(), 2u);
  // The frame lets the destruction take effect before the next answer. That answer must drop the
  // dead entry as well as make a new marker, or the size would be 3.
  Marker("h2")->gameObject().Destroy();
  h.Frame();
  client->UpdatePlayers(DecodeAnswer<GameData>(Game(201, players)).value);
  ASSERT_EQ(client->players.size(), 2u);
  EXPECT_NE(Marker("h2"), nullptr);
  // The index outlives an answer: a marker given another id from elsewhere is no longer the
  // listed player's.
  client->UpdatePlayers(DecodeAnswer<GameData>(Game(202, players)).value);
  // The renamed marker now has an id that no answer lists, so it is removed as stale, while h2 is
  // found to have none and gets a new one.
  Marker("h2")->id = "h3";
  client->UpdatePlayers(DecodeAnswer<GameData>(Game(203, players)).value);
  ASSERT_EQ(client->players.size(), 2u);
  EXPECT_NE(Marker("h2"), nullptr);
  EXPECT_EQ(Marker("h3"), nullptr);

  const std::string bomb = R"({"itemId":"0b7d6f1c-2a9e-4c55-9e1a-3d2b4c5e6f70","itemType":0,)"
                           R"("ownerId":"other","activated":1,"latitude":55,"longitude":12})";
  const auto twice = DecodeAnswer<std::vector<ItemResponse>>("[" + bomb + "," + bomb + "]").value;
  client->UpdateItems(twice);
  ASSERT_EQ(client->items.size(), 1u);
  client->items[0]->gameObject().Destroy();
  h.Frame();
  client->UpdateItems(twice);
  ASSERT_EQ(client->items.size(), 1u);
  // The size alone would also be met by the entry of the destroyed bomb, so the entry itself is
  // tested too.
  EXPECT_TRUE(client->items[0]);
}

TEST_F(ClientScriptTest, EveryVisitRecentresTheMapOnItsFirstAnswer) {
  backend.Answer("GetParameters", kParameters);
  // The second visit gets the same centre as the first, so comparing with the last centre alone
  // would skip it. Each visit has to force the first centring anew.
  for (int visit = 0; visit < 2; ++visit) {
    LoadGame([](ClientScript& c) { c.interval = 1000; });
    ASSERT_TRUE(Settle());
    MapView* map = h.engine().Find("Map")->GetComponent<MapView>();
    map->SetCenterLatitudeLongitude(0, 0);
    client->UpdatePlayers(
        DecodeAnswer<GameData>(Game(200, PlayerJson(kMe, "Me", 0, 55, 12))).value);
    EXPECT_FLOAT_EQ(static_cast<float>(map->centerLatitude()), 55) << visit;
    EXPECT_EQ(map->zoom(), 14);
    // The map is moved away again to make a recentring visible. An unchanged centre must leave it
    // at 0, so a player who has scrolled the map is not pulled back by every answer.
    map->SetCenterLatitudeLongitude(0, 0);
    client->UpdatePlayers(
        DecodeAnswer<GameData>(Game(201, PlayerJson(kMe, "Me", 0, 55, 12))).value);
    EXPECT_FLOAT_EQ(static_cast<float>(map->centerLatitude()), 0) << "same centre: untouched";
    h.engine().scenes().UnloadSceneAsync(kGameScene);
    // The scene must be fully gone before the next LoadGame, so that the second visit starts with
    // a new client.
    ASSERT_TRUE(RunUntil([&] { return !h.engine().scenes().GetSceneByName(kGameScene); }));
  }
}

}  // namespace
}  // namespace pursuit
