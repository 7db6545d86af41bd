/*
 * Runs a validator over a two-entry list: a text passes only as an exact match, case and spaces
 * included, and comes back unchanged either way.
 */
#include "menu/list_validator.h"

#include <gtest/gtest.h>

namespace pursuit {
namespace {

TEST(ListValidatorTest, PassesExactlyTheListedTexts) {
  const ListValidator list({"a", "b"});
  const std::pair<const char*, bool> cases[] = {{"a", true}, {"b", true},   {"A", false},
                                                {"", false}, {"a ", false}, {"ab", false}};
  for (const auto& [text, valid] : cases) {
    const TextValidation r = list.Validate(text);
    EXPECT_EQ(r.valid, valid) << '"' << text << '"';
    EXPECT_EQ(r.text, text);
  }
}

}  // namespace
}  // namespace pursuit
