// libFuzzer target: arbitrary text as the configuration file. Nothing but ConfigError may come
// out, and a configuration that loads is one every request object can use.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "protocol/client_config.h"

namespace {

void Require(bool condition) {
  if (!condition)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pursuit;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    // A folder that does not exist: a relative caFile never reads a file of this machine.
    const ClientConfig c = ParseClientConfig(text, "/nonexistent/pursuit-fuzz/client.json");
    Require(c.baseUrl.find_first_of("@?# \r\n") == std::string::npos);
    for (const auto& spec : kRequestObjects) {
      const FunctionConfig& f = c.Function(spec.name);
      Require(f.function.parameters.size() == spec.arguments);
      Require(f.options.timeout >= 1 && f.options.timeout <= 3600);
      Require(f.function.UrlTemplate().rfind(c.baseUrl + "/", 0) == 0);
    }
    for (const double period : {c.intervals.ClientScript, c.intervals.MenuScript,
                                c.intervals.PlayersJoinedScript, c.intervals.PingManager})
      Require(period >= 0.01 && period <= 86400);
    Require(c.map.minZoom <= c.map.maxZoom);
  } catch (const ConfigError&) {
  }
  return 0;
}
