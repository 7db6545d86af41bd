/*
 * Runs a team of simulated players as coroutines that poll a game server over HTTP. A bot finds a
 * game key, joins with it to get a game id, waits in the lobby, then repeats a round: report its
 * position, read the game state, step its mover, and try a catch or a bomb. The bots share the
 * created game's key, the give-up and result flags, the count of running bots and one random
 * generator, all without locks, so the executor must run them one at a time. The count reaching
 * zero is what ends the caller's wait.
 */
#include "sim/bot_team.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <cmath>
#include <iostream>
#include <numbers>

#include "protocol/date_time.h"
#include "protocol/name_codec.h"
#include "protocol/number_format.h"
#include "sim/bot_mover.h"
#include "sim/random_id.h"

namespace pursuit {

namespace asio = boost::asio;

namespace {

// A hunter taps catch when the Outlaw is this near, and not more often than this.
constexpr double kCatchTryDistance = 8;
// In seconds of game time: PlayGame compares it with the difference of two elapsed times.
constexpr double kCatchTryEvery = 2;
// A bomb is dropped when an opponent comes this near.
constexpr double kBombDistance = 40;
// How long the bots look for a game or wait in a lobby before they give up.
constexpr double kGiveUpSeconds = 30 * 60;

UtcInstant UtcNow() {
  return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

// Signed: negative when the first instant is the earlier one, as for a game whose start still lies
// ahead.
double Seconds(UtcInstant later, UtcInstant earlier) {
  return std::chrono::duration<double>(later - earlier).count();
}

// Empty when the key is absent or neither form parses, so callers pick their fallback with
// value_or.
std::optional<double> Param(const StringMap& params, std::string_view key) {
  const std::string* text = params.Find(key);
  if (!text)
    return std::nullopt;
  // The creator's device may write a decimal comma.
  if (std::optional<double> v = ParseDecimal(*text, '.'))
    return v;
  return ParseDecimal(*text, ',');
}

}  // namespace

// Lives in Run's coroutine frame. The other steps take it by reference, which holds because Run
// awaits them before it returns.
struct BotTeam::Bot {
  int index = 0;
  std::string id;
  std::string nick;
  std::string name;  // Base64
  std::string gameId;
  bool creator = false;
  std::unique_ptr<HttpConnection> connection;
  std::unique_ptr<HttpConnection> catchConnection;
};

// Members are initialised in the order the class declares them, so options_ is filled before
// random_ reads its seed from it. Resolving blocks and throws on failure, so no bot starts without
// endpoints. The api is kept by reference and must outlive the team.
BotTeam::BotTeam(const BackendApi& api, BotOptions options)
    : api_(api),
      options_(std::move(options)),
      tls_(MakeClientTlsContext(api.Config().caFile)),
      endpoints_(ResolveBackend(api.Address())),
      catchEndpoints_(ResolveBackend(api.CatchAddress())),
      started_(UtcNow()),
      random_(options_.seed) {}

void BotTeam::Say(const std::string& line) const {
  std::cout << "bots: " << line << std::endl;
}

asio::awaitable<void> BotTeam::Pause(double seconds) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  timer.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(seconds)));
  // The error is taken here and dropped, so a cancelled wait returns like a finished one instead
  // of throwing.
  boost::system::error_code ec;
  co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
}

asio::awaitable<bool> BotTeam::Play() {
  auto executor = co_await asio::this_coro::executor;
  // Set to the full number before any bot is spawned; counting up inside Run could let the loop
  // below see zero before the first bot has begun.
  running_ = options_.bots;
  for (int i = 0; i < options_.bots; ++i)
    asio::co_spawn(executor, Run(i), asio::detached);
  // The bots are detached and hand back no result, so their end is seen only through this counter,
  // at most about 0.2 s late.
  while (running_ > 0)
    co_await Pause(0.2);
  co_return resultShown_;
}

