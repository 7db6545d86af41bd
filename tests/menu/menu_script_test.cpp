// The menu scene against a loopback backend: identity, creation and the lobby, joining,
// statistics and the no-location screen.
#include "menu/menu_script.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>

#include "contrast_ratio.h"
#include "game/client_script.h"
#include "location/gps.h"
#include "menu/session.h"
#include "menu_scene_fixture.h"
#include "platform/file_preference_store.h"
#include "platform/image.h"
#include "protocol/date_time.h"
#include "protocol/number_format.h"
#include "settings/preference_keys.h"

namespace pursuit {
namespace {

using nlohmann::json;
using testing::Call;
using testing::ContrastRatio;

// Drives the menu as a player would, with taps and typed text or direct calls on `menu`, and
// checks the requests the backend recorded, the labels, the preferences and the log. OpenMenu
// comes before any use of `menu`. An answer must be set before the tap or poll that asks for it,
// and because requests finish over later frames, the tests run frames until a call or a label
// appears. The lobby tests add a helper that joins game g1 and scripts its player list, and the
// phone tests open the same scene as an Android device.
class MenuScriptTest : public testing::MenuSceneFixture {};

TEST_F(MenuScriptTest, FirstStartMakesAndKeepsTheClientIdAndNickname) {
  struct Case {
    const char* name;
    std::string deviceName;
    std::string nick;
  };
  // The limit counts UTF-16 code units, not bytes. "Åse's telephone" is 15 units, though Å takes
  // two bytes, so it loses its last letter. Thirteen letters plus an emoji are also 15 units, but
  // a cut at 14 would fall inside the pair, so 13 remain.
  const Case cases[] = {
      {"14 code units stay whole", "Åse's telephone", "Åse's telephon"},
      {"exactly 14 stays", "ABCDEFGHIJKLMN", "ABCDEFGHIJKLMN"},
      {"15 lose the last", "ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMN"},
      // Half a surrogate pair cannot be kept in UTF-8 text: the character goes whole.
      {"a pair split at 14", "ABCDEFGHIJKLM\xF0\x9F\x98\x80", "ABCDEFGHIJKLM"},
  };
  OpenMenu();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The nickname is derived from the device name only while none is stored, so each case has to
    // delete the stored one first.
    h.prefs().DeleteKey(kClientNickKey);
    h.device().SetName(c.deviceName);
    EXPECT_EQ(menu->GetClientNick(), c.nick);
    EXPECT_EQ(h.prefs().GetString(kClientNickKey), c.nick);
  }
  EXPECT_TRUE(h.log().Contains("client nick do not exist. Creating a new"));
  // The id was made at the start of the visit, for the latest-joined-game query.
  EXPECT_TRUE(h.log().Contains("clientid do not exist. Creating a new"));
  const std::string id = h.prefs().GetString(kClientIdKey);
  EXPECT_TRUE(Uuid::Parse(id));
  EXPECT_EQ(id.size(), 36u);
  // In the 36-character text form of a UUID, index 14 is the version digit, and 4 marks a random
  // one.
  EXPECT_EQ(id[14], '4');
  // Creating an id or a nickname writes to the log. An unchanged entry count after the repeated
  // reads shows that the stored values were reused, even though the device has a new name by then.
  const auto lines = h.log().Entries().size();
  EXPECT_EQ(menu->GetClientId(), id);
  EXPECT_EQ(menu->ID(), id);
  h.device().SetName("Another");
  EXPECT_EQ(menu->GetClientNick(), "ABCDEFGHIJKLM");
  EXPECT_EQ(h.log().Entries().size(), lines);
  ASSERT_TRUE(RunUntilCalled("GetLatestJoinedGame"));
  EXPECT_EQ(backend.Calls("GetLatestJoinedGame")[0].query.at("playerId"), id);
}

TEST_F(MenuScriptTest, AClientIdOfTheWrongKindIsReplacedOnce) {
  // The key exists but holds an integer, so a check for the key's presence alone would not lead to
  // a new id.
  h.prefs().SetInt(kClientIdKey, 5);
  OpenMenu();
  const std::string id = menu->GetClientId();
  EXPECT_TRUE(Uuid::Parse(id)) << id;
  EXPECT_EQ(h.prefs().GetString(kClientIdKey), id);
  EXPECT_TRUE(h.log().Contains("the stored client id is not a text; creating a new one"));
  // A second read gives the same id, so the replacement was stored as text and is not made again
  // on each call.
  EXPECT_EQ(menu->GetClientId(), id);
  ASSERT_TRUE(RunUntilCalled("GetLatestJoinedGame"));
  EXPECT_EQ(backend.Calls("GetLatestJoinedGame")[0].query.at("playerId"), id);
}

TEST_F(MenuScriptTest, ANicknameTypedWithAStrayByteIsStoredAsText) {
  OpenMenu();
  Tap("MenuSettings");
  // The hex escape ends at ff because x is no hex digit. The byte 0xFF cannot occur in UTF-8, so
  // it alone becomes U+FFFD and the letters around it stay.
  Type("NameField", "Fo\xffx");
  EXPECT_EQ(menu->GetClientNick(), "Fo\uFFFDx");
  // The store keeps working for the rest of the run.
  Type("NameField", "Fox");
  EXPECT_EQ(menu->GetClientNick(), "Fox");
  // A second store opened on the same path shows that the name reached the file and not just the
  // memory of the running store.
  EXPECT_EQ(FilePreferenceStore(h.prefs().path(), h.log()).GetString(kClientNickKey), "Fox");
}

TEST_F(MenuScriptTest, ALateStatusOfALeftGameOpensNothingInTheNextLobby) {
  // The answer depends on the game asked about: A has started, any other game is still in its
  // lobby. A status applied to the wrong game would therefore show as "1".
  backend.Answer("GetGameStatus", [](const Call& c) {
    return std::string(c.query.at("gameId") == "A" ? "\"1\"" : "\"0\"");
  });
  OpenMenu();
  auto joined = [](const char* id) {
    GameJoinResponse r;
    r.gameId = id;
    r.gameKey = std::string("K") + id;
    // A foreign creator id makes this player an ordinary member of both games.
    r.createdBy = "someone-else";
    return std::optional<GameJoinResponse>(r);
  };
  // Game A's status poll goes out and is not answered before the player has left A and joined
  // B; then it says A has started.
  backend.Hold("GetGameStatus");
  menu->SetGameJoin(joined("A"));
  ASSERT_TRUE(RunUntilCalled("GetGameStatus"));
  menu->ButtonBackClickedFromLobby();
  menu->SetGameJoin(joined("B"));
  // No poll of B has been answered yet, so this "0" comes from the change of game itself.
  EXPECT_EQ(menu->gameStatus, "0");
  backend.Release("GetGameStatus");
  // Three seconds cover the late answer for A and at least one poll for B. The count below proves
  // that a second poll went out, as otherwise the unchanged lobby would show little.
  RunFor(3);
  ASSERT_GE(backend.Count("GetGameStatus"), 2u);
  // The menu goes with its scene once the game scene comes: nothing more to look at then.
  ASSERT_EQ(gameSceneLoads, 0);
  EXPECT_EQ(menu->gameStatus, "0");
  EXPECT_EQ(Current(), menu->menuLobbyJoin);
  // Game B starting still opens it.
  backend.Answer("GetGameStatus", "\"1\"");
  ASSERT_TRUE(RunUntil([&] { return gameSceneLoads == 1; }));
}

TEST_F(MenuScriptTest, AClearedNicknameStaysEmpty) {
  OpenMenu();
  Tap("MenuSettings");
  EXPECT_EQ(Shown("NameField"), "headless");
  // An empty nickname is a stored value, not a missing one. If the two were treated alike, the
  // next read would bring back "headless" from the device name.
  Type("NameField", "");
  h.engine().Find("NameField")->GetComponent<InputField>()->EndEdit();
  EXPECT_EQ(menu->GetClientNick(), "");
  Type("NameField", "Fox");
  EXPECT_EQ(menu->GetClientNick(), "Fox");
  Tap("ButtonBack");
  Tap("MenuJoinWithCode");
  EXPECT_EQ(Shown("NameFieldJoinCode"), "Fox");
}

TEST_F(MenuScriptTest, TheNameCodecIsBase64OfTheUtf8Bytes) {
  // The bytes C3 85 73 encode to "w4Vz", and the one left over, 65, to "ZQ==". Working on bytes
  // keeps letters outside ASCII intact on the way to the backend and back.
  EXPECT_EQ(MenuScript::Base64Encode("\xC3\x85se"), "w4VzZQ==");
  EXPECT_EQ(MenuScript::Base64Decode("w4VzZQ=="), "\xC3\x85se");
  EXPECT_EQ(MenuScript::Base64Encode(""), "");
}

TEST_F(MenuScriptTest, TheLatestJoinedGameFillsTheJoinCode) {
  // Set before the menu opens, because the query goes out at the start of the visit without any
  // tap.
  backend.Answer("GetLatestJoinedGame", R"({"gameKey":"QRST","gameId":"g0"})");
  OpenMenu();
  ASSERT_TRUE(RunUntil([&] { return Shown("JoinCodeInputControl") == "QRST"; }));
}

TEST_F(MenuScriptTest, TheMapIsCentredOnceAndPulses) {
  OpenMenu();
  GameObject* map = h.engine().Find("Map");
  const MapView* view = map->GetComponent<MapView>();
  // Without a GPS fix the map takes the fallback centre.
  EXPECT_DOUBLE_EQ(view->centerLatitude(), MenuScript::kFallbackCentre.latitude);
  EXPECT_EQ(view->zoom(), 15);
  EXPECT_TRUE(h.log().Contains("GPS not available"));
  const float before = map->transform().localScale.x;
  h.Frame();
  // One frame multiplies the scale by 0.9992 while the map shrinks, so the pulse runs per frame
  // and not per second.
  EXPECT_FLOAT_EQ(map->transform().localScale.x, before * 0.9992f);
  // Shrinking turns to growing at 0.003, on that same frame.
  map->transform().localScale = {0.003f, 0.003f, 0.003f};
  h.Frame();
  EXPECT_FALSE(menu->zoomout);
  EXPECT_FLOAT_EQ(map->transform().localScale.x, 0.003f * 1.0002f);
  // A fix that becomes available re-centres it.
  h.device().SetFix({0, 56.5f, 10.25f, 0, 5, 5});
  h.device().Start();
  h.Frame();
  EXPECT_DOUBLE_EQ(view->centerLatitude(), 56.5);
  // Centring on the fix also puts the scale back to 0.01 and turns the pulse to shrinking again.
  // The same frame then takes its first step, which gives 0.009992.
  EXPECT_FLOAT_EQ(map->transform().localScale.x, 0.01f * 0.9992f);
}

TEST_F(MenuScriptTest, CreatingWithTheDefaultsSendsTheParametersThenTheCreatorsJoin) {
  backend.Answer("CreateNewGame", R"({"gameId":"g1","gameKey":"ABCD","result":true})");
  OpenMenu();
  // The id has to be known before the join is scripted: the menu counts as the game's creator when
  // createdBy in the answer is its own client id.
  const std::string id = menu->GetClientId();
  const std::string nick = MenuScript::Base64Encode(menu->GetClientNick());
  backend.Answer(
      "JoinGame",
      json({{"createdBy", id}, {"gameId", "g1"}, {"gameKey", "ABCD"}, {"result", 1}}).dump());
  Tap("MenuCreateGame");
  EXPECT_EQ(Shown("ParamRevealTimeControl"), "60");
  EXPECT_EQ(Shown("ParamMaxGameTimeControl"), "15");
  EXPECT_EQ(Shown("ParamGameRadiusControl"), "500");
  EXPECT_EQ(Shown("ParamHeadStartControl"), "120");
  EXPECT_EQ(Shown("NameFieldGameCreate"), "headless");
  Tap("MenuCreateLobby");
  // The lobby opens on the tap, before the backend has answered, so it has no code to show yet.
  EXPECT_EQ(Current(), menu->menuLobbyJoin);
  EXPECT_EQ(Shown("JoinCodeControl"), "Code: loading...");
  // Nothing to start before the creation is answered.
  EXPECT_FALSE(h.engine().Find("StartButton")->activeSelf());
  EXPECT_FALSE(h.engine().Find("ClickToSelectOutLawTxt")->activeSelf());

  ASSERT_TRUE(RunUntilCalled("JoinGame"));
  const Call create = backend.Calls("CreateNewGame").at(0);
  EXPECT_EQ(create.method, "POST");
  EXPECT_EQ(create.query.at("playerId"), id);
  // The body is compared as text, so the order of the fields and the way numbers are written count
  // too. The game length is typed in minutes and sent in seconds: 15 becomes 900.
  EXPECT_EQ(create.body,
            R"({"paramRevealTime":"60","paramMaxGameTime":"900",)"
            R"("paramGameRadius":"500","paramMaxPlayers":"8",)"
            R"("paramGameMode":"Default","paramHeadStart":"120",)"
            R"("paramCenterLat":"55.0057049980531","paramCenterLong":"11.9634314270784",)"
            // The plane point of the fallback centre, worked out apart from the code.
            R"("paramCenterX":"-756897.7","paramCenterY":"3572133","paramCreatedBy":")" +
                nick + R"("})");
  // The key comes from the creation's answer, so the join can go out only after it. Type is "1"
  // for the creator here and "0" for a player who joins from the nearby list.
  const Call join = backend.Calls("JoinGame").at(0);
  EXPECT_EQ(join.query.at("gameKey"), "ABCD");
  EXPECT_EQ(join.body, R"({"PlayerID":")" + id + R"(","Type":"1","PlayerName":")" + nick + R"("})");
  // The JoinGame call being recorded does not mean its answer has been handled, so the test waits
  // for the session to change before it reads the code and the buttons.
  ASSERT_TRUE(RunUntil([&] { return Session::Of(h.engine()).isClientGameCreator; }));
  EXPECT_EQ(Shown("JoinCodeControl"), "Code: ABCD");
  EXPECT_EQ(Session::Of(h.engine()).joinedGameId, "g1");
  EXPECT_TRUE(Active("StartButton").activeSelf());
  EXPECT_TRUE(Active("ClickToSelectOutLawTxt").activeSelf());

  // The create screen opened again shows the defaults, the game length in minutes.
  Tap("ButtonBackFromLobby");
  Tap("MenuCreateGame");
  EXPECT_EQ(Shown("ParamMaxGameTimeControl"), "15");
}

