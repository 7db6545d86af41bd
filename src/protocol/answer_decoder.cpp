// DecodeAnswer: nlohmann's SAX events go straight into the fields of the record being filled,
// through a stack of open objects and arrays. Nothing is kept per token, a value's kind is
// checked when it arrives, and members the record does not have, or list elements past a
// limit, are skipped without building anything. Reading members in text order is what lets the
// later of two members that land on the same field win, including members that differ only in
// letter case.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "protocol/answer_types.h"
#include "protocol/utf8_text.h"
#include "protocol/wire_codec.h"
#include "protocol/wire_fields.h"

namespace pursuit {
namespace {

using json = nlohmann::json;

struct DecodeFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A value named in an error: short, since the log keeps only so much and an answer may hold a
// string of megabytes; cut between characters, so that the error stays text.
std::string Quote(std::string_view text) {
  constexpr std::size_t kShown = 40;
  const std::string_view shown = Utf8Prefix(text, kShown);
  return "\"" + ToUtf8Text(shown) + (shown.size() < text.size() ? "…" : "") + "\"";
}

class AnswerDecoder;
struct Frame;
struct ValueOps;

// Where the next JSON value goes: a field, a list element, a map entry, or nowhere.
struct Slot {
  const ValueOps* ops;
  void* target;
};

// The events of one JSON value for one kind of target. An entry for a kind the target does not
// take throws DecodeFailure; the two container entries return the frame to open.
struct ValueOps {
  void (*null)(void*);
  void (*boolean)(void*, bool);
  void (*integer)(void*, std::int64_t);
  void (*unsignedInteger)(void*, std::uint64_t);
  void (*floating)(void*, double, const std::string& text);
  void (*string)(void*, std::string&);
  Frame (*object)(void*, AnswerDecoder&);
  Frame (*array)(void*, AnswerDecoder&);
};

// An open object or array.
struct FrameOps {
  void (*key)(Frame&, std::string& key);  // objects only
  Slot (*next)(Frame&);                   // where the next member value or element goes
};

// Trivially constructible, so that the decoder's stack of frames costs nothing until a
// container opens.
struct Frame {
  Frame() = default;
  Frame(const FrameOps* o, void* t)
      : ops(o),
        target(t),
        slot{},
        guess(0),
        left(std::numeric_limits<std::size_t>::max()),
        sharedLeft(nullptr),
        dropped(nullptr),
        key(nullptr),
        object(false) {}