asio::awaitable<void> BotTeam::Run(int index) {
  auto executor = co_await asio::this_coro::executor;
  Bot bot;
  bot.index = index;
  bot.id = RandomClientId(random_);
  bot.nick = "Bot " + std::to_string(index + 1);
  bot.name = Base64Encode(bot.nick);
  // Only bot 0 creates; in Create mode the others wait for its key.
  bot.creator = options_.mode == BotOptions::Mode::Create && index == 0;
  bot.connection = std::make_unique<HttpConnection>(executor, tls_, api_.Address(), endpoints_);
  // Catch attempts go to their own address, so they need a connection apart from the one used for
  // polling.
  bot.catchConnection =
      std::make_unique<HttpConnection>(executor, tls_, api_.CatchAddress(), catchEndpoints_);
  std::optional<std::string> key = co_await FindGame(bot);
  if (key) {
    const JoinGameSend who{bot.id, bot.creator ? "1" : "0", bot.name};
    Answer<GameJoinResponse> joined = co_await api_.JoinGame(*bot.connection, *key, who);
    // The key serves only for joining; later calls name the game by the id from this answer. A
    // missing or empty id counts as a refusal.
    if (joined.Ok() && joined.record && joined.record->gameId && !joined.record->gameId->empty()) {
      bot.gameId = *joined.record->gameId;
      Say(bot.nick + " joined game " + *key);
      const bool started = co_await WaitInLobby(bot);
      if (started)
        co_await PlayGame(bot);
    } else {
      Say(bot.nick + " could not join game " + *key +
          (joined.Ok() ? ": the server refused" : ": " + joined.error));
    }
  }
  // Without this flag the bots waiting in FindGame for a key that never comes would poll on, and
  // Play would never return.
  if (bot.creator && bot.gameId.empty())
    creatorGaveUp_ = true;
  // Must be reached on every way through this coroutine, so nothing above returns early.
  --running_;
}

