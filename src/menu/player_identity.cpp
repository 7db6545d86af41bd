/*
 * Gives the player on this device a lasting id and nickname: each Stored function returns what the
 * preference store holds, or makes a value, writes it back and returns it. New ids come from
 * random bytes, new nicknames from the cut device name. An empty stored id is replaced, while an
 * empty stored nickname is returned as it is.
 */
#include "menu/player_identity.h"

#include <cstdint>
#include <random>

#include "protocol/utf8_text.h"
#include "protocol/uuid.h"
#include "settings/preference_keys.h"

namespace pursuit {

std::string NewClientId() {
  std::random_device random;
  Uuid id;
  for (std::size_t i = 0; i < id.bytes.size(); i += 4) {
    const unsigned word = random();
    for (std::size_t b = 0; b < 4; ++b)
      id.bytes[i + b] = static_cast<std::uint8_t>(word >> (8 * b));
  }
  id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x40);  // version 4
  id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return id.ToString();
}

std::string FirstCodeUnits(const std::string& text, std::size_t units) {
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The length comes from the lead byte alone, so the text must be valid UTF-8.
    const std::size_t bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::size_t needed = bytes == 4 ? 2 : 1;
    // With 14 units, thirteen letters and an emoji stop here at 13 + 2 > 14, leaving the letters.
    if (count + needed > units)
      break;
    count += needed;
    i += bytes;
  }
  return text.substr(0, i);
}

std::string StoredClientId(PreferenceStore& prefs, DebugLog& log) {
  if (prefs.HasKey(kClientIdKey)) {
    std::string stored = prefs.GetString(kClientIdKey);
    if (!stored.empty())
      return stored;
    log.Warning("the stored client id is not a text; creating a new one");
  } else {
    log.Info("clientid do not exist. Creating a new");
  }
  std::string id = NewClientId();
  prefs.SetString(kClientIdKey, id);
  return id;
}

std::string StoredClientNick(PreferenceStore& prefs, DebugLog& log, std::string_view deviceName) {
  if (prefs.HasKey(kClientNickKey))
    return prefs.GetString(kClientNickKey);
  log.Info("client nick do not exist. Creating a new");
  std::string nick = FirstCodeUnits(ToUtf8Text(deviceName), kNickCodeUnits);
  prefs.SetString(kClientNickKey, nick);
  return nick;
}

}  // namespace pursuit
