/*
 * Appends records to one string as compact JSON. An EncodeAnswer overload reserves room estimated
 * from its list sizes, or none for tiny answers, then writes each member through Field: the key
 * text, then the Put overload chosen by the value's type. Put calls itself down the data, from
 * optional to list to record to plain value. The first key text of a record carries the opening
 * brace and the later ones a comma, so the calls must keep their order, and each record closes its
 * own brace. Nothing is shared between calls.
 */
#include "protocol/wire_encoder.h"

#include <charconv>
#include <nlohmann/json.hpp>
#include <string_view>

#include "protocol/date_time.h"
#include "protocol/json_number.h"

namespace pursuit {
namespace {

// Each answer is built into one string reserved from these sizes (a little above the usual
// texts), appending every member in place: the server builds one on each poll of each client.
constexpr std::size_t kPlayerBytes = 560;
// Estimates, not limits: a text that outgrows its share makes the string reallocate, and nothing
// is cut.
constexpr std::size_t kTracePointBytes = 112;
constexpr std::size_t kItemBytes = 256;
constexpr std::size_t kPingBytes = 176;
constexpr std::size_t kGameBytes = 240;
constexpr std::size_t kPlayerIdBytes = 128;
constexpr std::size_t kSmallAnswerBytes = 128;

// Declared ahead because the templates below look Put up where they are defined.
// Argument-dependent lookup would search namespace pursuit but not this unnamed namespace inside
// it, so a record's overload declared later would not be found.
void Put(std::string& out, const TimeLocation& r);
void Put(std::string& out, const Player& r);
void Put(std::string& out, const ItemResponse& r);
void Put(std::string& out, const PlayerAndColorIndex& r);
void Put(std::string& out, const GameDto& r);
void Put(std::string& out, const Ping& r);
template <class T>
void Put(std::string& out, const std::vector<T>& list);
template <MaybeAbsent O>
void Put(std::string& out, const O& v);

// Separate from the double overload so that a float is handed on as a float: widened to double,
// 0.1f would be 0.10000000149011612.
void Put(std::string& out, float v) {
  AppendJsonNumber(out, v);
}
void Put(std::string& out, double v) {
  AppendJsonNumber(out, v);
}
// The longest value, -2147483648, takes 11 characters, so the conversion cannot run out of room.
// to_chars writes no terminator; the returned pointer marks the end.
void Put(std::string& out, std::int32_t v) {
  char text[12];
  out.append(text, std::to_chars(text, text + sizeof text, v).ptr);
}
// A raw char pointer would land here, since its built-in conversion to bool beats the one to
// string_view. Text must therefore come as a std::string or a string_view.
void Put(std::string& out, bool v) {
  out += v ? "true" : "false";
}

// Whether the text can stand between quotes as it is. The cast matters where char is signed: a
// byte such as 0xC3 would otherwise be negative. An empty text is plain.
bool IsPlainText(std::string_view s) {
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b >= 0x80 || c == '"' || c == '\\')
      return false;
  }
  return true;
}

// Plain text costs one scan and three appends. Otherwise the library escapes it, so a"b becomes
// "a\"b". Its arguments ask for compact output, keep valid non-ASCII characters unescaped, and
// turn invalid UTF-8 into U+FFFD where the default would throw.
void Put(std::string& out, std::string_view s) {
  if (IsPlainText(s)) {
    out += '"';
    out += s;
    out += '"';
    return;
  }
  // Escapes and other scripts are rare here (ids, times and Base64 names are plain): the JSON
  // library writes them, and a stored text is never trusted to be UTF-8.
  out += nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
// A temporary returned by the formatter lives until the end of this statement, so the view holds
// through the call.
void Put(std::string& out, UtcInstant t) {
  Put(out, std::string_view(FormatIsoDateTime(t)));
}
// Hyphens go before bytes 4, 6, 8 and 10, which splits the 32 digits into 8-4-4-4-12. Each byte
// gives its high half first: 0xAF is written as af.
void Put(std::string& out, const Uuid& id) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += '"';
  for (std::size_t i = 0; i < id.bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10)
      out += '-';
    out += kDigits[id.bytes[i] >> 4];
    out += kDigits[id.bytes[i] & 0xF];
  }
  out += '"';
}

// A member: its key text with the punctuation before it, then its value. The records below
// are written member by member, not from wire_fields.h: a key text known at compile time keeps
// the encoder 5 to 20 % faster (bench/README.md); wire_encoder_fields_test holds the two alike.
template <class V>
void Field(std::string& out, std::string_view keyText, const V& value) {
  // The key text goes out unescaped and unchecked, so it must already be valid JSON: ,"isDead":
  // with the value 1 adds ,"isDead":1.
  out += keyText;
  Put(out, value);
}

// A member added in front would have to take over the brace from x. An absent time is still
// written, as null.
void Put(std::string& out, const TimeLocation& r) {
  Field(out, R"({"x":)", r.x);
  Field(out, R"(,"y":)", r.y);
  Field(out, R"(,"longitude":)", r.longitude);
  Field(out, R"(,"latitude":)", r.latitude);
  Field(out, R"(,"time":)", r.time);
  out += '}';
}

