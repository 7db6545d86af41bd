// One catch attempt: the address it goes to, and what the news line says of its answer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pursuit {

inline constexpr double kTryCatchTimeoutSeconds = 4;

// The template with {0} the player's id and {1} the game's, each percent-encoded.
std::string CatchUrl(const std::string& urlTemplate, const std::optional<std::string>& id,
                     const std::string& gameId);

// The body decides, whatever the status; no connection or an undecodable body gives no news,
// so the player may simply tap again.
std::optional<std::string> CatchNews(std::string_view body);

}  // namespace pursuit
