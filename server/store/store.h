// The one way the rules reach storage: transactions over games, players, paths, items, pings
// and statistics. SQLite implements it for one server; a shared database for several.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "store/store_records.h"

namespace pursuit {

// Failures of the database itself (not of a rule): the request answers 500.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The operations inside one transaction. Lists come in a fixed order, named at each.
//
// A write sees, at each read, what other writes had committed by then (PostgreSQL runs it at
// READ COMMITTED; SQLite runs one write at a time, which is stronger). What a rule decides on is
// held by the lock it took before reading it, as named at each operation: whatever is not read
// under a lock may have changed by the commit.
class StoreTransaction {
 public:
  virtual ~StoreTransaction() = default;

  // Games. LockGame reads the game as the last write of it left it and holds it against every
  // other LockGame of it until the transaction ends (SELECT ... FOR UPDATE). A write changes a
  // game, or adds or changes rows of it (players, items, pings, paths), only after LockGame of
  // it, so that what it then reads of the game stays as read until it commits: one catch, one
  // last place, one start, one end of a game, however many instances race.
  virtual std::optional<GameRow> FindGame(std::string_view gameId) = 0;
  virtual std::optional<GameRow> LockGame(std::string_view gameId) = 0;
  // The game not over whose code this is; a code belongs to one such game at most.
  virtual std::optional<GameRow> FindUnfinishedGameByCode(std::string_view code) = 0;
  // A game whose code another creation took since this one found it free (the store keeps codes
  // unique) is a lost race: the transaction runs again (see Store::Write).
  virtual void InsertGame(const GameRow& game) = 0;
  // Writes status, start, end, winner and following game of the game with this id.
  virtual void UpdateGame(const GameRow& game) = 0;
  // Also holds the creator until the transaction ends: another write that counts for the same
  // creator waits, and then counts the games this one made. So a limit per creator holds.
  virtual int CountGamesCreatedSince(std::string_view createdBy, UtcInstant since) = 0;
  // The games in their lobby, those running and their players, for the operator's figures.
  virtual GameCounts CountGames() = 0;
  // Games in the lobby whose centre lies in the box, created at or after `createdSince`.
  virtual std::vector<GameRow> ListLobbyGamesIn(const PlaneBox& box, UtcInstant createdSince) = 0;
  // The areas of the games being played and of those in the lobby created at or after
  // `lobbySince`, in no set order.
  virtual std::vector<PlayArea> ListPlayAreas(UtcInstant lobbySince) = 0;

  // Players, by join order.
  virtual std::vector<PlayerRow> ListPlayers(std::string_view gameId) = 0;
  // The same for a write that only reads the list: a store that keeps the rows may hand out its
  // own list instead of a copy, which stays as it was whatever the transaction writes next.
  virtual std::shared_ptr<const std::vector<PlayerRow>> SharedPlayers(std::string_view gameId) {
    return std::make_shared<const std::vector<PlayerRow>>(ListPlayers(gameId));
  }
  virtual std::optional<PlayerRow> FindPlayer(std::string_view gameId,
                                              std::string_view playerId) = 0;
  // The next join order, higher than every one given before, with no lock.
  virtual std::int64_t NextJoinOrder() = 0;
  virtual void InsertPlayer(const PlayerRow& player) = 0;
  // Writes every field but the ids, the name and the join order, of the player with these ids
  // and this join order (a row as read).
  virtual void UpdatePlayer(const PlayerRow& player) = 0;
  virtual void DeletePlayer(std::string_view gameId, std::string_view playerId) = 0;
  // The game this client joined last, if any.
  virtual std::optional<std::string> LatestJoinedGame(std::string_view playerId) = 0;

  // Paths, in time order; a point is one of a player of the game.
  virtual void AppendTracePoint(std::string_view gameId, std::string_view playerId,
                                const TracePoint& point) = 0;
  virtual std::vector<TracePoint> ListTrace(std::string_view gameId, std::string_view playerId) = 0;
  // UpdatePlayer with a point added to the player's path, as every report in play does; a store
  // may write both in one statement.
  virtual void UpdatePlayerWithPoint(const PlayerRow& player, const TracePoint& point) {
    AppendTracePoint(player.gameId, player.playerId, point);
    UpdatePlayer(player);
  }

  // Deletes the games that ended before `endedBefore` and those never started that were created
  // before `lobbiesCreatedBefore`, with their players, paths, items and pings (the statistics
  // stay), as LockGame would hold them; returns how many games went.
  virtual std::int64_t DeleteGames(UtcInstant endedBefore, UtcInstant lobbiesCreatedBefore) = 0;

  // Items, by due time then id.
  virtual void InsertItem(const ItemRow& item) = 0;
  virtual std::vector<ItemRow> ListItems(std::string_view gameId) = 0;
  // Only those activated: the ones that can arm. Most reports find none.
  virtual std::vector<ItemRow> ListActivatedItems(std::string_view gameId) = 0;
  // Held by the lock of the item's game only: read it again after LockGame.
  virtual std::optional<ItemRow> FindItem(std::string_view itemId) = 0;
  // Writes the activation time and place of the item with this id and game (a row as read).
  virtual void UpdateItem(const ItemRow& item) = 0;