TEST_F(MenuScriptTest, TypedParametersAreSentAndAnEmptyFieldKeepsTheDefault) {
  OpenMenu();
  Tap("MenuCreateGame");
  Type("ParamMaxGameTimeControl", "25");
  Type("ParamGameRadiusControl", "");
  Tap("MenuCreateLobby");
  ASSERT_TRUE(RunUntilCalled("CreateNewGame"));
  const json body = json::parse(backend.Calls("CreateNewGame").at(0).body);
  // 25 minutes are sent as 1500 seconds.
  EXPECT_EQ(body.at("paramMaxGameTime"), "1500");
  EXPECT_EQ(body.at("paramGameRadius"), "500");

  // Fractions of a minute, in the device's number format.
  // Either separator is taken on either device, as the field's validator takes both.
  for (const auto& [separator, typed] : {std::pair{'.', "2.5"}, std::pair{',', "2,5"},
                                         std::pair{',', "2.5"}, std::pair{'.', "2,5"}}) {
    h.device().SetDecimalSeparator(separator);
    Tap("ButtonBackFromLobby");
    Tap("MenuCreateGame");
    Type("ParamMaxGameTimeControl", typed);
    EXPECT_EQ(Shown("ParamMaxGameTimeControl"), typed);
    // Counted before the tap, so that the wait below is for this round's request and not satisfied
    // by an earlier one.
    const std::size_t sent = backend.Calls("CreateNewGame").size();
    Tap("MenuCreateLobby");
    ASSERT_TRUE(RunUntilCalled("CreateNewGame", sent + 1)) << typed;
    // 2.5 minutes are 150 seconds. A separator that was dropped would give 25 minutes, or 1500.
    EXPECT_EQ(json::parse(backend.Calls("CreateNewGame").back().body).at("paramMaxGameTime"), "150")
        << typed;
  }
  h.device().SetDecimalSeparator('.');

  // A game length that is no number stops the creation where it is.
  Tap("ButtonBackFromLobby");
  Tap("MenuCreateGame");
  // The text is emptied without a change event, so the creation meets the empty field itself when
  // the button is tapped.
  h.engine().Find("ParamMaxGameTimeControl")->GetComponent<InputField>()->SetTextWithoutNotify("");
  Tap("MenuCreateLobby");
  EXPECT_EQ(Current(), menu->menuCreate);
}