// Gives the key of the game to join, or nothing when the bot should stop. Join mode returns the
// given code unchecked, and a wrong one only shows when JoinGame answers.
asio::awaitable<std::optional<std::string>> BotTeam::FindGame(Bot& bot) {
  const double period = api_.Config().intervals.MenuScript;
  if (options_.mode == BotOptions::Mode::Join)
    co_return options_.code;
  if (options_.mode == BotOptions::Mode::Create && !bot.creator) {
    while (!createdKey_ && !creatorGaveUp_)
      co_await Pause(0.2);
    // Still empty when the creator gave up, and Run then skips joining.
    co_return createdKey_;
  }
  const ReportedPosition near = ReportedPosition::At(static_cast<float>(options_.nearLatitude),
                                                     static_cast<float>(options_.nearLongitude));
  if (bot.creator) {
    const double gameSeconds = options_.gameMinutes * 60;
    StringMap params;
    params.Set("paramRevealTime", std::to_string(options_.revealSeconds));
    params.Set("paramMaxGameTime", FormatGeneral(gameSeconds, 7));
    params.Set("paramGameRadius", std::to_string(options_.radiusMetres));
    // With the 1 to 7 bots the command line allows, eight places leave at least one for a person.
    params.Set("paramMaxPlayers", "8");
    params.Set("paramGameMode", "Default");
    params.Set("paramHeadStart", std::to_string(options_.headStartSeconds));
    // PlayGame reads the centre, radius, head start and reveal time back from the server, so the
    // bots take the area from the game itself and not from their own options.
    params.Set("paramCenterLat", FormatGeneral(options_.nearLatitude, 15));
    params.Set("paramCenterLong", FormatGeneral(options_.nearLongitude, 15));
    params.Set("paramCenterX", FormatPosition(near.x));
    params.Set("paramCenterY", FormatPosition(near.y));
    params.Set("paramCreatedBy", bot.name);
    Answer<GameCreatedResponse> created =
        co_await api_.CreateNewGame(*bot.connection, bot.id, params);
    if (!created.Ok() || !created.record || !created.record->gameKey ||
        created.record->gameKey->empty()) {
      Say("could not create a game" + (created.Ok() ? std::string() : ": " + created.error));
      co_return std::nullopt;
    }
    // Ends the other bots' wait in FindGame, possibly before the creator itself has joined.
    createdKey_ = *created.record->gameKey;
    Say("created game " + *createdKey_ + "; join it by its code, or find it nearby");
    co_return createdKey_;
  }
  // One bot speaks for the team, so the line is printed once.
  if (bot.index == 0)
    Say("waiting for a new game near " + FormatGeneral(options_.nearLatitude, 9) + ", " +
        FormatGeneral(options_.nearLongitude, 9) + "; create one and the bots join it");
  // Games made just before the bots started still count: the clock shows whole seconds.
  const UtcInstant since = started_ - std::chrono::seconds(2);
  while (Seconds(UtcNow(), started_) < kGiveUpSeconds) {
    Answer<NearbyGamesResponse> nearby =
        co_await api_.GetNearbyGames(*bot.connection, near.x, near.y);
    std::optional<std::string> newest;
    UtcInstant newestCreated = since;
    if (nearby.Ok() && nearby.record && nearby.record->games) {
      for (const GameDto& g : *nearby.record->games) {
        const std::optional<UtcInstant> created = ParseGameClock(g.created.value_or(""));
        // Starting from `since` and raising the bar with each match leaves the newest game; on a
        // tie the later entry wins. If the bots started at 12:00:05.4, `since` is 12:00:03.4, so a
        // game stamped 12:00:04 counts and one stamped 12:00:03 does not. A game whose clock does
        // not parse is passed over.
        if (g.gameStatus == 0 && g.gameKey && created && *created >= newestCreated) {
          newest = g.gameKey;
          newestCreated = *created;
        }
      }
    }
    if (newest)
      co_return newest;
    // A failed request and an empty list end up here alike and are simply tried again.
    co_await Pause(period);
  }
  Say(bot.nick + " found no new game and gives up");
  co_return std::nullopt;
}

// True once the game runs, false when it is over or time is up. The limit counts from the team's
// start, not from joining: a bot that searched for 20 minutes has 10 left here.
asio::awaitable<bool> BotTeam::WaitInLobby(Bot& bot) {
  const double period = api_.Config().intervals.MenuScript;
  // With 3 bots and no explicit number, the creator waits for 4 players.
  const int startPlayers = options_.startPlayers > 0 ? options_.startPlayers : options_.bots + 1;
  bool startAsked = false;
  while (Seconds(UtcNow(), started_) < kGiveUpSeconds) {
    Answer<std::string> status = co_await api_.GetGameStatus(*bot.connection, bot.gameId);
    if (status.Ok() && status.record == std::optional<std::string>("1"))
      co_return true;
    if (status.Ok() && status.record == std::optional<std::string>("2"))
      co_return false;
    if (bot.creator && !startAsked) {
      Answer<PlayersInGameResponse> players =
          co_await api_.GetPlayersInGame(*bot.connection, bot.gameId);
      if (players.Ok() && players.record && players.record->playerIds &&
          static_cast<int>(players.record->playerIds->size()) >= startPlayers) {
        const auto& list = *players.record->playerIds;
        // The size check above guarantees a non-empty list, so size() - 1 cannot wrap around. The
        // pick covers all listed players, people and bots alike.
        std::uniform_int_distribution<std::size_t> pick(0, list.size() - 1);
        const std::string outlaw = list[pick(random_)].playerId.value_or("");
        // Awaited before the start is requested, so the backend gets the Outlaw's choice first.
        HttpReply chosen = co_await api_.SendSetOutlaw(*bot.connection, bot.gameId, outlaw);
        HttpReply start = co_await api_.StartGame(*bot.connection, bot.gameId, bot.id);
        if (!chosen.Answered() || !start.Answered())
          Say("could not start the game: " + chosen.error + start.error);
        // The creator keeps polling like the others and leaves the lobby when the status itself
        // reads 1.
        startAsked = true;
      }
    }
    co_await Pause(period);
  }
  co_return false;
}

