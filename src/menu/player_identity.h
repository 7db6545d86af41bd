// The player's identity on this device: the client id and the nickname, each made on first need
// and kept in the preference store.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/debug_log.h"
#include "platform/preference_store.h"

namespace pursuit {

// The device name is cut to this many UTF-16 code units to make the first nickname.
inline constexpr std::size_t kNickCodeUnits = 14;

// A random version 4 UUID in its 36-character lower-case text form.
std::string NewClientId();

// The first `units` UTF-16 code units of a UTF-8 text. A character that needs a surrogate pair
// and would be split goes whole: half a pair cannot be kept in UTF-8 text.
std::string FirstCodeUnits(const std::string& text, std::size_t units);

// The stored client id, or a new one, stored (also in place of a stored value that is not a
// text, which would give every request an empty player id).
std::string StoredClientId(PreferenceStore& prefs, DebugLog& log);

// The stored nickname, or a new one made from the device's name, stored.
std::string StoredClientNick(PreferenceStore& prefs, DebugLog& log, std::string_view deviceName);

}  // namespace pursuit