// Enters the lobby of g1 in either role and scripts who is in it. The lobby polls its player list,
// so a test changes the list by setting a new answer and running frames until a poll has brought
// it.
class LobbyTest : public MenuScriptTest {
 protected:
  // Enters the lobby of game g1 by code, as its creator or as another player.
  void EnterLobby(bool creator) {
    OpenMenu();
    // createdBy decides the role, and it needs the menu's own id, so this can only follow
    // OpenMenu.
    backend.Answer("JoinGame", json({{"createdBy", creator ? menu->GetClientId() : "someone-else"},
                                     {"gameId", "g1"},
                                     {"gameKey", "WXYZ"},
                                     {"result", 2}})
                                   .dump());
    // Status "0" keeps the lobby open; "1" or "2" would lead straight into the game.
    backend.Answer("GetGameStatus", R"("0")");
    SetPlayers(1);
    Tap("MenuJoinWithCode");
    Type("JoinCodeInputControl", "WXYZ");
    Tap("MenuJoinGameWithCode");
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_TRUE(RunUntil([&] { return Current() == menu->menuLobbyJoin; }));
  }
  // Player i gets the id p(i+1), a Base64 name and colour i, except that the second player takes
  // colour 2. The role is 1 for the index in `outlaw`, 2 for the third player otherwise, and 0 for
  // the rest. SetPlayers(3, 0) gives colours 0, 2, 2 and roles 1, 0, 2; the default of -1 makes no
  // one the Outlaw.
  void SetPlayers(int count, int outlaw = -1) {
    json list = json::array();
    for (int i = 0; i < count; ++i)
      list.push_back({{"colorIndex", i == 1 ? 2 : i},
                      {"playerId", "p" + std::to_string(i + 1)},
                      {"playerName", MenuScript::Base64Encode("P" + std::to_string(i + 1))},
                      {"isOutlaw", i == outlaw ? 1 : (i == 2 ? 2 : 0)}});
    backend.Answer("GetPlayersInGame", json({{"playerIds", list}}).dump());
  }
  // Looked up afresh on each call, since a change in the number of players replaces the buttons.
  std::vector<GameObject*> Buttons() {
    return h.engine().FindObjectOfType<PlayersJoinedScript>()->PlayerButtons();
  }
  // Sees only the number of rows. After a change that keeps the number, a test has to run for a
  // period or two instead.
  bool ShowsPlayers(std::size_t n) {
    return RunUntil([&] { return Buttons().size() == n; });
  }
};

