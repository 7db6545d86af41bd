/*
 * Simulates players of the game against a backend and records how it answers. SetUpGame creates a
 * game through its first player, joins the others, starts it and opens the remaining connections.
 * Poll then sends requests over one of a client's connections, one at a time, each through Issue,
 * which turns the answer into an Outcome that Count adds to the PollStats of its kind. Setup
 * failures go to LoadStats instead, and LoadStats::Merge sums separately gathered results.
 */
#include "bench/load/load_client.h"

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <cmath>

#include "protocol/number_format.h"
#include "sim/play_area.h"

namespace pursuit {

namespace asio = boost::asio;
using SteadyClock = std::chrono::steady_clock;

namespace {

// The walk of every load client: a circle around its game's centre at walking pace.
constexpr double kWalkRadiusMetres = 100;
constexpr double kWalkSpeed = 1.4;  // metres a second
// Long enough that no game ends during a run.
constexpr int kGameSeconds = 4 * 3600;
constexpr std::chrono::seconds kConnectTimeout{10};
// How long after schedule.end Poll goes on sending requests that fell due before it.
constexpr std::chrono::seconds kGrace{10};

// The two totals count different things: a game of 8 that cannot be created adds 8 to
// setupFailures but 1 to its reason in setupErrors.
void CountSetupError(LoadStats& stats, const std::string& what, std::size_t players) {
  stats.setupFailures += players;
  ++stats.setupErrors[what];
}

// The angle grows by 1.4 / 100 = 0.014 radians a second, so one round takes about 449 s. The
// position depends on the time alone, so a late or skipped report does not shift the walk.
ReportedPosition PositionAt(const LoadClient& client, double seconds) {
  const double angle = client.walkAngle + seconds * kWalkSpeed / kWalkRadiusMetres;
  const PlayArea area{client.centreLatitude, client.centreLongitude, kWalkRadiusMetres};
  double lat = 0;
  double lon = 0;
  area.ToGeo({kWalkRadiusMetres * std::cos(angle), kWalkRadiusMetres * std::sin(angle)}, lat, lon);
  return ReportedPosition::At(static_cast<float>(lat), static_cast<float>(lon));
}

struct Outcome {
  std::string error;  // empty: answered below 400 and decoded
  std::size_t bodyBytes = 0;
  std::string body;
};

template <class T>
Outcome From(Answer<T> answer, bool keepBody) {
  // The size is taken before the body is moved out below, so bodyBytes is right whether or not the
  // body is kept.
  Outcome o{std::move(answer.error), answer.reply.body.size(), {}};
  if (keepBody)
    o.body = std::move(answer.reply.body);
  return o;
}

asio::awaitable<Outcome> Report(LoadClient& c, HttpConnection& connection, double sinceStart) {
  HttpReply reply =
      co_await c.api->SendPlayerData(connection, c.id, PositionAt(c, sinceStart), c.gameId);
  Outcome o;
  o.error = reply.error;
  o.bodyBytes = reply.body.size();
  // There is no record to decode here, so an error status has to be turned into an error by hand;
  // without an answer, reply.error already tells why.
  if (reply.Answered() && reply.status >= 400)
    o.error = "HTTP " + std::to_string(reply.status);
  if (c.keepSample)
    o.body = std::move(reply.body);
  co_return o;
}

// Every co_await stands alone in its statement: g++ 12 destroys the temporaries of a larger
// expression around one twice.
asio::awaitable<Outcome> Issue(LoadClient& c, PollKind kind, std::size_t lane, double sinceStart) {
  HttpConnection& connection = *c.connections[lane];
  Outcome o;
  if (kind == PollKind::Report) {
    o = co_await Report(c, connection, sinceStart);
  } else if (kind == PollKind::GameState) {
    Answer<GameData> a = co_await c.api->GetPlayerData(connection, c.gameId, false);
    o = From(std::move(a), c.keepSample);
  } else if (kind == PollKind::Items) {
    Answer<std::vector<ItemResponse>> a = co_await c.api->GetItems(connection, c.gameId);
    o = From(std::move(a), c.keepSample);
  } else {
    Answer<std::vector<Ping>> a = co_await c.api->GetPings(connection, c.gameId);
    o = From(std::move(a), c.keepSample);
  }
  co_return o;
}

// A failed request counts in requests, bytes and latency too, so errors is a part of requests and
// not an addition to it.
void Count(PollStats& stats, Outcome& o, SteadyClock::duration latency) {
  ++stats.requests;
  stats.bodyBytes += o.bodyBytes;
  stats.latency.Record(static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(latency).count()));
  if (!o.error.empty()) {
    ++stats.errors;
    ++stats.errorReasons[o.error];
  } else if (!o.body.empty() || stats.sampleBody.empty()) {
    stats.sampleBody = std::move(o.body);
  }
}

}  // namespace

