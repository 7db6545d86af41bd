/*
 * Carries out the players' requests on games, from creating and joining to reporting, catching and
 * pinging. Writes go through Write or WriteGameAsync, which gather the games that ended and log
 * them after success. Inside, an existing game is locked and then settled: an end that the rules
 * already imply is stored before the request is judged. Reads that depend on the game's progress
 * mostly go through Settled, which writes only when such an end is due. Work given to the store
 * may run again, so results kept outside it are reset at its start.
 */
#include "rules/game_service.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>

#include "protocol/date_time.h"
#include "protocol/uuid.h"
#include "rules/client_version.h"
#include "rules/game_log.h"
#include "rules/geo_distance.h"
#include "rules/path_simplifier.h"
#include "rules/request_refused.h"
#include "store/stored_parameters.h"

namespace pursuit {
namespace {

RequestRefused UnknownGame() {
  return {404, "no such game"};
}

// Join codes are matched without regard to letter case.
std::string UpperCase(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return text;
}

GameJoinResponse NoJoin() {
  return {std::string(), std::string(), std::string(), JoinResult::NotJoined};
}

// The instant of expiry itself already counts as expired.
bool LobbyExpired(const GameRow& game, UtcInstant now, const RuleSettings& rules) {
  return game.status == GameStatus::lobby && After(game.createdAt, rules.lobbyExpiry) <= now;
}

const PlayerRow* Find(const std::vector<PlayerRow>& players, const std::string& id) {
  for (const auto& p : players)
    if (p.playerId == id)
      return &p;
  return nullptr;
}

float F(double v) {
  return static_cast<float>(v);
}

// Written once: only the transaction that moves a game to over calls this.
void EndGame(StoreTransaction& t, GameRow& game, const std::vector<PlayerRow>& players,
             const std::string& team, const std::string& catcher, UtcInstant at) {
  // The winner is set before StatsOfGame reads it from the row. The row and the statistics are
  // written in one transaction, so a game cannot be over without its statistics counted.
  game.status = GameStatus::over;
  game.winnerTeam = team;
  game.winnerPlayer = catcher;
  game.endedAt = at;
  t.UpdateGame(game);
  NoteGameEnded(game, players.size());
  for (const auto& p : players)
    t.AddStats(p.playerId, StatsOfGame(game, p));
}

// Death is worked out for `now`, so a player shows as dead as soon as a limit runs out, even if no
// write has stored it yet.
Player ToWire(const GameRow& game, const PlayerRow& p, UtcInstant now, const RuleSettings& rules) {
  Player w;
  w.id = p.playerId;
  w.playerName = p.playerName;
  w.x = F(p.x);
  w.y = F(p.y);
  w.longitude = F(p.longitude);
  w.latitude = F(p.latitude);
  w.traceLength = F(p.traceLength);
  w.created = FormatIsoDateTime(p.joinedAt);
  w.playertype = p.isOutlaw ? PlayerType::outlaw : PlayerType::bountyHunter;
  // Before the start nobody is shown as outside, wherever the last report came from.
  w.outOfBounds = game.startedAt && OutOfBounds(game, p) ? 1 : 0;
  w.outOfBoundsSince = p.outOfBoundsSince ? FormatIsoDateTime(*p.outOfBoundsSince) : "";
  w.direction = F(p.direction);
  w.speed = F(p.speed);
  w.colorIndex = p.colorIndex;
  w.isDead = DeathTime(game, p, now, rules) ? 1 : 0;
  // A date is sent in any case, so a player whose speed was not measured yet gets the earliest
  // one.
  w.speedDirCalcTime = p.speedDirCalcTime.value_or(kEarliestDateTime);
  w.speedDirX = F(p.speedDirX);
  w.speedDirY = F(p.speedDirY);
  return w;
}

}  // namespace

// Members are initialised in the order of their declaration in the class, so rules_ has to be
// declared before byAddress_, which reads it. The parameter `rules` has been moved from by then.
GameService::GameService(Store& store, RuleSettings rules, Now now, IdSource& ids)
    : store_(store),
      rules_(std::move(rules)),
      now_(std::move(now)),
      ids_(ids),
      byAddress_(rules_.createLimitPerAddress, rules_.createWindow) {}

// Runs `work` as one write with a list for the ends it notes, and logs them only after the store's
// Write has returned. If that throws, the list is dropped and nothing is logged.
void GameService::Write(const Store::Work& work) {
  std::vector<EndedGame> ended;
  store_.Write([&](StoreTransaction& t) {
    ended.clear();  // a write tried again notes its ends again
    const GameEndsNoted noting(ended);
    work(t);
  });
  for (const auto& e : ended)
    LogGameEnded(e);
}

// The same for a write that finishes later. Both callbacks share ownership of the list, because
// this call may have returned before they run. GameEndsNoted is made inside the work, since its
// target holds only for the thread it is made on.
void GameService::WriteGameAsync(const std::string& gameId, Store::Work work, Store::Done done) {
  auto ended = std::make_shared<std::vector<EndedGame>>();
  store_.WriteGameAsync(
      gameId,
      [ended, work = std::move(work)](StoreTransaction& t) {
        ended->clear();
        const GameEndsNoted noting(*ended);
        work(t);
      },
      [ended, done = std::move(done)](std::exception_ptr error) {
        // After an error the noted ends are dropped. After success they are logged before `done`
        // hears of it.
        if (!error)
          for (const auto& e : *ended)
            LogGameEnded(e);
        done(error);
      });
}

// The lock is taken before the players are listed, so another request that also locks the game
// first cannot change them between this read and the caller's write.
GameService::GameView GameService::LockView(StoreTransaction& t, const std::string& gameId) {
  auto game = t.LockGame(gameId);
  if (!game)
    throw UnknownGame();
  return {std::move(*game), t.ListPlayers(gameId)};
}

bool GameService::SettleLocked(StoreTransaction& t, GameView& view, UtcInstant now) {
  return SettleLocked(t, view.game, view.players, now);
}

// Returns whether the game is over, be it now or from before. The caller must hold the game's
// lock; `game` is changed along with the stored row, so the caller can go on using it. A second
// call changes nothing, since a finished game returns at once.
bool GameService::SettleLocked(StoreTransaction& t, GameRow& game,
                               const std::vector<PlayerRow>& players, UtcInstant now) {
  if (game.status == GameStatus::over)
    return true;
  if (LobbyExpired(game, now, rules_)) {
    game.status = GameStatus::over;
    // The end is the instant of expiry, not of its discovery: a lobby created at 12:00 with an
    // expiry of one hour, first looked at again at 15:00, ended at 13:00. No statistics are added,
    // because nobody played.
    game.endedAt = After(game.createdAt, rules_.lobbyExpiry);
    t.UpdateGame(game);
    NoteGameEnded(game, players.size());
    return true;
  }
  if (game.status != GameStatus::playing)
    return false;
  const auto outcome = OutcomeAt(game, players, now, rules_);
  if (!outcome)
    return false;
  EndGame(t, game, players, outcome->team, outcome->player, outcome->at);
  return true;
}

// When nothing is due, the state read from the store is returned as it is, without a write.
// Otherwise it is copied, because the shared one is const, and settled under the lock. Another
// request may have settled the game in between, so the locked rows replace the copied game and
// players; the items stay as first read.
std::shared_ptr<const GameState> GameService::Settled(const std::string& gameId, UtcInstant now,
                                                      bool withItems) {
  auto state = store_.ReadGame(gameId, withItems);
  if (!state)
    throw UnknownGame();
  const bool due = LobbyExpired(state->game, now, rules_) ||
                   (state->game.status == GameStatus::playing &&
                    OutcomeAt(state->game, state->players, now, rules_));
  if (!due)
    return state;
  auto settled = std::make_shared<GameState>(*state);
  Write([&](StoreTransaction& t) {
    GameView view = LockView(t, gameId);
    SettleLocked(t, view, now);
    settled->game = std::move(view.game);
    settled->players = std::move(view.players);
  });
  return settled;
}

std::string GameService::UnusedCode(StoreTransaction& t) {
  // 31^5 codes: a clash is rare, twenty in a row means something else is wrong.
  for (int attempt = 0; attempt < 20; ++attempt) {
    std::string code = ids_.NewJoinCode();
    // Only unfinished games block a code, so the codes of finished ones come back into use.
    if (!t.FindUnfinishedGameByCode(code))
      return code;
  }
  throw StoreError("no free join code found");
}

// The window slides with `now`: with a createWindow of 3600 and a createLimit of 5, a sixth game
// within an hour is refused.
bool GameService::MayCreate(StoreTransaction& t, const std::string& createdBy, UtcInstant now) {
  return t.CountGamesCreatedSince(createdBy, After(now, -rules_.createWindow)) < rules_.createLimit;
}

// Takes one creation from the address's allowance before the work, and gives it back if nothing
// was created or `create` threw. Taking it first keeps requests in progress at the same time from
// counting on the same last one. Only what was really taken is given back, or refused requests
// would enlarge the allowance.
void GameService::CountedByAddress(std::string_view source, UtcInstant now,
                                   const std::function<bool(bool addressMay)>& create) {
  const bool addressMay = byAddress_.Take(source, now);
  bool created = false;
  try {
    created = create(addressMay);
  } catch (...) {
    if (addressMay)
      byAddress_.GiveBack(source, now);
    throw;
  }
  if (addressMay && !created)
    byAddress_.GiveBack(source, now);
}

GameCreatedResponse GameService::CreateNewGame(const std::string& playerId,
                                               const GameParameters& params,
                                               std::string_view source) {
  const UtcInstant now = now_();
  GameCreatedResponse answer{std::string(), std::string(), false};
  std::optional<GameRow> created;
  CountedByAddress(source, now, [&](bool addressMay) {
    if (!addressMay)
      return false;
    Write([&](StoreTransaction& t) {
      // Without this reset, a write tried again could answer with the id and code of the try that
      // failed.
      answer = {std::string(), std::string(), false};
      created.reset();
      // Counted in the same transaction that inserts the game. A refusal is an answer with false,
      // not an error.
      if (!MayCreate(t, playerId, now))
        return;
      GameRow game;
      game.id = ids_.NewUuid();
      game.code = UnusedCode(t);
      game.createdBy = playerId;
      game.createdByName = params.createdByName;
      game.createdAt = now;
      game.parameters = EncodeParameters(params.stored);
      game.settings = params.settings;
      t.InsertGame(game);
      answer = {game.id, game.code, true};
      created = game;
    });
    return created.has_value();
  });
  // Logged only here, after Write has returned, because inside the transaction the game could
  // still be rolled back.
  if (created)
    LogGameCreated(*created);
  return answer;
}

// A refusal is an answer with NotJoined, not an error: for an unknown code, a game that is over or
// running, a full lobby or no free colour. A player already in the game is let in before the lobby
// checks, so coming back also works when the game is running or full.
GameJoinResponse GameService::JoinGame(const std::string& code, const std::string& playerId,
                                       const std::string& playerName) {
  const UtcInstant now = now_();
  const std::string upper = UpperCase(code);
  GameJoinResponse answer = NoJoin();
  Write([&](StoreTransaction& t) {
    answer = NoJoin();
    auto game = t.FindUnfinishedGameByCode(upper);
    if (!game)
      return;
    // The row found by its code serves only for its id. The rest is judged on the locked rows, as
    // the game may have changed in between.
    GameView view = LockView(t, game->id);
    if (SettleLocked(t, view, now))
      return;
    const GameJoinResponse joined{view.game.createdBy, view.game.id, view.game.code,
                                  JoinResult::Joined};
    if (Find(view.players, playerId)) {
      // Back in after a reload or a restart, in the lobby or in the game.
      answer = joined;
      return;
    }
    // The lock makes this count binding: with maxPlayers 4 and three players in, two joins at the
    // same time cannot both still count three.
    if (view.game.status != GameStatus::lobby ||
        static_cast<int>(view.players.size()) >= view.game.settings.maxPlayers)
      return;
    const auto color = FreeColorIndex(view.players);
    if (!color)
      return;
    PlayerRow p;
    p.gameId = view.game.id;
    p.playerId = playerId;
    p.playerName = playerName;
    p.colorIndex = *color;
    p.joinOrder = t.NextJoinOrder();
    p.joinedAt = now;
    t.InsertPlayer(p);
    answer = joined;
  });
  return answer;
}

PlayersInGameResponse GameService::GetPlayersInGame(const std::string& gameId) {
  const auto view = Settled(gameId, now_());
  std::vector<PlayerAndColorIndex> list;
  for (const auto& p : view->players)
    list.push_back({p.colorIndex, p.playerId, p.playerName, p.isOutlaw ? 1 : 0});
  return {std::move(list)};
}

// The number of the enum value goes to the client, so renumbering GameStatus would change the
// protocol.
std::string GameService::GetGameStatus(const std::string& gameId) {
  return std::to_string(static_cast<int>(Settled(gameId, now_())->game.status));
}

// `key` is a game's id if it parses as a UUID, and is then brought into the form ToString gives;
// anything else is looked up as a join code among unfinished games. An unknown game gives an empty
// result instead of an error, as clients may watch a game that is gone.
WatchedGame GameService::WatchGame(const std::string& key) {
  std::optional<std::string> gameId;
  if (const auto uuid = Uuid::Parse(key)) {
    gameId = uuid->ToString();
  } else {
    const std::string code = UpperCase(key);
    store_.Read([&](StoreTransaction& t) {
      gameId.reset();
      if (auto game = t.FindUnfinishedGameByCode(code))
        gameId = game->id;
    });
  }
  if (!gameId)
    return {};
  std::shared_ptr<const GameState> view;
  try {
    view = Settled(*gameId, now_());
  } catch (const RequestRefused& refused) {
    // Only a refusal with the status of an unknown game, 404, becomes an empty result; others go
    // on to the caller.
    if (refused.status() != UnknownGame().status())
      throw;
    return {};
  }
  return {view->game.id, view->game.code, static_cast<std::int32_t>(view->game.status)};
}

// Sets the start, makes sure there is an Outlaw and creates the bombs in one write, so the game is
// not stored half started. The creator is checked first, so anyone else gets a 403 whatever state
// the game is in.
void GameService::StartGame(const std::string& gameId, const std::string& playerId) {
  const UtcInstant now = now_();
  // The game and its number of players, when this call started it.
  std::optional<std::pair<GameRow, std::size_t>> started;
  Write([&](StoreTransaction& t) {
    started.reset();
    GameView view = LockView(t, gameId);
    if (view.game.createdBy != playerId)
      throw RequestRefused(403, "only the game's creator starts it");
    if (SettleLocked(t, view, now) || view.game.status != GameStatus::lobby)
      return;  // started already: the same request twice changes nothing
    if (view.players.empty())
      throw RequestRefused(409, "the game has no players");
    // The game clock shows whole seconds; the rules count from the same instant.
    view.game.startedAt = std::chrono::floor<std::chrono::seconds>(now);
    view.game.status = GameStatus::playing;
    t.UpdateGame(view.game);
    auto outlaw = std::find_if(view.players.begin(), view.players.end(),
                               [](const PlayerRow& p) { return p.isOutlaw; });
    // An Outlaw chosen in the lobby stays; only without one is a player picked. The check for an
    // empty list above has to come first, as there must be someone to pick.
    if (outlaw == view.players.end()) {
      outlaw = view.players.begin() + static_cast<std::ptrdiff_t>(ids_.Pick(view.players.size()));
      outlaw->isOutlaw = true;
      t.UpdatePlayer(*outlaw);
    }
    for (int k = 0; k < rules_.bombsPerGame; ++k) {
      ItemRow bomb;
      bomb.itemId = ids_.NewUuid();
      bomb.gameId = gameId;
      bomb.ownerId = outlaw->playerId;
      // The first bomb is due when the hunt begins and the others follow at equal steps: with a
      // headStart of 60 and a bombInterval of 300, they are due 60, 360 and 660 s after the start.
      bomb.dueAt = After(HuntBegins(view.game), k * rules_.bombInterval);
      t.InsertItem(bomb);
    }
    started.emplace(view.game, view.players.size());
  });
  if (started)
    LogGameStarted(started->first, started->second);
}

// Only a player in an open lobby is removed. Leaving a running or finished game is no error; it
// changes nothing, apart from storing an end that was due.
void GameService::LeaveGame(const std::string& gameId, const std::string& playerId) {
  const UtcInstant now = now_();
  Write([&](StoreTransaction& t) {
    GameView view = LockView(t, gameId);
    if (!Find(view.players, playerId))
      throw RequestRefused(409, "not a player of this game");
    // After the start a player stays in the game; silence decides what becomes of them.
    if (SettleLocked(t, view, now) || view.game.status != GameStatus::lobby)
      return;
    t.DeletePlayer(gameId, playerId);
  });
}

void GameService::SetOutlaw(const std::string& gameId, const std::string& playerId) {
  const UtcInstant now = now_();
  Write([&](StoreTransaction& t) {
    GameView view = LockView(t, gameId);
    if (!Find(view.players, playerId))
      throw RequestRefused(409, "not a player of this game");
    if (SettleLocked(t, view, now) || view.game.status != GameStatus::lobby)
      throw RequestRefused(409, "the Outlaw is chosen in the lobby only");
    // Goes through all players so that the former Outlaw loses the role in the same write, which
    // leaves exactly one. Rows that stay the same are not written.
    for (auto& p : view.players) {
      const bool outlaw = p.playerId == playerId;
      if (p.isOutlaw != outlaw) {
        p.isOutlaw = outlaw;
        t.UpdatePlayer(p);
      }
    }
  });
}

// Only reads and settles nothing: an expired lobby is treated like a finished game here, but it is
// not stored as over.
GameJoinResponse GameService::GetLatestJoinedGame(const std::string& playerId) {
  const UtcInstant now = now_();
  GameJoinResponse answer = NoJoin();
  store_.Read([&](StoreTransaction& t) {
    const auto gameId = t.LatestJoinedGame(playerId);
    if (!gameId)
      return;
    const auto game = t.FindGame(*gameId);
    // A finished game's code may already belong to another game.
    if (!game || game->status == GameStatus::over || LobbyExpired(*game, now, rules_))
      return;
    answer = {game->createdBy, game->id, game->code, JoinResult::Joined};
  });
  return answer;
}

// The store narrows the games to a square around the point and by age; the circle is cut out here.
// With r = 100, a game 80 to the east and 80 to the north lies in the square but about 113 away,
// and is dropped.
NearbyGamesResponse GameService::GetNearbyGames(double x, double y) {
  const UtcInstant now = now_();
  const double r = rules_.nearbyRadius;
  std::vector<GameRow> games;
  store_.Read([&](StoreTransaction& t) {
    games = t.ListLobbyGamesIn({x - r, x + r, y - r, y + r}, After(now, -rules_.lobbyExpiry));
  });
  std::vector<GameDto> list;
  for (const auto& g : games) {
    const double dist = std::hypot(g.settings.centerX - x, g.settings.centerY - y);
    if (dist <= r && !LobbyExpired(g, now, rules_))
      list.push_back(
          {0, g.id, g.code, g.createdBy, g.createdByName, FormatGameClock(g.createdAt), dist});
  }
  // Sorted before the list is cut, so the nearest games are the ones that stay. Equal distances
  // keep the store's order.
  std::stable_sort(list.begin(), list.end(),
                   [](const GameDto& a, const GameDto& b) { return a.dist < b.dist; });
  if (list.size() > static_cast<std::size_t>(rules_.nearbyLimit))
    list.resize(static_cast<std::size_t>(rules_.nearbyLimit));
  return {std::move(list)};
}

StatsResponse GameService::GetStats(const std::string& playerId) {
  StatsRow s;
  store_.Read([&](StoreTransaction& t) { s = t.GetStats(playerId); });
  return {s.playedBountyHunter, s.playedOutlaw, s.wonBountyHunter, s.wonOutlaw,
          F(s.metersTraveled)};
}

VersionResponse GameService::CheckValidVersion(const std::string& version) {
  return {VersionBelow(version, rules_.minClientVersion)};
}

// Waits for the form with a callback below and rethrows its error on the calling thread, so a
// refusal arrives as an exception, as with the other requests.
void GameService::ReportPosition(const std::string& gameId, const std::string& playerId,
                                 const Report& report) {
  std::promise<void> answered;
  auto answer = answered.get_future();
  ReportPosition(gameId, playerId, report, [&answered](std::exception_ptr error) {
    if (error)
      answered.set_exception(error);
    else
      answered.set_value();
  });
  answer.get();
}

// The work may run after this call has returned, so it holds copies of its arguments, and the
// service must outlive it. The time is taken here and not in the work, so waiting in the store
// does not count as the player's silence.
void GameService::ReportPosition(const std::string& gameId, const std::string& playerId,
                                 const Report& report, Store::Done done) {
  const UtcInstant now = now_();
  WriteGameAsync(
      gameId,
      [this, gameId, playerId, report, now](StoreTransaction& t) {
        auto game = t.LockGame(gameId);
        if (!game)
          throw UnknownGame();
        // Every report reads all players for the rules that end a game; the list is shared
        // with the store rather than copied, and let go before the write.
        auto players = t.SharedPlayers(gameId);
        const PlayerRow* found = Find(*players, playerId);
        if (!found)
          throw RequestRefused(409, "not a player of this game");
        // Clients go on reporting after the end; the game keeps what it had then.
        if (SettleLocked(t, *game, *players, now))
          return;
        // Copied before the shared list is let go, because `found` points into that list.
        const PlayerRow before = *found;
        players.reset();
        const bool playing = game->status == GameStatus::playing;
        // Only an activated bomb can kill, and only a living hunter.
        const bool bombsMatter = playing && !before.isOutlaw && !before.deadAt;
        const std::vector<ItemRow> items =
            bombsMatter ? t.ListActivatedItems(gameId) : std::vector<ItemRow>{};
        PlayerRow after = ApplyReport(*game, before, report, now, items, rules_);
        if (playing) {
          // Only a step between two reports of the running game adds to the path; the way from a
          // place in the lobby to the first report after the start does not. startedAt is set
          // here, since ApplyReport and the rules treat a playing game as started.
          if (before.reportedAt && *before.reportedAt >= *game->startedAt)
            after.traceLength += GeoDistance({before.latitude, before.longitude},
                                             {report.latitude, report.longitude});
          t.UpdatePlayerWithPoint(after,
                                  {report.x, report.y, report.latitude, report.longitude, now});
        } else {
          t.UpdatePlayer(after);
        }
      },
      std::move(done));
}

// The traces are read and simplified in a second step, only when asked for. They are matched by
// position: entry i of the traces, of the view's players and of d.Players is the same player, so
// the three must keep one order.
GameData GameService::GetPlayerData(const std::string& gameId, bool withTrace) {
  const UtcInstant now = now_();
  const auto view = Settled(gameId, now);
  GameData d = PlayerDataOf(*view, now);
  if (!withTrace)
    return d;
  std::vector<std::vector<TracePoint>> traces;
  store_.Read([&](StoreTransaction& t) {
    // If the read runs again, a second set of traces would otherwise be appended and the positions
    // would no longer match.
    traces.clear();
    for (const auto& p : view->players)
      traces.push_back(SimplifyPath(t.ListTrace(gameId, p.playerId), rules_.pathTolerance));
  });
  for (std::size_t i = 0; i < traces.size(); ++i) {
    std::vector<TimeLocation> trace;
    trace.reserve(traces[i].size());
    for (const auto& point : traces[i])
      trace.push_back({F(point.x), F(point.y), F(point.longitude), F(point.latitude),
                       FormatIsoDateTime(point.time)});
    (*d.Players)[i].trace = std::move(trace);
  }
  return d;
}

GameData GameService::PlayerDataOf(const GameState& view, UtcInstant now) const {
  GameData d;
  const GameSettings& s = view.game.settings;
  d.centerX = F(s.centerX);
  d.centerY = F(s.centerY);
  d.centerLatitude = F(s.centerLat);
  d.centerLongitude = F(s.centerLong);
  // A game still in its lobby has no start, and the field then keeps its default.
  if (view.game.startedAt)
    d.gameStarted = FormatGameClock(*view.game.startedAt);
  d.gameWinnerTeam = view.game.winnerTeam;
  d.gameWinnerPlayer = view.game.winnerPlayer;
  std::vector<Player> players;
  players.reserve(view.players.size());
  for (const auto& p : view.players)
    players.push_back(ToWire(view.game, p, now, rules_));
  d.Players = std::move(players);
  return d;
}

std::vector<ItemResponse> GameService::GetItems(const std::string& gameId) {
  const UtcInstant now = now_();
  return ItemsOf(*Settled(gameId, now, true), now);
}

std::vector<ItemResponse> GameService::ItemsOf(const GameState& view, UtcInstant now) const {
  std::vector<ItemResponse> list;
  for (const auto& item : view.items) {  // none before the start
    const BombState state = StateOfBomb(item, now, rules_);
    // A held bomb is listed only while the game is being played. One that was activated stays
    // listed until it is spent, even if the game ends first.
    const bool listed = state == BombState::countingDown || state == BombState::armed ||
                        (state == BombState::held && view.game.status == GameStatus::playing);
    if (!listed)
      continue;
    ItemResponse r;
    // The id has to parse; StartGame stores ids that come from NewUuid.
    r.itemId = *Uuid::Parse(item.itemId);
    r.itemType = item.itemType;
    r.ownerId = item.ownerId;
    r.activated = item.activatedAt ? 1 : 0;
    r.activateTime = item.activatedAt.value_or(kEarliestDateTime);
    r.latitude = F(item.latitude);
    r.longitude = F(item.longitude);
    r.x = F(item.x);
    r.y = F(item.y);
    list.push_back(r);
  }
  return list;
}

void GameService::ActivateItem(const std::string& itemId, const Report& where) {
  const UtcInstant now = now_();
  Write([&](StoreTransaction& t) {
    // This first read only tells which game to lock.
    auto item = t.FindItem(itemId);
    if (!item)
      throw RequestRefused(404, "no such item");
    GameView view = LockView(t, item->gameId);
    // Read again under the game's lock: another activation may have come in between.
    item = t.FindItem(itemId);
    if (!item)
      throw RequestRefused(404, "no such item");
    // Held means due and not yet activated, so a second activation gets a 409 and can neither move
    // the bomb nor restart its countdown.
    if (SettleLocked(t, view, now) || StateOfBomb(*item, now, rules_) != BombState::held)
      throw RequestRefused(409, "the item cannot be activated now");
    item->activatedAt = now;
    item->latitude = where.latitude;
    item->longitude = where.longitude;
    item->x = where.x;
    item->y = where.y;
    // A phone without a fix sends zeros: the owner's last report is a better place.
    const PlayerRow* owner = Find(view.players, item->ownerId);
    // All four values must be zero, so a real place on the equator or on the zero meridian is kept
    // as sent.
    if (owner && owner->reportedAt && where.latitude == 0 && where.longitude == 0 && where.x == 0 &&
        where.y == 0) {
      item->latitude = owner->latitude;
      item->longitude = owner->longitude;
      item->x = owner->x;
      item->y = owner->y;
    }
    t.UpdateItem(*item);
  });
}

// Needs no settling, since the parameters do not depend on how far the game has come.
StringMap GameService::GetParameters(const std::string& gameId) {
  std::optional<GameRow> game;
  store_.Read([&](StoreTransaction& t) { game = t.FindGame(gameId); });
  if (!game)
    throw UnknownGame();
  return DecodeParameters(game->parameters);
}

// Made only once the game is over, and counted against the creator's limit and the asker's
// address like any creation: asked of any game, by anyone, it made a lobby each time.
StringClass GameService::GetFollowingGame(const std::string& gameId, std::string_view source) {
  const UtcInstant now = now_();
  StringClass answer{std::string()};
  std::optional<GameRow> created;
  // The write runs even if the address has used up its allowance, because an existing following
  // game can still be handed out without creating one.
  CountedByAddress(source, now, [&](bool addressMay) {
    Write([&](StoreTransaction& t) {
      GameView view = LockView(t, gameId);
      answer = {std::string()};
      created.reset();
      // A game gets at most one following game: the first request under the lock stores its id,
      // and later ones get its code, or an empty answer once that game is over too.
      if (!view.game.followingGameId.empty()) {
        const auto next = t.FindGame(view.game.followingGameId);
        if (next && next->status != GameStatus::over)
          answer = {next->code};
        return;
      }
      // SettleLocked stands first, so an end that is due is stored even when one of the limits
      // then refuses the new game.
      if (!SettleLocked(t, view, now) || !addressMay || !MayCreate(t, view.game.createdBy, now))
        return;
      GameRow next;
      next.id = ids_.NewUuid();
      next.code = UnusedCode(t);
      // The new lobby belongs to the old game's creator, whoever asked for it, and counts against
      // that player's limit.
      next.createdBy = view.game.createdBy;
      next.createdByName = view.game.createdByName;
      next.createdAt = now;
      next.parameters = view.game.parameters;
      next.settings = view.game.settings;
      t.InsertGame(next);
      // Written in the same transaction as the insert, so the link and the new game are stored
      // together.
      view.game.followingGameId = next.id;
      t.UpdateGame(view.game);
      answer = {next.code};
      created = next;
    });
    return created.has_value();
  });
  if (created)
    LogGameCreated(*created);
  return answer;
}

std::vector<Ping> GameService::GetPings(const std::string& gameId) {
  return PingsOf(PingRowsOf(gameId, now_()));
}

// Pings older than pingLifetime are left out when reading; nothing is deleted here. No result
// means an unknown game, while an empty list is a game without recent pings.
std::vector<PingRow> GameService::PingRowsOf(const std::string& gameId, UtcInstant now) {
  auto rows = store_.ReadPings(gameId, After(now, -rules_.pingLifetime));
  if (!rows)
    throw UnknownGame();
  return std::move(*rows);
}

std::vector<Ping> GameService::PingsOf(const std::vector<PingRow>& rows) {
  std::vector<Ping> list;
  list.reserve(rows.size());
  for (const auto& r : rows)
    list.push_back({r.playerId, *Uuid::Parse(r.pingId), r.pingType, r.created, F(r.x), F(r.y)});
  return list;
}

void GameService::SetPing(const std::string& gameId, const std::string& playerId, int pingType,
                          double x, double y) {
  const UtcInstant now = now_();
  Write([&](StoreTransaction& t) {
    GameView view = LockView(t, gameId);
    const PlayerRow* sender = Find(view.players, playerId);
    if (!sender)
      throw RequestRefused(409, "not a player of this game");
    // The rule holds only while the game is running: in the lobby and after the end the Outlaw may
    // send pings too. Settling first makes that true from the instant the game ends, not from when
    // somebody notices.
    if (!SettleLocked(t, view, now) && view.game.status == GameStatus::playing && sender->isOutlaw)
      throw RequestRefused(409, "the Outlaw sends no pings during the game");
    t.InsertPing({ids_.NewUuid(), gameId, playerId, pingType, x, y, now});
  });
}

TryCatchResponse GameService::TryCatch(const std::string& playerId, const std::string& gameId) {
  const UtcInstant now = now_();
  bool found = false;
  Write([&](StoreTransaction& t) {
    found = false;
    // An unknown game is answered with false here, before LockView would refuse it with a 404.
    if (!t.FindGame(gameId))
      return;
    GameView view = LockView(t, gameId);
    // Settling comes first, so an end that was already due, such as the game time running out,
    // stands against a catch that comes later. CatchCounts then finds the catcher in this same
    // list, which is why the result of Find below can be used without a check.
    if (SettleLocked(t, view, now) || !CatchCounts(view.game, view.players, playerId, now, rules_))
      return;
    EndGame(t, view.game, view.players, kBountyHunterTeam, Find(view.players, playerId)->playerName,
            now);
    found = true;
  });
  return {found};
}

std::int64_t GameService::DeleteOldGames() {
  std::int64_t deleted = 0;
  const UtcInstant now = now_();
  // Days become seconds, 2 days being 172800, and the minus sign reaches back into the past.
  const UtcInstant endedBefore = After(now, -rules_.pathRetentionDays * 86400);
  // Lobbies go by their creation, because one that nobody asked for after it expired has no stored
  // end.
  const UtcInstant lobbiesCreatedBefore = After(now, -rules_.lobbyExpiry);
  Write([&](StoreTransaction& t) { deleted = t.DeleteGames(endedBefore, lobbiesCreatedBefore); });
  return deleted;
}

}  // namespace pursuit