TEST_F(LobbyTest, PollsOncePerPeriodAndDrawsThePlayers) {
  EnterLobby(true);
  EXPECT_EQ(Shown("JoinCodeControl"), "Code: WXYZ");
  ASSERT_TRUE(RunUntilCalled("GetGameStatus"));
  // Counted half a period after a poll, when its requests have arrived.
  RunFor(0.5);
  const auto players = backend.Calls("GetPlayersInGame").size();
  const auto status = backend.Calls("GetGameStatus").size();
  RunFor(3);
  // The period is one second, so three seconds bring exactly three more requests of each kind.
  EXPECT_EQ(backend.Calls("GetPlayersInGame").size(), players + 3);
  EXPECT_EQ(backend.Calls("GetGameStatus").size(), status + 3);
  EXPECT_EQ(backend.Calls("GetGameStatus").back().query.at("gameId"), "g1");

  SetPlayers(3, 0);
  ASSERT_TRUE(ShowsPlayers(3));
  RunFor(1.1);
  // A row's children are, in order, the coloured background, the role's picture, the name and the
  // role's label.
  auto parts = [&](std::size_t i) -> const auto& {
    return Buttons()[i]->children();
  };
  EXPECT_EQ(parts(0)[2]->GetComponent<Text>()->text, "P1");
  EXPECT_EQ(parts(0)[3]->GetComponent<Text>()->text, "Outlaw");
  EXPECT_EQ(parts(0)[1]->GetComponent<Image>()->sprite->path, "Sprites/wanted");
  // The Outlaw's row is black whatever its colour index; the hunter in the next row has index 2,
  // which is green.
  EXPECT_EQ(parts(0)[0]->GetComponent<Image>()->color, (Color{0, 0, 0, 1}));
  EXPECT_EQ(parts(1)[0]->GetComponent<Image>()->color, (Color{0, 1, 0, 1}));
  EXPECT_EQ(parts(1)[3]->GetComponent<Text>()->text, "Bounty\nHunter");
  // isOutlaw 2 is a hunter.
  EXPECT_EQ(parts(2)[1]->GetComponent<Image>()->sprite->path, "Sprites/bountyhunter");

  // Same count, other players: relabelled in place. Another count: built anew.
  const std::vector<GameObject*> before = Buttons();
  SetPlayers(3, 1);
  RunFor(2.1);
  // Comparing the pointers shows that the rows are the same objects with new texts.
  EXPECT_EQ(Buttons(), before);
  EXPECT_EQ(parts(1)[3]->GetComponent<Text>()->text, "Outlaw");
  SetPlayers(4);
  ASSERT_TRUE(ShowsPlayers(4));
  EXPECT_NE(Buttons()[0], before[0]);
  EXPECT_EQ(Session::Of(h.engine()).playerColors.size(), 8u);
}

