/*
 * Stores typed preferences as text through the page's PursuitHost.prefs. The setters put a kind
 * letter and a colon before the value; the getters go through Stored, which strips that prefix,
 * and return the fallback when it yields nothing or the number does not parse. Nothing is cached
 * here, so each call crosses into the page.
 */
#include "platform/web/web_preference_store.h"

#include <emscripten.h>

#include <cstdlib>
#include <optional>

#include "platform/web/web_js.h"

namespace pursuit {
namespace {

// The JavaScript bodies are not C++: clang-format would break them.
// clang-format off
// nullptr when the key is missing (or storage is unavailable, as in some private windows).
EM_JS(char*, web_pref_get, (const char* key), {
  const v = PursuitHost.prefs.get(UTF8ToString(key));
  return v == null ? 0 : allocateUTF8(v);
});
EM_JS(void, web_pref_set, (const char* key, const char* value),
      { PursuitHost.prefs.set(UTF8ToString(key), UTF8ToString(value)); });
EM_JS(void, web_pref_delete, (const char* key), { PursuitHost.prefs.remove(UTF8ToString(key)); });
// clang-format on

std::optional<std::string> Stored(const std::string& key, char kind) {
  char* raw = web_pref_get(key.c_str());
  if (!raw)
    return std::nullopt;
  std::string value = TakeJsString(raw);
  // Asked for 'i', "i:7" gives "7"; asked for 'f', it gives nothing. A bare "s:" passes and gives
  // an empty string, which is thus distinct from a missing key.
  if (value.size() < 2 || value[0] != kind || value[1] != ':')
    return std::nullopt;
  return value.substr(2);
}

}  // namespace

// True for an entry of whatever kind, so a key can exist while GetInt still returns its fallback.
bool WebPreferenceStore::HasKey(const std::string& key) const {
  char* raw = web_pref_get(key.c_str());
  // Called only to free the page's string.
  TakeJsString(raw);
  return raw != nullptr;
}

std::int32_t WebPreferenceStore::GetInt(const std::string& key, std::int32_t fallback) const {
  const auto v = Stored(key, 'i');
  if (!v)
    return fallback;
  char* end = nullptr;
  const long n = std::strtol(v->c_str(), &end, 10);
  // The whole text must be a number: "12x" stops at the x and gives the fallback. Empty text also
  // ends at '\0', hence the separate test.
  return end && *end == '\0' && !v->empty() ? static_cast<std::int32_t>(n) : fallback;
}

float WebPreferenceStore::GetFloat(const std::string& key, float fallback) const {
  const auto v = Stored(key, 'f');
  if (!v)
    return fallback;
  char* end = nullptr;
  const float f = std::strtof(v->c_str(), &end);
  return end && *end == '\0' && !v->empty() ? f : fallback;
}

std::string WebPreferenceStore::GetString(const std::string& key,
                                          const std::string& fallback) const {
  return Stored(key, 's').value_or(fallback);
}

void WebPreferenceStore::SetInt(const std::string& key, std::int32_t value) {
  web_pref_set(key.c_str(), ("i:" + std::to_string(value)).c_str());
}

void WebPreferenceStore::SetFloat(const std::string& key, float value) {
  char buffer[32];
  // Nine significant digits are enough to read back the same 32-bit float: 0.1f is written as
  // "f:0.100000001".
  std::snprintf(buffer, sizeof buffer, "f:%.9g", static_cast<double>(value));
  web_pref_set(key.c_str(), buffer);
}

void WebPreferenceStore::SetString(const std::string& key, const std::string& value) {
  web_pref_set(key.c_str(), ("s:" + value).c_str());
}

void WebPreferenceStore::DeleteKey(const std::string& key) {
  web_pref_delete(key.c_str());
}

}  // namespace pursuit