asio::awaitable<void> BotTeam::PlayGame(Bot& bot) {
  const double period = api_.Config().intervals.ClientScript;
  StringMap params;
  for (;;) {
    // Nothing below can work without the play area, so this repeats until the parameters arrive.
    Answer<StringMap> answer = co_await api_.GetParameters(*bot.connection, bot.gameId);
    if (answer.Ok() && answer.record) {
      params = *answer.record;
      break;
    }
    co_await Pause(period);
  }
  PlayArea area;
  area.centreLatitude = Param(params, "paramCenterLat").value_or(options_.nearLatitude);
  area.centreLongitude = Param(params, "paramCenterLong").value_or(options_.nearLongitude);
  area.radius = Param(params, "paramGameRadius").value_or(300);
  const double headStart = Param(params, "paramHeadStart").value_or(0);
  // At least one second, because the reveal index below divides by it.
  const double reveal = std::max(1.0, Param(params, "paramRevealTime").value_or(60));

  std::uniform_real_distribution<double> unit(0, 1);
  const double startAngle = unit(random_) * 2 * std::numbers::pi;
  // The square root spreads the start points evenly over a disc of half the radius; a plain random
  // factor would crowd them at the centre. With radius 300 and a draw of 0.25 the bot starts 300 *
  // 0.5 * 0.5 = 75 m out.
  const double startDistance = area.radius * 0.5 * std::sqrt(unit(random_));
  Metres at{startDistance * std::sin(startAngle), startDistance * std::cos(startAngle)};
  std::optional<BotMover> mover;
  std::optional<Metres> lastReveal;
  // Below the first index, 0, so the reveal at the end of the head start is taken.
  long long lastRevealIndex = -1;
  // Far enough in the past that the first attempt is never held back.
  double lastCatchTry = -1e9;

  for (;;) {
    double lat = 0;
    double lon = 0;
    area.ToGeo(at, lat, lon);
    const ReportedPosition position =
        ReportedPosition::At(static_cast<float>(lat), static_cast<float>(lon));
    HttpReply reported =
        co_await api_.SendPlayerData(*bot.connection, bot.id, position, bot.gameId);
    Answer<GameData> state = co_await api_.GetPlayerData(*bot.connection, bot.gameId, false);
    // Without a state the round is dropped and the bot stays where it is.
    if (!state.Ok() || !state.record || !state.record->Players) {
      co_await Pause(period);
      continue;
    }
    const GameData& game = *state.record;
    if (game.gameWinnerTeam && !game.gameWinnerTeam->empty()) {
      // The first bot to see the winner prints it; the flag is also what Play returns.
      if (!resultShown_) {
        resultShown_ = true;
        const std::string catcher = Base64Decode(game.gameWinnerPlayer.value_or(""));
        Say(*game.gameWinnerTeam == "outlaw"
                ? std::string("the Outlaw won")
                : "the Bounty Hunters won" +
                      (catcher.empty() ? "" : ": " + catcher + " caught the Outlaw"));
      }
      co_return;
    }
    // Both point into this round's answer and must not be kept for the next one.
    const Player* me = nullptr;
    const Player* outlaw = nullptr;
    std::vector<Metres> hunters;
    // Anyone who is not the Outlaw and not dead counts as a hunter, so a hunting bot's list
    // includes itself.
    for (const Player& p : *game.Players) {
      if (p.id == bot.id)
        me = &p;
      if (p.playertype == PlayerType::outlaw)
        outlaw = &p;
      else if (p.isDead != 1)
        hunters.push_back(area.ToMetres(p.latitude, p.longitude));
    }
    const std::optional<UtcInstant> startedAt = ParseGameClock(game.gameStarted.value_or(""));
    if (!me || !startedAt) {
      co_await Pause(period);
      continue;
    }
    const bool isOutlaw = me->playertype == PlayerType::outlaw;
    // Made once, in the first round that shows the bot's role, since the Outlaw gets 0.9 of the
    // speed: 2.25 instead of 2.5 m/s. The seed differs per bot: with seed 1, bot 0 gets 7920 and
    // bot 1 gets 15839.
    if (!mover) {
      mover.emplace(isOutlaw ? options_.speed * 0.9 : options_.speed,
                    options_.seed + 7919u * static_cast<unsigned>(bot.index + 1));
      Say(bot.nick + (isOutlaw ? " is the Outlaw" : " hunts"));
    }
    // Compares this machine's clock with the game's start time, so the head start and reveals are
    // right only as far as the two clocks agree.
    const double elapsed = Seconds(UtcNow(), *startedAt);
    BotView view;
    view.self = at;
    view.outlaw = isOutlaw;
    view.radius = area.radius;
    view.hunters = hunters;
    std::optional<Metres> outlawAt;
    if (outlaw)
      outlawAt = area.ToMetres(outlaw->latitude, outlaw->longitude);
    if (!isOutlaw) {
      view.standStill = elapsed < headStart;
      // Counts reveal periods since the head start ended. With a head start of 60 and a reveal
      // every 30, 95 s gives floor(35 / 30) = 1. The position is stored only when the index grows,
      // so between reveals the hunter keeps the old one, and after missed rounds it takes just the
      // latest.
      const auto k = static_cast<long long>(std::floor((elapsed - headStart) / reveal));
      if (elapsed >= headStart && k > lastRevealIndex && outlawAt) {
        lastRevealIndex = k;
        lastReveal = outlawAt;
      }
      view.lastReveal = lastReveal;
      // The server's answer always carries the Outlaw's position here; the mover is given it
      // between reveals only within sight distance.
      if (elapsed >= headStart && outlawAt && (*outlawAt - at).Length() < BotMover::kSightDistance)
        view.inSight = outlawAt;
    }
    // A dead bot stands still but goes on reporting and polling until a winner appears.
    if (me->isDead != 1)
      at = mover->Step(view, period);

    const bool hunting = !isOutlaw && me->isDead != 1 && elapsed >= headStart;
    if (hunting && outlawAt && (*outlawAt - at).Length() < kCatchTryDistance &&
        elapsed - lastCatchTry >= kCatchTryEvery) {
      // Set before the request, so a failed attempt uses up the interval too.
      lastCatchTry = elapsed;
      Answer<TryCatchResponse> caught =
          co_await api_.TryCatch(*bot.catchConnection, bot.id, bot.gameId);
      if (caught.Ok() && caught.record && caught.record->found)
        Say(bot.nick + " caught the Outlaw");
    }

    Answer<std::vector<ItemResponse>> items = co_await api_.GetItems(*bot.connection, bot.gameId);
    if (items.Ok() && items.record && me->isDead != 1) {
      // Stands for nobody near. It stays that way for a hunter during the head start, which keeps
      // the bomb check below false.
      double nearest = 1e9;
      if (isOutlaw) {
        for (const Metres& h : hunters)
          nearest = std::min(nearest, (h - at).Length());
      } else if (outlawAt && elapsed >= headStart) {
        nearest = (*outlawAt - at).Length();
      }
      for (const ItemResponse& item : *items.record) {
        if (item.ownerId == bot.id && item.activated == 0 && nearest < kBombDistance) {
          HttpReply dropped = co_await api_.ActivateItem(*bot.connection, item.itemId, position);
          // Without an answer the next item is tried; after one, the loop ends, so at most one
          // bomb is reported dropped per round.
          if (!dropped.Answered())
            continue;
          Say(bot.nick + " dropped a bomb");
          break;
        }
      }
    }
    co_await Pause(period);
  }
}

}  // namespace pursuit