TEST_F(LobbyTest, EveryRowsNameAndRoleCanBeRead) {
  EnterLobby(true);
  // Each colour of the lobby palette on a hunter's row, and the Outlaw's black row.
  const Color palette[] = {{1, 0, 0, 1}, {0, 0, 1, 1}, {0, 1, 0, 1},    {1, 1, 0, 1},
                           {0, 1, 1, 1}, {1, 0, 1, 1}, {0.5f, 0, 1, 1}, {0, 0.5f, 1, 1}};
  json list = json::array();
  // The eighth player is the Outlaw, whose black row hides colour 7. That colour is checked in a
  // second pass with the role taken away.
  for (int i = 0; i < 8; ++i)
    list.push_back({{"colorIndex", i},
                    {"playerId", "p" + std::to_string(i)},
                    {"playerName", MenuScript::Base64Encode("P" + std::to_string(i))},
                    {"isOutlaw", i == 7 ? 1 : 0}});
  backend.Answer("GetPlayersInGame", json({{"playerIds", list}}).dump());
  ASSERT_TRUE(ShowsPlayers(8));
  RunFor(1.1);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    const auto& parts = Buttons()[static_cast<std::size_t>(i)]->children();
    const Color background = parts[0]->GetComponent<Image>()->color;
    EXPECT_EQ(background, i == 7 ? (Color{0, 0, 0, 1}) : palette[i]);
    // Children 2 and 3 are the name and the role, the two texts that lie on the coloured
    // background.
    for (const std::size_t label : {2u, 3u})
      EXPECT_GE(ContrastRatio(parts[label]->GetComponent<Text>()->color, background), 4.5)
          << parts[label]->name;
  }
  // A hunter's row in each palette colour the Outlaw's row hid.
  list[7]["isOutlaw"] = 0;
  backend.Answer("GetPlayersInGame", json({{"playerIds", list}}).dump());
  RunFor(2.1);
  const auto& parts = Buttons()[7]->children();
  EXPECT_EQ(parts[0]->GetComponent<Image>()->color, palette[7]);
  EXPECT_GE(ContrastRatio(parts[2]->GetComponent<Text>()->color, palette[7]), 4.5);
}

