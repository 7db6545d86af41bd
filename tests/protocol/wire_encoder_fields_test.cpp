// The encoder writes its members by hand for speed; this holds it to the field tables the
// decoder reads by: every object of every answer has exactly the table's members, in its order,
// down through nested records, so a member added to one side alone is caught.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "protocol/wire_encoder.h"
#include "protocol/wire_fields.h"

namespace pursuit {
namespace {

using nlohmann::ordered_json;

// Gives the element type of a field that holds a list, plain or optional, and void for any other
// field, so one IsRecord check on Element picks out the lists of records.
template <class T>
struct ListOf {
  using Element = void;
};
template <class T>
struct ListOf<std::vector<T>> {
  using Element = T;
};
template <class T>
struct ListOf<OptionalList<T>> {
  using Element = T;
};

// Gives every list of records one element, so that the nested records are written too.
template <class R>
void WithOneOfEachList(R& record) {
  ForEachField(record, [](const char*, auto& field) {
    using Field = std::remove_cvref_t<decltype(field)>;
    using Element = typename ListOf<Field>::Element;
    // Decided at compile time, since for other fields Element may be void and the vector below
    // could not be formed.
    if constexpr (IsRecord<Element>::value) {
      std::vector<Element>* list;
      // An optional list is first given a value, so both kinds can be filled through the same
      // pointer.
      if constexpr (std::is_same_v<Field, std::vector<Element>>)
        list = &field;
      else
        list = &field.emplace();
      // Leaves exactly one element, the count ExpectTableMembers asserts. The recursion ends only
      // where a record has no further list of records; a record type that held itself would never
      // finish.
      list->clear();
      WithOneOfEachList(list->emplace_back());
    }
  });
}

template <class R>
std::vector<std::string> TableNames() {
  std::vector<std::string> names;
  // ForEachField needs an object to walk; only the names are taken from it.
  R probe{};
  ForEachField(probe, [&](const char* name, auto&) { names.emplace_back(name); });
  return names;
}

// Works because ordered_json keeps members in the order they were written; plain json would sort
// them, and the comparison could no longer check order.
template <class R>
void ExpectTableMembers(const ordered_json& object, const std::string& where) {
  ASSERT_TRUE(object.is_object()) << where << ": " << object.dump();
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items())
    keys.push_back(key);
  EXPECT_EQ(keys, TableNames<R>()) << where;
  R probe{};
  ForEachField(probe, [&](const char* name, auto& field) {
    using Element = typename ListOf<std::remove_cvref_t<decltype(field)>>::Element;
    if constexpr (IsRecord<Element>::value) {
      const auto member = object.find(name);
      // A missing member has already failed the comparison of keys above, which does not stop the
      // function.
      if (member == object.end())
        return;
      // A failure here leaves only the lambda, so the remaining fields are still checked.
      ASSERT_TRUE(member->is_array() && member->size() == 1) << where << "." << name;
      // The path grows with depth: a list called name in "items[0]" is reported as
      // "items[0].name[0]".
      ExpectTableMembers<Element>(member->front(), where + "." + name + "[0]");
    }
  });
}

template <class R>
void ExpectAnswerFollowsTable(const std::string& where) {
  R record{};
  WithOneOfEachList(record);
  ExpectTableMembers<R>(ordered_json::parse(EncodeAnswer(record)), where);
}

template <class R>
void ExpectListAnswerFollowsTable(const std::string& where) {
  std::vector<R> list(1);
  WithOneOfEachList(list.front());
  const ordered_json answer = ordered_json::parse(EncodeAnswer(list));
  ASSERT_TRUE(answer.is_array() && answer.size() == 1) << where;
  ExpectTableMembers<R>(answer.front(), where + "[0]");
}

// The types are listed by hand, so a new answer is covered only once it is added here.
TEST(WireEncoderFieldsTest, EveryAnswerHasItsTablesMembersInOrder) {
  ExpectAnswerFollowsTable<GameData>("GameData");
  ExpectAnswerFollowsTable<TryCatchResponse>("TryCatchResponse");
  ExpectAnswerFollowsTable<StringClass>("StringClass");
  ExpectAnswerFollowsTable<GameJoinResponse>("GameJoinResponse");
  ExpectAnswerFollowsTable<PlayersInGameResponse>("PlayersInGameResponse");
  ExpectAnswerFollowsTable<GameCreatedResponse>("GameCreatedResponse");
  ExpectAnswerFollowsTable<WatchedGame>("WatchedGame");
  ExpectAnswerFollowsTable<NearbyGamesResponse>("NearbyGamesResponse");
  ExpectAnswerFollowsTable<StatsResponse>("StatsResponse");
  ExpectAnswerFollowsTable<VersionResponse>("VersionResponse");
  ExpectListAnswerFollowsTable<ItemResponse>("items");
  ExpectListAnswerFollowsTable<Ping>("pings");
}

}  // namespace
}  // namespace pursuit