template <class T>
void Put(std::string& out, const std::vector<T>& list) {
  out += '[';
  for (std::size_t i = 0; i < list.size(); ++i) {
    // The comma comes before every element but the first, so none trails; an empty list gives [].
    if (i > 0)
      out += ',';
    Put(out, list[i]);
  }
  out += ']';
}
// Absent strings and lists are null.
template <MaybeAbsent O>
void Put(std::string& out, const O& v) {
  // Null and [] stay distinct: a default Player has an empty trace, written as [], and an absent
  // id, written as null.
  if (v.has_value())
    Put(out, *v);
  else
    out += "null";
}

void Put(std::string& out, const Player& r) {
  Field(out, R"({"id":)", r.id);
  Field(out, R"(,"playerName":)", r.playerName);
  Field(out, R"(,"x":)", r.x);
  Field(out, R"(,"y":)", r.y);
  Field(out, R"(,"longitude":)", r.longitude);
  Field(out, R"(,"latitude":)", r.latitude);
  Field(out, R"(,"trace":)", r.trace);
  Field(out, R"(,"traceLength":)", r.traceLength);
  Field(out, R"(,"created":)", r.created);
  // A scoped enum does not convert by itself and has no Put of its own; the cast sends its number,
  // 1 for outlaw.
  Field(out, R"(,"playertype":)", static_cast<std::int32_t>(r.playertype));
  Field(out, R"(,"outOfBounds":)", r.outOfBounds);
  Field(out, R"(,"outOfBoundsSince":)", r.outOfBoundsSince);
  Field(out, R"(,"direction":)", r.direction);
  Field(out, R"(,"speed":)", r.speed);
  Field(out, R"(,"colorIndex":)", r.colorIndex);
  Field(out, R"(,"isDead":)", r.isDead);
  Field(out, R"(,"speedDirCalcTime":)", r.speedDirCalcTime);
  Field(out, R"(,"speedDirX":)", r.speedDirX);
  Field(out, R"(,"speedDirY":)", r.speedDirY);
  out += '}';
}

// Latitude comes before longitude and both before x and y, the reverse of Player; the key texts
// follow the struct.
void Put(std::string& out, const ItemResponse& r) {
  Field(out, R"({"itemId":)", r.itemId);
  Field(out, R"(,"itemType":)", r.itemType);
  Field(out, R"(,"ownerId":)", r.ownerId);
  Field(out, R"(,"activated":)", r.activated);
  Field(out, R"(,"activateTime":)", r.activateTime);
  Field(out, R"(,"latitude":)", r.latitude);
  Field(out, R"(,"longitude":)", r.longitude);
  Field(out, R"(,"x":)", r.x);
  Field(out, R"(,"y":)", r.y);
  out += '}';
}

// isOutlaw is an integer in the record, so it goes out as a number, not as true or false.
void Put(std::string& out, const PlayerAndColorIndex& r) {
  Field(out, R"({"colorIndex":)", r.colorIndex);
  Field(out, R"(,"playerId":)", r.playerId);
  Field(out, R"(,"playerName":)", r.playerName);
  Field(out, R"(,"isOutlaw":)", r.isOutlaw);
  out += '}';
}

void Put(std::string& out, const GameDto& r) {
  Field(out, R"({"gameStatus":)", r.gameStatus);
  Field(out, R"(,"gameId":)", r.gameId);
  Field(out, R"(,"gameKey":)", r.gameKey);
  Field(out, R"(,"createdBy":)", r.createdBy);
  Field(out, R"(,"createdByName":)", r.createdByName);
  Field(out, R"(,"created":)", r.created);
  Field(out, R"(,"dist":)", r.dist);
  out += '}';
}

void Put(std::string& out, const Ping& r) {
  Field(out, R"({"Id":)", r.Id);
  Field(out, R"(,"pingId":)", r.pingId);
  Field(out, R"(,"pingType":)", r.pingType);
  Field(out, R"(,"created":)", r.created);
  Field(out, R"(,"x":)", r.x);
  Field(out, R"(,"y":)", r.y);
  out += '}';
}

// An absent list counts as zero, so the estimates need no test of their own.
template <class T>
std::size_t Count(const OptionalList<T>& list) {
  return list ? list->size() : 0;
}

// Only capacity is set: the string comes back empty, ready for appending.
std::string Reserved(std::size_t bytes) {
  std::string out;
  out.reserve(bytes);
  return out;
}

}  // namespace

