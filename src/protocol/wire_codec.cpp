#include "protocol/wire_codec.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "protocol/utf8_text.h"

namespace pursuit {
namespace {

// --- The answer as a flat list of JSON tokens, in text order. --------------------------------
// Reading members in text order is what lets the later of two members that land on the same
// field win, including members that differ only in letter case; a tree with sorted keys would
// lose that order.

enum class TokenKind : std::uint8_t {
  Null,
  Boolean,
  Integer,
  Unsigned,
  Float,
  String,
  Key,
  BeginObject,
  EndObject,
  BeginArray,
  EndArray
};

struct Token {
  TokenKind kind;
  bool boolean = false;
  std::int64_t integer = 0;
  std::uint64_t unsignedInteger = 0;
  double floating = 0;
  // String, key, and the literal text of a float: a slice of the text store.
  std::uint32_t textBegin = 0;
  std::uint32_t textLength = 0;
};

class TokenList {
 public:
  using json = nlohmann::json;

  bool null() { return Push({TokenKind::Null}); }
  bool boolean(bool v) {
    Token t{TokenKind::Boolean};
    t.boolean = v;
    return Push(t);
  }
  bool number_integer(json::number_integer_t v) {
    Token t{TokenKind::Integer};
    t.integer = v;
    return Push(t);
  }
  bool number_unsigned(json::number_unsigned_t v) {
    Token t{TokenKind::Unsigned};
    t.unsignedInteger = v;
    return Push(t);
  }
  bool number_float(json::number_float_t v, const json::string_t& text) {
    Token t{TokenKind::Float};
    t.floating = v;
    return PushText(t, text);
  }
  bool string(json::string_t& v) { return PushText({TokenKind::String}, v); }
  bool binary(json::binary_t&) { return false; }
  bool start_object(std::size_t) { return Push({TokenKind::BeginObject}); }
  bool key(json::string_t& v) { return PushText({TokenKind::Key}, v); }
  bool end_object() { return Push({TokenKind::EndObject}); }
  bool start_array(std::size_t) { return Push({TokenKind::BeginArray}); }
  bool end_array() { return Push({TokenKind::EndArray}); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    error = e.what();
    return false;
  }

  std::string_view Text(const Token& t) const {
    return std::string_view(text_).substr(t.textBegin, t.textLength);
  }

  std::vector<Token> tokens;
  std::string error;

 private:
  bool Push(Token t) {
    tokens.push_back(t);
    return true;
  }
  bool PushText(Token t, const std::string& s) {
    t.textBegin = static_cast<std::uint32_t>(text_.size());
    t.textLength = static_cast<std::uint32_t>(s.size());
    text_ += s;
    return Push(t);
  }
  std::string text_;
};

struct DecodeFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Cursor {
 public:
  explicit Cursor(const TokenList& list) : list_(list) {}

  const Token& Next() {
    if (pos_ >= list_.tokens.size())
      throw DecodeFailure("the answer ends early");
    return list_.tokens[pos_++];
  }
  const Token& Peek() const { return list_.tokens[pos_]; }
  std::string_view Text(const Token& t) const { return list_.Text(t); }
  // Steps over one whole value (used for members the record does not have).
  void SkipValue() {
    int depth = 0;
    do {
      const TokenKind k = Next().kind;
      if (k == TokenKind::BeginObject || k == TokenKind::BeginArray)
        ++depth;
      if (k == TokenKind::EndObject || k == TokenKind::EndArray)
        --depth;
    } while (depth > 0);
  }