  // Pings, oldest first.
  virtual void InsertPing(const PingRow& ping) = 0;
  virtual std::vector<PingRow> ListPingsSince(std::string_view gameId, UtcInstant since) = 0;

  // Statistics per client id; an unknown id has all zeros. AddStats adds in one step, so that
  // two games ending at once for one player both count, with no lock.
  virtual StatsRow GetStats(std::string_view playerId) = 0;
  virtual void AddStats(std::string_view playerId, const StatsRow& delta) = 0;
};

// A game with its players by join order and its items by due time then id.
// StoreTransaction::CountGames in SQL that SQLite and PostgreSQL both take.
inline constexpr const char* kCountGamesSql =
    "SELECT (SELECT count(*) FROM games WHERE status=0),"
    " (SELECT count(*) FROM games WHERE status=1),"
    " (SELECT count(*) FROM players JOIN games ON games.id=players.game_id"
    " WHERE games.status=1)";

struct GameState {
  GameRow game;
  std::vector<PlayerRow> players;
  std::vector<ItemRow> items;

  bool operator==(const GameState&) const = default;
};

class Store {
 public:
  virtual ~Store() = default;

  using Work = std::function<void(StoreTransaction&)>;

  // Runs `work` in a transaction that sees one consistent state and changes nothing.
  virtual void Read(const Work& work) = 0;
  // The game as one consistent state, with its items at least when `withItems`; null for an
  // unknown id. What every poll reads: a store may answer it without a transaction, from the
  // state its last write of the game left, and hand every poll the same state until the next.
  virtual std::shared_ptr<const GameState> ReadGame(std::string_view gameId, bool withItems) {
    std::shared_ptr<GameState> state;
    Read([&](StoreTransaction& t) {
      state.reset();
      if (auto game = t.FindGame(gameId)) {
        state = std::make_shared<GameState>(GameState{std::move(*game), t.ListPlayers(gameId), {}});
        if (withItems)
          state->items = t.ListItems(gameId);
      }
    });
    return state;
  }
  // The pings of the game created at or after `since`, oldest first, as one consistent state;
  // null for an unknown game. What every poll of pings reads.
  virtual std::optional<std::vector<PingRow>> ReadPings(std::string_view gameId, UtcInstant since) {
    std::optional<std::vector<PingRow>> rows;
    Read([&](StoreTransaction& t) {
      rows.reset();
      if (t.FindGame(gameId))
        rows = t.ListPingsSince(gameId, since);
    });
    return rows;
  }
  // Runs `work` in a transaction, isolated as StoreTransaction says, that is durable when Write
  // returns. An exception from `work` rolls everything back and passes on. After a lost race
  // (two writers waiting for each other's locks, a join code taken meanwhile) the store may roll
  // back and run `work` again, so `work` keeps its results in its own captures and has no other
  // effects.
  virtual void Write(const Work& work) = 0;
  // Called once with the write's error, or null once it is durable.
  using Done = std::function<void(std::exception_ptr error)>;
  // Write without waiting: runs `work` as Write does and calls `done` only after the flush that
  // makes it durable, or with the error Write would have thrown. `done` may run on a thread of
  // the store's own, so it only hands its result on, and does not throw. This one runs Write on
  // the calling thread and calls `done` before it returns.
  virtual void WriteAsync(Work work, Done done) {
    std::exception_ptr error;
    try {
      Write(work);
    } catch (...) {
      error = std::current_exception();
    }
    done(error);
  }
  // WriteAsync of a write that changes the rows of game `gameId` only: a store that runs many
  // writes to a transaction takes each group's games in one order, so that no two groups wait
  // for each other's games in a circle. This one is WriteAsync.
  virtual void WriteGameAsync(std::string gameId, Work work, Done done) {
    static_cast<void>(gameId);
    WriteAsync(std::move(work), std::move(done));
  }
  // True when WriteAsync returns without waiting for the database, and so may be called on a
  // thread that serves many connections.
  virtual bool WritesNeverWait() const { return false; }
  // Returns once every write that WriteAsync took before has called its `done`, for a clean
  // stop. This one, for a store whose writes all pass one queue, writes nothing behind them.
  virtual void AwaitWrites() {
    try {
      Write([](StoreTransaction&) {});
    } catch (const StoreError&) {
      // The store refuses writes (a lost log): those before were answered all the same.
    }
  }

  // Whether the database answers and takes writes; for the health check.
  virtual bool Healthy() = 0;

  // True when a read waits for no writer, lock or other server, and so may run on a thread
  // that serves many connections.
  virtual bool ReadsNeverWait() const = 0;
};

}  // namespace pursuit