// Paths can outweigh everything else, so their points are counted player by player. Two players
// with 10 points each reserve 256 + 2 * 560 + 20 * 112 = 3616 bytes.
std::string EncodeAnswer(const GameData& r) {
  std::size_t estimate = kSmallAnswerBytes * 2 + Count(r.Players) * kPlayerBytes;
  if (r.Players) {
    for (const Player& p : *r.Players)
      estimate += Count(p.trace) * kTracePointBytes;
  }
  std::string out = Reserved(estimate);
  Field(out, R"({"Players":)", r.Players);
  Field(out, R"(,"centerX":)", r.centerX);
  Field(out, R"(,"centerY":)", r.centerY);
  Field(out, R"(,"centerLatitude":)", r.centerLatitude);
  Field(out, R"(,"centerLongitude":)", r.centerLongitude);
  Field(out, R"(,"gameStarted":)", r.gameStarted);
  Field(out, R"(,"gameWinnerTeam":)", r.gameWinnerTeam);
  Field(out, R"(,"gameWinnerPlayer":)", r.gameWinnerPlayer);
  out += '}';
  return out;
}

std::string EncodeAnswer(const std::vector<ItemResponse>& r) {
  // The 2 is for the brackets: three items reserve 2 + 3 * 256 = 770 bytes.
  std::string out = Reserved(2 + r.size() * kItemBytes);
  Put(out, r);
  return out;
}

// At most 15 characters, {"found":false}, so nothing is reserved.
std::string EncodeAnswer(const TryCatchResponse& r) {
  std::string out;
  Field(out, R"({"found":)", r.found);
  out += '}';
  return out;
}

std::string EncodeAnswer(const StringClass& r) {
  std::string out = Reserved(kSmallAnswerBytes);
  Field(out, R"({"gameKey":)", r.gameKey);
  out += '}';
  return out;
}

std::string EncodeAnswer(const GameJoinResponse& r) {
  std::string out = Reserved(kSmallAnswerBytes * 2);
  Field(out, R"({"createdBy":)", r.createdBy);
  Field(out, R"(,"gameId":)", r.gameId);
  Field(out, R"(,"gameKey":)", r.gameKey);
  // Written as a number, 1 for Joined, unlike the result of GameCreatedResponse, which is a bool.
  Field(out, R"(,"result":)", static_cast<std::int32_t>(r.result));
  out += '}';
  return out;
}

std::string EncodeAnswer(const PlayersInGameResponse& r) {
  // The 16 bytes are exactly {"playerIds":[]}, the text around the entries.
  std::string out = Reserved(16 + Count(r.playerIds) * kPlayerIdBytes);
  Field(out, R"({"playerIds":)", r.playerIds);
  out += '}';
  return out;
}

std::string EncodeAnswer(const GameCreatedResponse& r) {
  std::string out = Reserved(kSmallAnswerBytes);
  Field(out, R"({"gameId":)", r.gameId);
  Field(out, R"(,"gameKey":)", r.gameKey);
  Field(out, R"(,"result":)", r.result);
  out += '}';
  return out;
}

// With no game found the members are still there: gameId is null and gameStatus a number.
std::string EncodeAnswer(const WatchedGame& r) {
  std::string out = Reserved(kSmallAnswerBytes);
  Field(out, R"({"gameId":)", r.gameId);
  Field(out, R"(,"gameKey":)", r.gameKey);
  Field(out, R"(,"gameStatus":)", r.gameStatus);
  out += '}';
  return out;
}

std::string EncodeAnswer(const NearbyGamesResponse& r) {
  std::string out = Reserved(16 + Count(r.games) * kGameBytes);
  Field(out, R"({"games":)", r.games);
  out += '}';
  return out;
}

std::string EncodeAnswer(const StatsResponse& r) {
  std::string out = Reserved(kSmallAnswerBytes);
  Field(out, R"({"playedBountyHunter":)", r.playedBountyHunter);
  Field(out, R"(,"playedOutlaw":)", r.playedOutlaw);
  Field(out, R"(,"wonBounterHunter":)", r.wonBounterHunter);
  Field(out, R"(,"wonOutlaw":)", r.wonOutlaw);
  Field(out, R"(,"metersTraveled":)", r.metersTraveled);
  out += '}';
  return out;
}

std::string EncodeAnswer(const std::vector<Ping>& r) {
  std::string out = Reserved(2 + r.size() * kPingBytes);
  Put(out, r);
  return out;
}

std::string EncodeAnswer(const VersionResponse& r) {
  std::string out;
  Field(out, R"({"forceUpdate":)", r.forceUpdate);
  out += '}';
  return out;
}

// Keys are data here, not literals, so they are quoted and escaped like the values. Two entries
// give {"a":"1","b":"2"}, an empty map {}.
std::string EncodeAnswer(const StringMap& r) {
  std::string out = Reserved(kSmallAnswerBytes * 4);
  out += '{';
  bool first = true;
  for (const auto& [key, value] : r) {
    if (!first)
      out += ',';
    first = false;
    Put(out, std::string_view(key));
    out += ':';
    Put(out, std::string_view(value));
  }
  out += '}';
  return out;
}

// The result is quoted, so an empty text becomes two quote characters, not an empty body.
std::string EncodeAnswer(const std::string& text) {
  std::string out;
  Put(out, std::string_view(text));
  return out;
}

}  // namespace pursuit