 private:
  const TokenList& list_;
  std::size_t pos_ = 0;
};

[[noreturn]] void WrongKind(const Token& t, const char* expected) {
  throw DecodeFailure(std::string(t.kind == TokenKind::Null ? "null" : "a value of another kind") +
                      " where " + expected + " is expected");
}

bool IsNumber(const Token& t) {
  return t.kind == TokenKind::Integer || t.kind == TokenKind::Unsigned ||
         t.kind == TokenKind::Float;
}

// --- The field tables: every record's members, in declaration order. -------------------------

template <class F>
void ForEachField(TimeLocation& r, F&& f) {
  f("x", r.x);
  f("y", r.y);
  f("longitude", r.longitude);
  f("latitude", r.latitude);
  f("time", r.time);
}

template <class F>
void ForEachField(Player& r, F&& f) {
  f("id", r.id);
  f("playerName", r.playerName);
  f("x", r.x);
  f("y", r.y);
  f("longitude", r.longitude);
  f("latitude", r.latitude);
  f("trace", r.trace);
  f("traceLength", r.traceLength);
  f("created", r.created);
  f("playertype", r.playertype);
  f("outOfBounds", r.outOfBounds);
  f("outOfBoundsSince", r.outOfBoundsSince);
  f("direction", r.direction);
  f("speed", r.speed);
  f("colorIndex", r.colorIndex);
  f("isDead", r.isDead);
  f("speedDirCalcTime", r.speedDirCalcTime);
  f("speedDirX", r.speedDirX);
  f("speedDirY", r.speedDirY);
}

template <class F>
void ForEachField(GameData& r, F&& f) {
  f("Players", r.Players);
  f("centerX", r.centerX);
  f("centerY", r.centerY);
  f("centerLatitude", r.centerLatitude);
  f("centerLongitude", r.centerLongitude);
  f("gameStarted", r.gameStarted);
  f("gameWinnerTeam", r.gameWinnerTeam);
  f("gameWinnerPlayer", r.gameWinnerPlayer);
}

template <class F>
void ForEachField(ItemResponse& r, F&& f) {
  f("itemId", r.itemId);
  f("itemType", r.itemType);
  f("ownerId", r.ownerId);
  f("activated", r.activated);
  f("activateTime", r.activateTime);
  f("latitude", r.latitude);
  f("longitude", r.longitude);
  f("x", r.x);
  f("y", r.y);
}

template <class F>
void ForEachField(TryCatchResponse& r, F&& f) {
  f("found", r.found);
}

template <class F>
void ForEachField(StringClass& r, F&& f) {
  f("gameKey", r.gameKey);
}

template <class F>
void ForEachField(JoinGameSend& r, F&& f) {
  f("PlayerID", r.PlayerID);
  f("Type", r.Type);
  f("PlayerName", r.PlayerName);
}

template <class F>
void ForEachField(GameJoinResponse& r, F&& f) {
  f("createdBy", r.createdBy);
  f("gameId", r.gameId);
  f("gameKey", r.gameKey);
  f("result", r.result);
}

template <class F>
void ForEachField(PlayerAndColorIndex& r, F&& f) {
  f("colorIndex", r.colorIndex);
  f("playerId", r.playerId);
  f("playerName", r.playerName);
  f("isOutlaw", r.isOutlaw);
}

template <class F>
void ForEachField(PlayersInGameResponse& r, F&& f) {
  f("playerIds", r.playerIds);
}

template <class F>
void ForEachField(GameCreatedResponse& r, F&& f) {
  f("gameId", r.gameId);
  f("gameKey", r.gameKey);
  f("result", r.result);
}

template <class F>
void ForEachField(GameDto& r, F&& f) {
  f("gameStatus", r.gameStatus);
  f("gameId", r.gameId);
  f("gameKey", r.gameKey);
  f("createdBy", r.createdBy);
  f("createdByName", r.createdByName);
  f("created", r.created);
  f("dist", r.dist);
}

template <class F>
void ForEachField(NearbyGamesResponse& r, F&& f) {
  f("games", r.games);
}

template <class F>
void ForEachField(StatsResponse& r, F&& f) {
  f("playedBountyHunter", r.playedBountyHunter);
  f("playedOutlaw", r.playedOutlaw);
  f("wonBounterHunter", r.wonBounterHunter);
  f("wonOutlaw", r.wonOutlaw);
  f("metersTraveled", r.metersTraveled);
}

template <class F>
void ForEachField(Ping& r, F&& f) {
  f("Id", r.Id);
  f("pingId", r.pingId);
  f("pingType", r.pingType);
  f("created", r.created);
  f("x", r.x);
  f("y", r.y);
}

template <class F>
void ForEachField(VersionResponse& r, F&& f) {
  f("forceUpdate", r.forceUpdate);
}

struct IgnoreField {
  template <class T>
  void operator()(const char*, T&) const {}
};
template <class T, class = void>
struct IsRecord : std::false_type {};
template <class T>
struct IsRecord<T, std::void_t<decltype(ForEachField(std::declval<T&>(), IgnoreField{}))>>
    : std::true_type {};

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i]))
      return false;
  }
  return true;
}

template <class R>
const std::vector<std::string_view>& FieldNames() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> out;
    R r;
    ForEachField(r, [&](const char* name, auto&) { out.emplace_back(name); });
    return out;
  }();
  return names;
}

// The field a member fills: the one with exactly its name, else one that differs only in case.
template <class R>
int FieldIndex(std::string_view key) {
  const auto& names = FieldNames<R>();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == key)
      return static_cast<int>(i);
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (EqualsIgnoringCase(names[i], key))
      return static_cast<int>(i);
  }
  return -1;
}

// --- Reading one value of each field type. ----------------------------------------------------