TEST_F(LobbyTest, OnlyTheCreatorChoosesTheOutlaw) {
  // The ordinary player has to come first: the backend keeps its recorded calls across both
  // rounds, so the creator's request would spoil the count of zero.
  for (const bool creator : {false, true}) {
    SCOPED_TRACE(creator ? "creator" : "player");
    EnterLobby(creator);
    EXPECT_EQ(h.engine().Find("StartButton")->activeSelf(), creator);
    SetPlayers(3);
    ASSERT_TRUE(ShowsPlayers(3));
    Buttons()[2]->GetComponent<Button>()->onClick.Invoke();
    // Gives a request time to arrive, without which the count of zero would prove nothing.
    RunFor(0.5);
    const auto sent = backend.Calls("SendSetOutlaw");
    ASSERT_EQ(sent.size(), creator ? 1u : 0u);
    if (creator) {
      EXPECT_EQ(sent[0].query.at("gameId"), "g1");
      EXPECT_EQ(sent[0].query.at("playerId"), "p3");
    }
    // The next round opens the menu again, so this one is unloaded first, and the unloading needs
    // some frames to finish.
    h.engine().scenes().UnloadSceneAsync("MenuScene");
    h.Frame(5);
  }
}

TEST_F(LobbyTest, StartingAloneWarnsAndStartingWithOthersOpensTheGameOnce) {
  EnterLobby(true);
  ASSERT_TRUE(ShowsPlayers(1));
  Tap("StartButton");
  EXPECT_TRUE(Active("warningPlayers").activeSelf());
  RunFor(0.5);
  EXPECT_TRUE(backend.Calls("SendUpdateGameStatus").empty());
  Tap("KeepWaiting");
  EXPECT_FALSE(h.engine().Find("warningPlayers")->activeSelf());

  SetPlayers(2);
  // The start depends on the players the lobby knows of, so the second one must have been drawn
  // before the tap.
  ASSERT_TRUE(ShowsPlayers(2));
  Tap("StartButton");
  ASSERT_TRUE(RunUntilCalled("SendUpdateGameStatus"));
  const Call update = backend.Calls("SendUpdateGameStatus")[0];
  EXPECT_EQ(update.query.at("gameId"), "g1");
  EXPECT_EQ(update.query.at("status"), "1");
  EXPECT_TRUE(h.log().Contains("Opening game: g1"));
  ASSERT_TRUE(RunUntil([&] { return gameSceneLoads == 1; }));
  // Two more seconds would bring further polls if the lobby were still running, and with them a
  // second load.
  RunFor(2);
  EXPECT_EQ(gameSceneLoads, 1);
  EXPECT_EQ(Session::Of(h.engine()).ID, h.prefs().GetString(kClientIdKey));
}

// The warning belongs to the lobby it was raised in: it goes with Leave and with a new creation,
// and a start before the creation has answered has no game to start.
TEST_F(LobbyTest, TheAloneWarningEndsWithItsLobby) {
  EnterLobby(true);
  ASSERT_TRUE(ShowsPlayers(1));
  Tap("StartButton");
  ASSERT_TRUE(Active("warningPlayers").activeSelf());
  Tap("ButtonBackFromLobby");
  EXPECT_EQ(Current(), menu->menuStart);
  EXPECT_FALSE(h.engine().Find("warningPlayers")->activeSelf());

  // With the creation held back, the new lobby has neither a game id nor a code for the whole
  // test.
  backend.Hold("CreateNewGame");
  Tap("MenuCreateGame");
  Tap("MenuCreateLobby");
  ASSERT_EQ(Current(), menu->menuLobbyJoin);
  EXPECT_FALSE(h.engine().Find("warningPlayers")->activeSelf());
  // What "Start anyway" would do, had it stayed up.
  menu->ButtonStartGameClicked(false);
  RunFor(1);
  EXPECT_TRUE(backend.Calls("SendUpdateGameStatus").empty());
  EXPECT_EQ(gameSceneLoads, 0);
  EXPECT_EQ(Current(), menu->menuLobbyJoin);
  EXPECT_EQ(Shown("JoinCodeControl"), "Code: loading...");
}

