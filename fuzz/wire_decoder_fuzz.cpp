// libFuzzer target: arbitrary bytes as the answer of every request. No decoder may crash, and
// whatever decodes must come back unchanged from its own text form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "protocol/wire_codec.h"

namespace {

template <class T>
void Check(std::string_view body) {
  const pursuit::Decoded<T> first = pursuit::DecodeAnswer<T>(body);
  if (!first.ok || !first.value)
    return;
  const std::string text = pursuit::AnswerText(first.value);
  if constexpr (!std::is_same_v<T, std::string>) {
    const pursuit::Decoded<T> second = pursuit::DecodeAnswer<T>(text);
    if (!second.ok || pursuit::AnswerText(second.value) != text)
      std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  Check<pursuit::GameData>(body);
  Check<std::vector<pursuit::ItemResponse>>(body);
  Check<pursuit::StringMap>(body);
  Check<pursuit::StringClass>(body);
  Check<pursuit::TryCatchResponse>(body);
  Check<pursuit::GameJoinResponse>(body);
  Check<pursuit::PlayersInGameResponse>(body);
  Check<pursuit::GameCreatedResponse>(body);
  Check<pursuit::NearbyGamesResponse>(body);
  Check<pursuit::StatsResponse>(body);
  Check<std::string>(body);
  Check<std::vector<pursuit::Ping>>(body);
  Check<pursuit::VersionResponse>(body);
  return 0;
}