void Read(Cursor& in, float& out) {
  const Token& t = in.Next();
  if (!IsNumber(t))
    WrongKind(t, "a number");
  const double v = t.kind == TokenKind::Float     ? t.floating
                   : t.kind == TokenKind::Integer ? static_cast<double>(t.integer)
                                                  : static_cast<double>(t.unsignedInteger);
  if (std::fabs(v) > std::numeric_limits<float>::max())
    throw DecodeFailure("a number too large for a 32-bit float");
  out = static_cast<float>(v);
}

void Read(Cursor& in, double& out) {
  const Token& t = in.Next();
  if (!IsNumber(t))
    WrongKind(t, "a number");
  out = t.kind == TokenKind::Float     ? t.floating
        : t.kind == TokenKind::Integer ? static_cast<double>(t.integer)
                                       : static_cast<double>(t.unsignedInteger);
}

void Read(Cursor& in, std::int32_t& out) {
  const Token& t = in.Next();
  const bool fits =
      (t.kind == TokenKind::Integer && t.integer >= std::numeric_limits<std::int32_t>::min() &&
       t.integer <= std::numeric_limits<std::int32_t>::max()) ||
      (t.kind == TokenKind::Unsigned &&
       t.unsignedInteger <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()));
  if (!fits)
    WrongKind(t, "a 32-bit integer");
  out = static_cast<std::int32_t>(
      t.kind == TokenKind::Integer ? t.integer : static_cast<std::int64_t>(t.unsignedInteger));
}

template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
void Read(Cursor& in, E& out) {
  std::int32_t v = 0;
  Read(in, v);
  out = static_cast<E>(v);
}

void Read(Cursor& in, bool& out) {
  const Token& t = in.Next();
  if (t.kind != TokenKind::Boolean)
    WrongKind(t, "true or false");
  out = t.boolean;
}

void Read(Cursor& in, Uuid& out) {
  const Token& t = in.Next();
  if (t.kind != TokenKind::String)
    WrongKind(t, "a UUID");
  const auto id = Uuid::Parse(in.Text(t));
  if (!id)
    throw DecodeFailure("\"" + std::string(in.Text(t)) + "\" is not a UUID");
  out = *id;
}

void Read(Cursor& in, UtcInstant& out) {
  const Token& t = in.Next();
  if (t.kind != TokenKind::String)
    WrongKind(t, "a date-time");
  const auto instant = ParseIsoDateTime(in.Text(t));
  if (!instant)
    throw DecodeFailure("\"" + std::string(in.Text(t)) + "\" is not an ISO 8601 date-time");
  out = *instant;
}

void Read(Cursor& in, std::string& out) {
  const Token& t = in.Next();
  if (t.kind != TokenKind::String)
    WrongKind(t, "a string");
  out.assign(in.Text(t));
}

void Read(Cursor& in, OptionalString& out) {
  if (in.Peek().kind == TokenKind::Null) {
    in.Next();
    out.reset();
    return;
  }
  Read(in, out.emplace());
}

template <class R, std::enable_if_t<IsRecord<R>::value, int> = 0>
void Read(Cursor& in, R& out) {
  const Token& open = in.Next();
  if (open.kind != TokenKind::BeginObject)
    WrongKind(open, "an object");
  out = R{};
  while (true) {
    const Token& t = in.Next();
    if (t.kind == TokenKind::EndObject)
      return;
    const int index = FieldIndex<R>(in.Text(t));
    if (index < 0) {
      in.SkipValue();
      continue;
    }
    int i = 0;
    ForEachField(out, [&](const char*, auto& field) {
      if (i++ == index)
        Read(in, field);
    });
  }
}

void Read(Cursor& in, StringMap& out) {
  const Token& open = in.Next();
  if (open.kind != TokenKind::BeginObject)
    WrongKind(open, "an object");
  out = StringMap{};
  while (true) {
    const Token& key = in.Next();
    if (key.kind == TokenKind::EndObject)
      return;
    const Token& t = in.Next();
    std::string name(in.Text(key));
    switch (t.kind) {
      case TokenKind::String:
      case TokenKind::Float:
        out.Set(std::move(name), std::string(in.Text(t)));
        break;
      case TokenKind::Integer:
        out.Set(std::move(name), std::to_string(t.integer));
        break;
      case TokenKind::Unsigned:
        out.Set(std::move(name), std::to_string(t.unsignedInteger));
        break;
      case TokenKind::Null:
        // A null value leaves the key out, as if the member were not sent.
        out.Erase(name);
        break;
      default:
        WrongKind(t, "a string or a number");
    }
  }
}