void LoadStats::Merge(const LoadStats& other) {
  for (std::size_t k = 0; k < polls.size(); ++k) {
    PollStats& p = polls[k];
    const PollStats& q = other.polls[k];
    p.latency.Merge(q.latency);
    p.requests += q.requests;
    p.errors += q.errors;
    p.unsent += q.unsent;
    p.bodyBytes += q.bodyBytes;
    for (const auto& [why, n] : q.errorReasons)
      p.errorReasons[why] += n;
    // The first sample found is kept, so merging order decides which one survives.
    if (p.sampleBody.empty())
      p.sampleBody = q.sampleBody;
  }
  setupFailures += other.setupFailures;
  for (const auto& [why, n] : other.setupErrors)
    setupErrors[why] += n;
}

// Connections already open are skipped, such as one used during setup. The first failure ends the
// attempt and counts one player, and ready is set only once every connection is open.
asio::awaitable<void> OpenConnections(LoadClient& client, LoadStats& stats) {
  for (auto& connection : client.connections) {
    if (connection->IsOpen())
      continue;
    const std::string error = co_await connection->Connect(kConnectTimeout);
    if (!error.empty()) {
      CountSetupError(stats, error, 1);
      co_return;
    }
  }
  client.ready = true;
}

// Needs at least two players, since the second becomes the outlaw. Any failure up to the status
// check counts the whole game as failed and leaves every client's gameId untouched; after that,
// connection failures count player by player.
asio::awaitable<void> SetUpGame(std::vector<LoadClient*> players, LoadStats& stats) {
  LoadClient& creator = *players.front();
  const BackendApi& api = *creator.api;
  HttpConnection& cc = *creator.connections[0];
  const ReportedPosition centre =
      ReportedPosition::At(creator.centreLatitude, creator.centreLongitude);
  StringMap params;
  params.Set("paramRevealTime", "60");
  params.Set("paramMaxGameTime", std::to_string(kGameSeconds));
  params.Set("paramGameRadius", "1000");
  params.Set("paramMaxPlayers", std::to_string(players.size()));
  params.Set("paramGameMode", "Default");
  params.Set("paramHeadStart", "10");
  params.Set("paramCenterLat", FormatGeneral(creator.centreLatitude, 15));
  params.Set("paramCenterLong", FormatGeneral(creator.centreLongitude, 15));
  params.Set("paramCenterX", FormatPosition(centre.x));
  params.Set("paramCenterY", FormatPosition(centre.y));
  params.Set("paramCreatedBy", creator.name);
  Answer<GameCreatedResponse> created = co_await api.CreateNewGame(cc, creator.id, params);
  if (!created.Ok() || !created.record || !created.record->gameKey ||
      created.record->gameKey->empty()) {
    CountSetupError(stats, "createNewGame: " + (created.Ok() ? "no game" : created.error),
                    players.size());
    co_return;
  }
  const std::string gameKey = *created.record->gameKey;
  std::string gameId;
  for (LoadClient* p : players) {
    const JoinGameSend who{p->id, p == &creator ? "1" : "0", p->name};
    Answer<GameJoinResponse> joined = co_await api.JoinGame(*p->connections[0], gameKey, who);
    if (!joined.Ok() || !joined.record || !joined.record->gameId ||
        joined.record->gameId->empty()) {
      CountSetupError(stats, "joinGame: " + (joined.Ok() ? "refused" : joined.error),
                      players.size());
      co_return;
    }
    gameId = *joined.record->gameId;
  }
  HttpReply outlaw = co_await api.SendSetOutlaw(cc, gameId, players[1]->id);
  HttpReply start = co_await api.StartGame(cc, gameId, creator.id);
  // Both requests have been sent by now; if both failed, the outlaw one is reported.
  const HttpReply* failed = !outlaw.Answered() || outlaw.status >= 400 ? &outlaw
                            : !start.Answered() || start.status >= 400 ? &start
                                                                       : nullptr;
  if (failed) {
    CountSetupError(stats,
                    "starting: " + (failed->Answered() ? "HTTP " + std::to_string(failed->status)
                                                       : failed->error),
                    players.size());
    co_return;
  }
  Answer<std::string> status = co_await api.GetGameStatus(cc, gameId);
  // An answer without a record differs from "1" as well and so counts as not started.
  if (!status.Ok() || status.record != std::optional<std::string>("1")) {
    CountSetupError(stats, "the game did not start", players.size());
    co_return;
  }
  for (LoadClient* p : players) {
    p->gameId = gameId;
    co_await OpenConnections(*p, stats);
  }
}