  const FrameOps* ops;
  void* target;  // the record, the list or the map being filled
  Slot slot;     // record: the field the last key named
  // Record: the field after the one matched last, tried first (members mostly come in the
  // same order in every element).
  std::size_t guess;
  // List: how many more elements may be built, here or, for a limit shared by several lists,
  // at sharedLeft. Map: the most keys.
  std::size_t left;
  std::size_t* sharedLeft;
  std::size_t* dropped;  // where elements past the limit are counted
  // Map: the key of the value that follows. Maps hold only scalars, so one open map at a time
  // owns the decoder's key buffer.
  std::string* key;
  bool object;  // an object, else an array
};

template <class T, class = void>
struct Value;

template <class V>
constexpr ValueOps MakeOps();
template <class V>
inline constexpr ValueOps kValueOps = MakeOps<V>();
template <class V>
inline constexpr FrameOps kFrameOps{&V::Key, &V::Next};

template <class T>
Slot SlotFor(T& target) {
  return {&kValueOps<Value<T>>, &target};
}

// The default for every event: the target does not take this kind of value.
template <class D>
struct Refuse {
  [[noreturn]] static void Fail(bool isNull) {
    throw DecodeFailure(std::string(isNull ? "null" : "a value of another kind") + " where " +
                        D::kExpected + " is expected");
  }
  static void Null(void*) { Fail(true); }
  static void Boolean(void*, bool) { Fail(false); }
  static void Integer(void*, std::int64_t) { Fail(false); }
  static void Unsigned(void*, std::uint64_t) { Fail(false); }
  static void Floating(void*, double, const std::string&) { Fail(false); }
  static void String(void*, std::string&) { Fail(false); }
  static Frame Object(void*, AnswerDecoder&) { Fail(false); }
  static Frame Array(void*, AnswerDecoder&) { Fail(false); }
};

template <class V>
constexpr ValueOps MakeOps() {
  return {&V::Null,     &V::Boolean, &V::Integer, &V::Unsigned,
          &V::Floating, &V::String,  &V::Object,  &V::Array};
}

// --- Skipping: a member the record does not have, or an element past a limit. ----------------

struct Skip {
  static void Null(void*) {}
  static void Boolean(void*, bool) {}
  static void Integer(void*, std::int64_t) {}
  static void Unsigned(void*, std::uint64_t) {}
  static void Floating(void*, double, const std::string&) {}
  static void String(void*, std::string&) {}
  static void Key(Frame&, std::string&) {}
  static Slot Next(Frame&);
  static Frame Object(void*, AnswerDecoder&) { return {&kFrameOps<Skip>, nullptr}; }
  static Frame Array(void*, AnswerDecoder&) { return {&kFrameOps<Skip>, nullptr}; }
};
constexpr Slot kSkipSlot{&kValueOps<Skip>, nullptr};
Slot Skip::Next(Frame&) {
  return kSkipSlot;
}

// --- Scalars. --------------------------------------------------------------------------------

template <class D>
struct Number : Refuse<D> {
  static constexpr const char* kExpected = "a number";
  static void Integer(void* t, std::int64_t v) { D::Set(t, static_cast<double>(v)); }
  static void Unsigned(void* t, std::uint64_t v) { D::Set(t, static_cast<double>(v)); }
  static void Floating(void* t, double v, const std::string&) { D::Set(t, v); }
};

template <>
struct Value<float> : Number<Value<float>> {
  static void Set(void* t, double v) {
    if (std::fabs(v) > std::numeric_limits<float>::max())
      throw DecodeFailure("a number too large for a 32-bit float");
    *static_cast<float*>(t) = static_cast<float>(v);
  }
};

template <>
struct Value<double> : Number<Value<double>> {
  static void Set(void* t, double v) { *static_cast<double*>(t) = v; }
};

// 32-bit integers and the enumerations that travel as them.
template <class T>
struct Value<T, std::enable_if_t<std::is_same_v<T, std::int32_t> || std::is_enum_v<T>>>
    : Refuse<Value<T>> {
  static constexpr const char* kExpected = "a 32-bit integer";
  static void Integer(void* t, std::int64_t v) {
    if (v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max())
      Refuse<Value>::Fail(false);
    *static_cast<T*>(t) = static_cast<T>(v);
  }
  static void Unsigned(void* t, std::uint64_t v) {
    if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
      Refuse<Value>::Fail(false);
    *static_cast<T*>(t) = static_cast<T>(v);
  }
};

template <>
struct Value<bool> : Refuse<Value<bool>> {
  static constexpr const char* kExpected = "true or false";
  static void Boolean(void* t, bool v) { *static_cast<bool*>(t) = v; }
};

template <>
struct Value<Uuid> : Refuse<Value<Uuid>> {
  static constexpr const char* kExpected = "a UUID";
  static void String(void* t, std::string& v) {
    const auto id = Uuid::Parse(v);
    if (!id)
      throw DecodeFailure(Quote(v) + " is not a UUID");
    *static_cast<Uuid*>(t) = *id;
  }
};

template <>
struct Value<UtcInstant> : Refuse<Value<UtcInstant>> {
  static constexpr const char* kExpected = "a date-time";
  static void String(void* t, std::string& v) {
    const auto instant = ParseIsoDateTime(v);
    if (!instant)
      throw DecodeFailure(Quote(v) + " is not an ISO 8601 date-time");
    *static_cast<UtcInstant*>(t) = *instant;
  }
};

template <>
struct Value<std::string> : Refuse<Value<std::string>> {
  static constexpr const char* kExpected = "a string";
  // The one copy of the text: from the tokenizer's buffer into the field.
  static void String(void* t, std::string& v) { static_cast<std::string*>(t)->assign(v); }
};

// Strings that may be absent: a null makes them so.
template <class T>
struct Value<T,
             std::enable_if_t<std::is_same_v<T, OptionalString> || std::is_same_v<T, OptionalText>>>
    : Value<std::string> {
  static void Null(void* t) { *static_cast<T*>(t) = T(); }
  static void String(void* t, std::string& v) { *static_cast<T*>(t) = T(v); }
};

// --- Records. --------------------------------------------------------------------------------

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
int FieldIndex(std::string_view key, std::size_t guess) {
  const auto& names = FieldNames<R>();
  if (guess < names.size() && names[guess] == key)
    return static_cast<int>(guess);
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

template <class R>
struct Value<R, std::enable_if_t<IsRecord<R>::value>> : Refuse<Value<R>> {
  static constexpr const char* kExpected = "an object";
  static void Key(Frame& f, std::string& key) {
    const int index = FieldIndex<R>(key, f.guess);
    if (index < 0) {
      f.slot = kSkipSlot;
      return;
    }
    f.guess = static_cast<std::size_t>(index) + 1;
    int i = 0;
    ForEachField(*static_cast<R*>(f.target), [&](const char*, auto& field) {
      if (i++ == index)
        f.slot = SlotFor(field);
    });
  }
  static Slot Next(Frame& f) { return f.slot; }
  static Frame Object(void* t, AnswerDecoder&) {
    *static_cast<R*>(t) = R{};
    return {&kFrameOps<Value>, t};
  }
};

// --- Lists and the string map. -----------------------------------------------------------------

template <class T>
struct Value<std::vector<T>> : Refuse<Value<std::vector<T>>> {
  static constexpr const char* kExpected = "a list";
  static void Key(Frame&, std::string&) {}  // arrays have none
  static Slot Next(Frame& f) {
    std::size_t& left = f.sharedLeft ? *f.sharedLeft : f.left;
    if (left == 0) {
      ++*f.dropped;
      return kSkipSlot;
    }
    --left;
    return SlotFor(static_cast<std::vector<T>*>(f.target)->emplace_back());
  }
  static Frame Array(void* t, AnswerDecoder& d);
};

template <class T>
struct Value<std::optional<std::vector<T>>> : Refuse<Value<std::optional<std::vector<T>>>> {
  static constexpr const char* kExpected = "a list";
  static void Null(void* t) { static_cast<std::optional<std::vector<T>>*>(t)->reset(); }
  static Frame Array(void* t, AnswerDecoder& d) {
    return Value<std::vector<T>>::Array(&static_cast<std::optional<std::vector<T>>*>(t)->emplace(),
                                        d);
  }
};

// A map value: a string, or a number read as its text; a null leaves the key out, as if the
// member were not sent. Past the limit only keys already present take new values.
struct MapValue : Refuse<MapValue> {
  static constexpr const char* kExpected = "a string or a number";
  static StringMap& Map(Frame& f) { return *static_cast<StringMap*>(f.target); }
  static void Put(void* t, std::string value) {
    Frame& f = *static_cast<Frame*>(t);
    StringMap& map = Map(f);
    if (map.size() >= f.left && !map.Contains(*f.key)) {
      ++*f.dropped;
      return;
    }
    map.Set(std::move(*f.key), std::move(value));  // the next member brings a new key
  }
  static void Null(void* t) { Map(*static_cast<Frame*>(t)).Erase(*static_cast<Frame*>(t)->key); }
  static void Integer(void* t, std::int64_t v) { Put(t, std::to_string(v)); }
  static void Unsigned(void* t, std::uint64_t v) { Put(t, std::to_string(v)); }
  static void Floating(void* t, double, const std::string& text) { Put(t, text); }
  static void String(void* t, std::string& v) { Put(t, v); }
};

template <>
struct Value<StringMap> : Refuse<Value<StringMap>> {
  static constexpr const char* kExpected = "an object";
  static void Key(Frame& f, std::string& key) { f.key->assign(key); }
  // The frame stays in place while its scalar value is handled.
  static Slot Next(Frame& f) { return {&kValueOps<MapValue>, &f}; }
  static Frame Object(void* t, AnswerDecoder& d);
};

// The answer itself: a JSON null is no record.
template <class T>
struct Root {
  static std::optional<T>& Of(void* t) { return *static_cast<std::optional<T>*>(t); }
  static void* Fill(void* t) { return &Of(t).emplace(); }
  static void Null(void*) {}
  static void Boolean(void* t, bool v) { kValueOps<Value<T>>.boolean(Fill(t), v); }
  static void Integer(void* t, std::int64_t v) { kValueOps<Value<T>>.integer(Fill(t), v); }
  static void Unsigned(void* t, std::uint64_t v) {
    kValueOps<Value<T>>.unsignedInteger(Fill(t), v);
  }
  static void Floating(void* t, double v, const std::string& s) {
    kValueOps<Value<T>>.floating(Fill(t), v, s);
  }
  static void String(void* t, std::string& v) { kValueOps<Value<T>>.string(Fill(t), v); }
  static Frame Object(void* t, AnswerDecoder& d) { return kValueOps<Value<T>>.object(Fill(t), d); }
  static Frame Array(void* t, AnswerDecoder& d) { return kValueOps<Value<T>>.array(Fill(t), d); }
};

// --- The SAX handler. ------------------------------------------------------------------------

// Where the tokenizer is in the body. The tokenizer keeps every byte it reads since its last
// string or number (for its error messages), so a long run of brackets, braces, commas and
// literals would cost it a copy of the run: past kLongestRun such bytes the decoder stops it
// and starts a new one where it stopped, after a short prefix that reopens the containers
// that are open (their events are not passed on).
struct BodyCursor {
  const char* at;  // the next byte the tokenizer reads
  const char* end;
};

// The prefix, then the body from the cursor on; keeps the cursor up to date.
class BodyIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  BodyIterator() = default;
  BodyIterator(std::string_view prefix, BodyCursor* body)
      : p_(prefix.data()), stop_(prefix.data() + prefix.size()), body_(body) {
    if (prefix.empty())
      Enter();
  }
  const char& operator*() const { return *p_; }
  BodyIterator& operator++() {
    ++p_;
    if (inBody_)
      body_->at = p_;
    else if (p_ == stop_)
      Enter();
    return *this;
  }
  // Only ever compared with the end, a placeholder.
  bool operator!=(const BodyIterator&) const { return p_ != stop_; }
  bool operator==(const BodyIterator& o) const { return !(*this != o); }

 private:
  void Enter() {
    p_ = body_->at;
    stop_ = body_->end;
    inBody_ = true;
  }

  const char* p_ = nullptr;
  const char* stop_ = nullptr;
  BodyCursor* body_ = nullptr;
  bool inBody_ = false;
};

class AnswerDecoder {
 public:
  static constexpr std::ptrdiff_t kLongestRun = 4096;

