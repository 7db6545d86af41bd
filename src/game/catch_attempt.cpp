/*
 * Fills in the address of a catch attempt and turns the answer's body into a news line.
 */
#include "game/catch_attempt.h"

#include "protocol/query_encoding.h"
#include "protocol/wire_codec.h"
#include "protocol/wire_records.h"

namespace pursuit {

namespace {

// Replaces the first occurrence only; a text without the placeholder comes back unchanged.
std::string Replace(std::string text, const std::string& placeholder, const std::string& value) {
  const auto at = text.find(placeholder);
  if (at != std::string::npos)
    text.replace(at, placeholder.size(), value);
  return text;
}

}  // namespace

std::string CatchUrl(const std::string& urlTemplate, const std::optional<std::string>& id,
                     const std::string& gameId) {
  // The id goes in first; percent-encoding escapes braces, so an id containing "{1}" can't take
  // the game id's place.
  return Replace(Replace(urlTemplate, "{0}", PercentEncode(id.value_or(""))), "{1}",
                 PercentEncode(gameId));
}

std::optional<std::string> CatchNews(std::string_view body) {
  const Decoded<TryCatchResponse> answer = DecodeAnswer<TryCatchResponse>(body);
  if (!answer.ok || !answer.value)
    return std::nullopt;
  return answer.value->found ? "Found a hider!" : "Found no hider";
}

}  // namespace pursuit
