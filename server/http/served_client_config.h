// The client configuration this server hands out: the shipped one with the backend, the catch
// host and the map pointed at this server. The page fetches it as /client.json (gzipped when
// the browser takes it, revalidated each time, cheaply by ETag); headless players read the copy
// written to the data folder.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "http/http_exchange.h"

namespace pursuit {

// `address` is host:port, `basePath` the functions' path ("/api"), `map` the "map" object.
nlohmann::ordered_json ClientConfigForServer(const std::filesystem::path& shipped,
                                             const std::string& address,
                                             const std::string& basePath, const std::string& caFile,
                                             const nlohmann::ordered_json& map);

class ServedClientConfig {
 public:
  explicit ServedClientConfig(const nlohmann::ordered_json& config);

  // 304 when the page's copy is current.
  HttpAnswer Serve(const HttpQuery& query) const;

 private:
  // The text as it is and gzipped (made once), each with an ETag of its own.
  HttpAnswer plain_;
  HttpAnswer gzipped_;
};

}  // namespace pursuit