  AnswerDecoder(Slot root, const AnswerLimits& limits, const BodyCursor& cursor)
      : root_(root), limits_(limits), cursor_(cursor), lastValue_(cursor.at) {}

  bool null() {
    if (Replayed())
      return true;
    const Slot s = Next();
    s.ops->null(s.target);
    return Continue(false);
  }
  bool boolean(bool v) {
    if (Replayed())
      return true;
    const Slot s = Next();
    s.ops->boolean(s.target, v);
    return Continue(false);
  }
  bool number_integer(json::number_integer_t v) {
    if (Replayed())
      return true;
    const Slot s = Next();
    s.ops->integer(s.target, v);
    return ValueSeen();
  }
  bool number_unsigned(json::number_unsigned_t v) {
    if (Replayed())
      return true;
    const Slot s = Next();
    s.ops->unsignedInteger(s.target, v);
    return ValueSeen();
  }
  bool number_float(json::number_float_t v, const json::string_t& text) {
    if (Replayed())
      return true;
    const Slot s = Next();
    s.ops->floating(s.target, v, text);
    return ValueSeen();
  }
  bool string(json::string_t& v) {
    if (Replayed())
      return true;
    const Slot s = Next();
    s.ops->string(s.target, v);
    return ValueSeen();
  }
  bool binary(json::binary_t&) { return false; }  // text JSON has none
  bool start_object(std::size_t) {
    if (Replayed())
      return true;
    const Slot s = Next();
    Open(s.ops->object(s.target, *this), true);
    return Continue(true);
  }
  bool key(json::string_t& k) {
    if (Replayed())
      return true;
    Frame& top = stack_[depth_ - 1];
    top.ops->key(top, k);
    return ValueSeen();
  }
  bool end_object() {
    if (Replayed())
      return true;
    --depth_;
    return Continue(false);
  }
  bool start_array(std::size_t) {
    if (Replayed())
      return true;
    const Slot s = Next();
    Open(s.ops->array(s.target, *this), false);
    return Continue(true);
  }
  bool end_array() {
    if (Replayed())
      return true;
    --depth_;
    return Continue(false);
  }

