#include "http/served_client_config.h"

#include <fstream>

#include "http/content_etag.h"

namespace pursuit {

nlohmann::ordered_json ClientConfigForServer(const std::filesystem::path& shipped,
                                             const std::string& address,
                                             const std::string& basePath, const std::string& caFile,
                                             const nlohmann::ordered_json& map) {
  std::ifstream in(shipped);
  nlohmann::ordered_json doc = nlohmann::ordered_json::parse(in);
  doc["baseUrl"] = "https://" + address + basePath;
  doc["catchHost"] = address;
  doc["caFile"] = caFile;
  doc["map"] = map;
  return doc;
}

ServedClientConfig::ServedClientConfig(const nlohmann::ordered_json& config)
    : text_(config.dump(2) + "\n"), etag_(ContentETag(text_)) {}

HttpAnswer ServedClientConfig::Serve(const HttpQuery& query) const {
  if (query.method != "GET" && query.method != "HEAD")
    return HttpAnswer::Text(405, "use GET");
  HttpAnswer a = HttpAnswer::Json(text_);
  a.headers.emplace_back("ETag", etag_);
  a.headers.emplace_back("Cache-Control", "no-cache");
  if (query.ifNoneMatch == etag_) {
    a.status = 304;
    a.body.clear();
  }
  return a;
}

}  // namespace pursuit