class LobbyStatusTest : public LobbyTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(LobbyStatusTest, AStartedOrFinishedStatusLeadsIntoTheGameOnce) {
  EnterLobby(false);
  // Set only after the lobby is reached, because EnterLobby itself scripts "0".
  backend.Answer("GetGameStatus", std::string("\"") + GetParam() + "\"");
  ASSERT_TRUE(RunUntil([&] { return gameSceneLoads == 1; }));
  RunFor(2);
  EXPECT_EQ(gameSceneLoads, 1);
  EXPECT_EQ(h.engine().scenes().GetSceneByName("MenuScene"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(StartedAndFinished, LobbyStatusTest, ::testing::Values("1", "2"));

TEST_F(LobbyTest, LeavingSendsTheGameAndTheClient) {
  EnterLobby(false);
  Tap("ButtonBackFromLobby");
  // The start screen returns at once, without waiting for the backend to answer the leave request.
  EXPECT_EQ(Current(), menu->menuStart);
  ASSERT_TRUE(RunUntilCalled("LeaveGame"));
  EXPECT_EQ(backend.Calls("LeaveGame")[0].query.at("gameId"), "g1");
  EXPECT_EQ(backend.Calls("LeaveGame")[0].query.at("playerId"), menu->GetClientId());
}

TEST_F(MenuScriptTest, FiveNearbyGamesFillThreeButtons) {
  OpenMenu();
  // Creation times are set back from the engine's own clock, so the ages shown do not depend on
  // the real time.
  const UtcInstant now = h.engine().time().utcNow;
  json games = json::array();
  // Ages are cut to whole minutes: 90 s shows as 1, and 90 + 150 = 240 s as 4. The second game has
  // no creator name and loses its title line, and the third has an unreadable time and shows "?".
  // The last two games find no button.
  for (int i = 0; i < 5; ++i)
    games.push_back(
        {{"gameStatus", i},
         {"gameId", "g" + std::to_string(i)},
         {"gameKey", "K" + std::to_string(i)},
         {"createdByName", i == 1 ? "" : MenuScript::Base64Encode("Fox")},
         {"created",
          i == 2 ? "yesterday" : FormatGameClock(now - std::chrono::seconds(90 + 150 * i))},
         {"dist", 37.5 + i}});
  backend.Answer("GetNearbyGames", json({{"games", games}}).dump());
  backend.Answer("JoinGame", "{}");
  Tap("MenuJoinGame");
  EXPECT_EQ(Shown("GameButton01"), "Loading...");
  ASSERT_TRUE(RunUntil([&] { return Shown("GameButton03") != "Loading..."; }));
  EXPECT_EQ(Shown("GameButton01"),
            "Fox's Game\nCreated 1 minutes ago\nDistance to center 37.5 m\nIn Lobby");
  EXPECT_EQ(Shown("GameButton02"), "Created 4 minutes ago\nDistance to center 38.5 m\nPlaying");
  EXPECT_EQ(Shown("GameButton03"),
            "Fox's Game\nCreated ? minutes ago\nDistance to center 39.5 m\nFinished");
  const Vec2 xy = GPS::ToXY(55.00570499805307f, 11.963431427078389f);
  const Call nearby = backend.Calls("GetNearbyGames")[0];
  // The plane point is rounded up to whole numbers, which for a negative x means towards zero:
  // -756897.7 is sent as -756897.
  EXPECT_EQ(nearby.query.at("x"), std::to_string(static_cast<long>(std::ceil(xy.x))));
  EXPECT_EQ(nearby.query.at("y"), std::to_string(static_cast<long>(std::ceil(xy.y))));
  Tap("GameButton03");
  ASSERT_TRUE(RunUntilCalled("JoinGame"));
  EXPECT_EQ(backend.Calls("JoinGame")[0].query.at("gameKey"), "K2");
  EXPECT_EQ(json::parse(backend.Calls("JoinGame")[0].body).at("Type"), "0");
}

TEST_F(MenuScriptTest, TwoNearbyGamesLeaveTheThirdButtonEmptyAndIdle) {
  // The games carry nothing but a key, so their buttons must also cope with missing fields.
  backend.Answer("GetNearbyGames", R"({"games":[{"gameKey":"A"},{"gameKey":"B"}]})");
  OpenMenu();
  Tap("MenuJoinGame");
  ASSERT_TRUE(RunUntil([&] { return Shown("GameButton03") == "Empty"; }));
  EXPECT_NE(Shown("GameButton02"), "Empty");
  Tap("GameButton03");
  RunFor(0.5);
  EXPECT_TRUE(backend.Calls("JoinGame").empty());
}

TEST_F(MenuScriptTest, AFailedJoinShowsItsMessageForThreeSeconds) {
  backend.Answer("JoinGame", R"({"gameId":null,"result":0})");
  OpenMenu();
  Tap("MenuJoinWithCode");
  Type("JoinCodeInputControl", "NOPE");
  Tap("MenuJoinGameWithCode");
  ASSERT_TRUE(RunUntil([&] { return Shown("GameFindTextControl") == "Could not find the game"; }));
  EXPECT_TRUE(Active("GameFindTextControl").activeSelf());
  EXPECT_EQ(Current(), menu->menujoinWithCode);
  EXPECT_EQ(backend.Calls("JoinGame")[0].query.at("gameKey"), "NOPE");
  // A second failure 2 s later: the first one's timer still hides the message at 3 s.
  RunFor(2);
  Tap("MenuJoinGameWithCode");
  ASSERT_TRUE(RunUntilCalled("JoinGame", 2));
  // About 2.7 s after the first failure the message is still up, and 0.4 s later it is gone. A
  // timer restarted by the second failure would have kept it for about two seconds more.
  RunFor(0.7);
  EXPECT_TRUE(h.engine().Find("GameFindTextControl")->activeSelf());
  RunFor(0.4);
  EXPECT_FALSE(h.engine().Find("GameFindTextControl")->activeSelf());
}

TEST_F(MenuScriptTest, StatisticsShowTheRecord) {
  backend.Answer("GetStats", R"({"playedBountyHunter":7,"wonBounterHunter":3,)"
                             R"("playedOutlaw":2,"wonOutlaw":1,"metersTraveled":12345.6})");
  OpenMenu();
  Tap("MenuStats");
  EXPECT_EQ(Shown("StatRunKMValueTxt"), "loading");
  ASSERT_TRUE(RunUntil([&] { return Shown("StatRunKMValueTxt") != "loading"; }));
  // Games won come before games played.
  EXPECT_EQ(Shown("StatBountyHuntValueTxt"), "3/7");
  EXPECT_EQ(Shown("StatOutlawValueTxt"), "1/2");
  EXPECT_EQ(Shown("StatRunKMValueTxt"), "12.35 km");
  // Halves of a hundredth go up however the quotient lies in binary.
  for (const auto& [metres, shown] :
       {std::pair{2500.5f, "2.50 km"}, std::pair{0.0f, "0.00 km"}, std::pair{1005.0f, "1.01 km"},
        std::pair{1015.0f, "1.02 km"}, std::pair{4.4f, "0.00 km"}, std::pair{5.0f, "0.01 km"},
        std::pair{-1005.0f, "-1.01 km"}, std::pair{1234565.0f, "1234.57 km"}}) {
    StatsResponse r;
    r.metersTraveled = metres;
    menu->SetGameStats(r);
    EXPECT_EQ(Shown("StatRunKMValueTxt"), shown);
  }
}

TEST_F(MenuScriptTest, TheTutorialButtonChangesToTheTutorial) {
  // The scene must be registered under this name before the tap, so that the change has something
  // to load. A single root object is enough for that.
  h.engine().scenes().Register("TutorialScene", [](Scene& s) { s.CreateRoot("TutorialStandIn"); });
  OpenMenu();
  Tap("OpenTutorialBtn");
  ASSERT_TRUE(RunUntil([&] { return h.engine().scenes().GetSceneByName("TutorialScene"); }));
  ASSERT_TRUE(RunUntil([&] { return !h.engine().scenes().GetSceneByName("MenuScene"); }));
}

TEST_F(MenuScriptTest, OnADesktopTheNoLocationScreenNeverComes) {
  OpenMenu();
  // Three seconds are well past the period of about one second after which a phone without a
  // position shows the screen.
  RunFor(3);
  EXPECT_EQ(Current(), menu->menuStart);
}

// Takes the scene fixture directly with the platform set to Android, as the no-location screen
// does not come on a desktop.
class PhoneMenuTest : public testing::MenuSceneFixture {
 protected:
  PhoneMenuTest() : MenuSceneFixture(Platform::Android) {}
};

TEST_F(PhoneMenuTest, WithoutAPositionTheNoLocationScreenComesAtEveryPeriod) {
  OpenMenu();
  // Just over one period. The device has no fix, so going back lasts only until the next check,
  // which the second run shows.
  RunFor(1.05);
  EXPECT_EQ(Current(), menu->menuNoGPS);
  Tap("ButtonBack");
  EXPECT_EQ(Current(), menu->menuStart);
  RunFor(1.05);
  EXPECT_EQ(Current(), menu->menuNoGPS);
}

}  // namespace
}  // namespace pursuit