  // After the tokenizer stopped for a new start: the prefix that reopens the open containers
  // (with a placeholder member or element where one has been read), its events to pass over.
  bool TakeRestart(std::string& prefix) {
    if (!restart_)
      return false;
    restart_ = false;
    prefix.clear();
    replay_ = 0;
    for (std::size_t i = 0; i < depth_; ++i) {
      const bool object = stack_[i].object;
      if (i + 1 < depth_ || !stoppedOnOpen_) {
        // Inside a member or element; at the top, after one.
        prefix += object ? "{\"\":" : "[";
        replay_ += object ? 2 : 1;
        if (i + 1 == depth_) {
          prefix += '0';
          ++replay_;
        }
      } else {
        prefix += object ? '{' : '[';
        ++replay_;
      }
    }
    lastValue_ = cursor_.at;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    // The library quotes the bytes it last read, which may be half a character.
    error = ToUtf8Text(e.what());
    return false;
  }

  // A list's or the map's limit and where what it leaves out is counted.
  template <class T>
  void Limit(Frame& f) {
    if constexpr (std::is_same_v<T, StringMap>) {
      f.left = limits_.parameters;
      f.dropped = &droppedParameters;
      f.key = &mapKey_;
    } else if constexpr (std::is_same_v<T, TimeLocation>) {
      f.sharedLeft = &pathPointsLeft_;
      f.dropped = &droppedPathPoints;
    } else if constexpr (std::is_same_v<T, Player> || std::is_same_v<T, PlayerAndColorIndex>) {
      f.left = limits_.players;
      f.dropped = &droppedPlayers;
    } else if constexpr (std::is_same_v<T, ItemResponse>) {
      f.left = limits_.items;
      f.dropped = &droppedItems;
    } else if constexpr (std::is_same_v<T, Ping>) {
      f.left = limits_.pings;
      f.dropped = &droppedPings;
    }
  }