// The client, schedule and stats are held by reference and must outlive the coroutine. There must
// be at least one kind, each period must be above zero, and each kind's value must index stats.
asio::awaitable<void> Poll(LoadClient& client, std::vector<Lane> kinds, std::size_t connection,
                           const Schedule& schedule, std::array<PollStats, 4>& stats) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  auto span = [](double seconds) {
    return std::chrono::duration_cast<SteadyClock::duration>(
        std::chrono::duration<double>(seconds));
  };
  const SteadyClock::time_point first =
      schedule.saturate ? schedule.start : schedule.start + span(client.phaseSeconds);
  // Requests taken so far per kind. Due times are computed from this count and not from the last
  // answer, so a slow answer delays no later due time.
  std::vector<std::int64_t> count(kinds.size(), 0);
  boost::system::error_code ec;
  for (std::size_t turn = 0;; ++turn) {
    // The request due first at the phones' pace. Saturated, it goes at once, measured from
    // when the previous answer came, so that the mix of requests stays the paced one.
    std::size_t next = 0;
    SteadyClock::time_point due{};
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      const SteadyClock::time_point d = first + count[i] * span(kinds[i].periodSeconds);
      // Ties go to the earlier kind. With periods of 2 s and 5 s the order is first at 0, second
      // at 0, first at 2 and 4, second at 5, first at 6.
      if (i == 0 || d < due) {
        due = d;
        next = i;
      }
    }
    if (schedule.saturate)
      due = turn < kinds.size() ? first : SteadyClock::now();
    ++count[next];
    const PollKind kind = kinds[next].kind;
    PollStats& into = stats[static_cast<std::size_t>(kind)];
    if (due > SteadyClock::now()) {
      timer.expires_at(due);
      co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    }
    if (due >= schedule.end)
      co_return;
    // A server this far behind would keep the run going for as long again; what it still
    // owes counts as failed, each late by as much as it is at the end.
    if (SteadyClock::now() > schedule.end + kGrace) {
      for (std::size_t i = 0; i < kinds.size(); ++i) {
        const auto period = span(kinds[i].periodSeconds);
        // The request chosen this turn is already counted but was not sent, hence the minus one.
        // With a 2 s period, a count of 20 and the end at 60 s, the owed ones run from 38 s to 58
        // s, 11 in all.
        for (auto d = first + (count[i] - (i == next ? 1 : 0)) * period; d < schedule.end;
             d += period) {
          if (d >= schedule.measureFrom) {
            Outcome late;
            late.error = "still due when the run ended";
            PollStats& owed = stats[static_cast<std::size_t>(kinds[i].kind)];
            Count(owed, late, SteadyClock::now() - d);
            ++owed.unsent;
          }
        }
      }
      co_return;
    }
    // Taken from the due time, so a report sent late still carries the position planned for it.
    const double sinceStart = std::chrono::duration<double>(due - schedule.start).count();
    Outcome o = co_await Issue(client, kind, connection, sinceStart);
    // Requests due during the warm-up are sent but not counted. Latency runs from the due time, so
    // it includes waiting behind a slow predecessor: due at 6 s, sent at 9 s and answered at 10 s
    // makes 4 s.
    if (due >= schedule.measureFrom)
      Count(into, o, SteadyClock::now() - due);
  }
}

}  // namespace pursuit