template <class T>
void Read(Cursor& in, std::vector<T>& out) {
  const Token& open = in.Next();
  if (open.kind != TokenKind::BeginArray)
    WrongKind(open, "a list");
  out.clear();
  while (in.Peek().kind != TokenKind::EndArray)
    Read(in, out.emplace_back());
  in.Next();
}

template <class T>
void Read(Cursor& in, std::optional<std::vector<T>>& out) {
  if (in.Peek().kind == TokenKind::Null) {
    in.Next();
    out.reset();
    return;
  }
  Read(in, out.emplace());
}

// --- Writing: the debug text of a record and the POST bodies. ---------------------------------

using ordered_json = nlohmann::ordered_json;

ordered_json ToJson(float v) {
  return v;
}
ordered_json ToJson(double v) {
  return v;
}
ordered_json ToJson(std::int32_t v) {
  return v;
}
ordered_json ToJson(bool v) {
  return v;
}
template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
ordered_json ToJson(E v) {
  return static_cast<std::int32_t>(v);
}
ordered_json ToJson(const Uuid& v) {
  return v.ToString();
}
ordered_json ToJson(const UtcInstant& v) {
  return FormatIsoDateTime(v);
}
ordered_json ToJson(const std::string& v) {
  return v;
}
ordered_json ToJson(const StringMap& map) {
  ordered_json out = ordered_json::object();
  for (const auto& [key, value] : map)
    out[key] = value;
  return out;
}
template <class T>
ordered_json ToJson(const std::optional<T>& v);
template <class T>
ordered_json ToJson(const std::vector<T>& list);

template <class R, std::enable_if_t<IsRecord<R>::value, int> = 0>
ordered_json ToJson(const R& record) {
  ordered_json out = ordered_json::object();
  ForEachField(const_cast<R&>(record),
               [&](const char* name, const auto& field) { out[name] = ToJson(field); });
  return out;
}

template <class T>
ordered_json ToJson(const std::vector<T>& list) {
  ordered_json out = ordered_json::array();
  for (const auto& e : list)
    out.push_back(ToJson(e));
  return out;
}

template <class T>
ordered_json ToJson(const std::optional<T>& v) {
  return v ? ToJson(*v) : ordered_json(nullptr);
}

std::string Dump(const ordered_json& j) {
  // Strings are valid UTF-8 after decoding; replace guards what callers put in bodies.
  return j.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

bool IsBlank(std::string_view s) {
  return s.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

template <class T>
Decoded<T> DecodeAnswer(std::string_view body) {
  Decoded<T> result;
  if (IsBlank(body)) {
    result.ok = true;
    return result;
  }
  const std::string text = ToUtf8Text(body);
  TokenList tokens;
  if (!nlohmann::json::sax_parse(text.begin(), text.end(), &tokens)) {
    result.error = tokens.error.empty() ? "the answer is not JSON" : tokens.error;
    return result;
  }
  try {
    Cursor in(tokens);
    if (in.Peek().kind == TokenKind::Null) {
      result.ok = true;
      return result;
    }
    Read(in, result.value.emplace());
    result.ok = true;
  } catch (const DecodeFailure& e) {
    result.value.reset();
    result.error = e.what();
  }
  return result;
}

template <class T>
std::string AnswerText(const std::optional<T>& answer) {
  if constexpr (std::is_same_v<T, std::string>) {
    return answer ? *answer : "null";
  } else {
    return Dump(ToJson(answer));
  }
}

std::string EncodeBody(const JoinGameSend& body) {
  return Dump(ToJson(body));
}

std::string EncodeBody(const StringMap& body) {
  return Dump(ToJson(body));
}

#define PURSUIT_ANSWER_TYPE(T)                                \
  template Decoded<T> DecodeAnswer<T>(std::string_view body); \
  template std::string AnswerText<T>(const std::optional<T>& answer);

PURSUIT_ANSWER_TYPE(GameData)
PURSUIT_ANSWER_TYPE(std::vector<ItemResponse>)
PURSUIT_ANSWER_TYPE(StringMap)
PURSUIT_ANSWER_TYPE(StringClass)
PURSUIT_ANSWER_TYPE(TryCatchResponse)
PURSUIT_ANSWER_TYPE(GameJoinResponse)
PURSUIT_ANSWER_TYPE(PlayersInGameResponse)
PURSUIT_ANSWER_TYPE(GameCreatedResponse)
PURSUIT_ANSWER_TYPE(NearbyGamesResponse)
PURSUIT_ANSWER_TYPE(StatsResponse)
PURSUIT_ANSWER_TYPE(std::string)
PURSUIT_ANSWER_TYPE(std::vector<Ping>)
PURSUIT_ANSWER_TYPE(VersionResponse)

#undef PURSUIT_ANSWER_TYPE

}  // namespace pursuit