  std::string error;
  std::size_t droppedPlayers = 0;
  std::size_t droppedItems = 0;
  std::size_t droppedPings = 0;
  std::size_t droppedPathPoints = 0;
  std::size_t droppedParameters = 0;

 private:
  bool Replayed() {
    if (replay_ == 0)
      return false;
    --replay_;
    return true;
  }
  // The tokenizer has started its record of bytes anew.
  bool ValueSeen() {
    lastValue_ = cursor_.at;
    return true;
  }
  // After an event that is no string or number: false stops the tokenizer for a new start.
  bool Continue(bool opened) {
    if (depth_ == 0 || cursor_.at - lastValue_ <= kLongestRun)
      return true;
    restart_ = true;
    stoppedOnOpen_ = opened;
    return false;
  }
  Slot Next() {
    if (depth_ == 0)
      return root_;
    Frame& top = stack_[depth_ - 1];
    return top.ops->next(top);
  }
  void Open(const Frame& f, bool object) {
    if (depth_ >= kMaxAnswerDepth)
      throw DecodeFailure("the answer nests deeper than " + std::to_string(kMaxAnswerDepth) +
                          " levels");
    stack_[depth_] = f;
    stack_[depth_++].object = object;
  }

  Slot root_;
  const AnswerLimits& limits_;
  std::size_t pathPointsLeft_ = limits_.pathPoints;  // one budget for every player's path
  std::string mapKey_;
  // In place, as deep as an answer may nest: no allocation for the stack of open frames.
  static_assert(std::is_trivially_default_constructible_v<Frame>);
  std::array<Frame, kMaxAnswerDepth> stack_;
  std::size_t depth_ = 0;
  const BodyCursor& cursor_;
  const char* lastValue_;   // where the tokenizer last started its record of bytes
  std::size_t replay_ = 0;  // events of the restart prefix still to pass over
  bool restart_ = false;
  bool stoppedOnOpen_ = false;  // stopped on the event that opened the top container
};

template <class T>
Frame Value<std::vector<T>>::Array(void* t, AnswerDecoder& d) {
  static_cast<std::vector<T>*>(t)->clear();
  Frame f{&kFrameOps<Value<std::vector<T>>>, t};
  d.Limit<T>(f);
  return f;
}

Frame Value<StringMap>::Object(void* t, AnswerDecoder& d) {
  *static_cast<StringMap*>(t) = StringMap{};
  Frame f{&kFrameOps<Value>, t};
  d.Limit<StringMap>(f);
  return f;
}

void AddWarning(std::string& out, std::size_t dropped, const char* what, std::size_t limit,
                const char* setting) {
  if (dropped == 0)
    return;
  out += std::string(out.empty() ? "" : "; ") + std::to_string(dropped) + " " + what +
         " past the first " + std::to_string(limit) + " ignored (limits." + setting + ")";
}

bool IsBlank(std::string_view s) {
  return s.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

template <class T>
Decoded<T> DecodeAnswer(std::string_view body, const AnswerLimits& limits) {
  Decoded<T> result;
  if (IsBlank(body)) {
    result.ok = true;
    return result;
  }
  // Answers are nearly always valid UTF-8 already; only the others are copied to be mended.
  std::string mended;
  if (!IsValidUtf8(body)) {
    mended = ToUtf8Text(body);
    body = mended;
  }
  BodyCursor cursor{body.data(), body.data() + body.size()};
  AnswerDecoder decoder({&kValueOps<Root<T>>, &result.value}, limits, cursor);
  std::string prefix;
  try {
    for (;;) {
      const bool parsed = json::sax_parse(BodyIterator(prefix, &cursor), BodyIterator(), &decoder);
      if (decoder.TakeRestart(prefix))
        continue;
      if (!parsed) {
        result.value.reset();
        result.error = decoder.error.empty() ? "the answer is not JSON" : decoder.error;
        return result;
      }
      break;
    }
  } catch (const DecodeFailure& e) {
    result.value.reset();
    result.error = e.what();
    return result;
  }
  result.ok = true;
  AddWarning(result.warning, decoder.droppedPlayers, "players", limits.players, "players");
  AddWarning(result.warning, decoder.droppedItems, "items", limits.items, "items");
  AddWarning(result.warning, decoder.droppedPings, "pings", limits.pings, "pings");
  AddWarning(result.warning, decoder.droppedPathPoints, "path points", limits.pathPoints,
             "pathPoints");
  AddWarning(result.warning, decoder.droppedParameters, "parameters", limits.parameters,
             "parameters");
  return result;
}

#define PURSUIT_ANSWER_TYPE(T) \
  template Decoded<T> DecodeAnswer<T>(std::string_view body, const AnswerLimits& limits);

PURSUIT_FOR_EACH_ANSWER_TYPE(PURSUIT_ANSWER_TYPE)

#undef PURSUIT_ANSWER_TYPE

}  // namespace pursuit
