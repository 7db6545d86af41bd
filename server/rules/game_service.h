// Every function of the backend as the rules see it: checked arguments in, the client's
// records out, storage through the Store's transactions. No HTTP here.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/wire_records.h"
#include "rules/address_creation_limit.h"
#include "rules/game_parameters.h"
#include "rules/game_rules.h"
#include "rules/id_source.h"
#include "rules/rule_settings.h"
#include "store/store.h"

namespace pursuit {

class GameService {
 public:
  using Now = std::function<UtcInstant()>;
  GameService(Store& store, RuleSettings rules, Now now, IdSource& ids);

  // Lobby and menus.
  // `source` is the address the request came from.
  GameCreatedResponse CreateNewGame(const std::string& playerId, const GameParameters& params,
                                    std::string_view source);
  GameJoinResponse JoinGame(const std::string& code, const std::string& playerId,
                            const std::string& playerName);
  PlayersInGameResponse GetPlayersInGame(const std::string& gameId);
  std::string GetGameStatus(const std::string& gameId);
  // The game a watcher asks for by its code (a game not over) or by its id (any game), with
  // its status; no game id in the answer when there is none. Reads only, names no player.
  WatchedGame WatchGame(const std::string& key);
  void StartGame(const std::string& gameId, const std::string& playerId);
  void LeaveGame(const std::string& gameId, const std::string& playerId);
  void SetOutlaw(const std::string& gameId, const std::string& playerId);
  GameJoinResponse GetLatestJoinedGame(const std::string& playerId);
  NearbyGamesResponse GetNearbyGames(double x, double y);
  StatsResponse GetStats(const std::string& playerId);
  VersionResponse CheckValidVersion(const std::string& version);

  // The game.
  void ReportPosition(const std::string& gameId, const std::string& playerId, const Report& report);
  // The same without waiting: `done` as Store::WriteAsync calls it, with a refusal as its error.
  void ReportPosition(const std::string& gameId, const std::string& playerId, const Report& report,
                      Store::Done done);
  GameData GetPlayerData(const std::string& gameId, bool withTrace);
  std::vector<ItemResponse> GetItems(const std::string& gameId);
  void ActivateItem(const std::string& itemId, const Report& where);
  StringMap GetParameters(const std::string& gameId);
  StringClass GetFollowingGame(const std::string& gameId, std::string_view source);
  std::vector<Ping> GetPings(const std::string& gameId);
  void SetPing(const std::string& gameId, const std::string& playerId, int pingType, double x,
               double y);
  TryCatchResponse TryCatch(const std::string& playerId, const std::string& gameId);

  // Deletes the games that ended more than pathRetentionDays ago and the lobbies that expired,
  // with everything of theirs but the statistics; returns how many games went.
  std::int64_t DeleteOldGames();

  // The polls taken apart, for answers kept between polls (polled_answers.h). The game as the
  // rules see it now: a game that a rule has ended since the last write (the game time, deaths,
  // an expired lobby) is written as over first; throws 404 when unknown. Its items at least
  // `withItems` (settling a game changes none of them); shared with the store and other polls.
  std::shared_ptr<const GameState> Settled(const std::string& gameId, UtcInstant now,
                                           bool withItems = false);
  // The answers made from such a state at `now` (the game state without paths); the pings
  // listed at `now`.
  GameData PlayerDataOf(const GameState& view, UtcInstant now) const;
  std::vector<ItemResponse> ItemsOf(const GameState& view, UtcInstant now) const;
  std::vector<PingRow> PingRowsOf(const std::string& gameId, UtcInstant now);
  static std::vector<Ping> PingsOf(const std::vector<PingRow>& rows);
  UtcInstant CurrentTime() const { return now_(); }
  const RuleSettings& rules() const { return rules_; }

 private:
  struct GameView {
    GameRow game;
    std::vector<PlayerRow> players;
  };
  // Inside a write: ends the game if a rule says so; true when it is over.
  bool SettleLocked(StoreTransaction& t, GameView& view, UtcInstant now);
  bool SettleLocked(StoreTransaction& t, GameRow& game, const std::vector<PlayerRow>& players,
                    UtcInstant now);
  GameView LockView(StoreTransaction& t, const std::string& gameId);
  // The store's write, and then the log's line of every game it ended.
  void Write(const Store::Work& work);
  // The same through Store::WriteGameAsync: the log's lines come before `done`.
  void WriteGameAsync(const std::string& gameId, Store::Work work, Store::Done done);
  std::string UnusedCode(StoreTransaction& t);
  // Inside a write: whether the client id may create one more game now.
  bool MayCreate(StoreTransaction& t, const std::string& createdBy, UtcInstant now);
  // Runs `create`, told whether the source address may create one more game now; the address
  // is counted only when `create` says it made one.
  void CountedByAddress(std::string_view source, UtcInstant now,
                        const std::function<bool(bool addressMay)>& create);

  Store& store_;
  RuleSettings rules_;
  Now now_;
  IdSource& ids_;
  AddressCreationLimit byAddress_;
};

}  // namespace pursuit
