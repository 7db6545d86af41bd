#include "http/served_client_config.h"

#include <fstream>

#include "http/accept_encoding.h"
#include "http/answer_compression.h"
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
    : plain_(HttpAnswer::Json(config.dump(2) + "\n")), gzipped_(CompressedFor("gzip", plain_)) {
  for (HttpAnswer* a : {&plain_, &gzipped_}) {
    a->headers.emplace_back("ETag", ContentETag(a->body));
    a->headers.emplace_back("Cache-Control", "no-cache");
    if (a == &plain_)
      a->headers.emplace_back("Vary", "Accept-Encoding");  // CompressedFor adds it to its own
  }
}

HttpAnswer ServedClientConfig::Serve(const HttpQuery& query) const {
  if (query.method != "GET" && query.method != "HEAD")
    return HttpAnswer::Text(405, "use GET");
  HttpAnswer a = AcceptedQuality(query.acceptEncoding, "gzip") > 0 ? gzipped_ : plain_;
  for (const auto& [name, value] : a.headers)
    if (name == "ETag" && value == query.ifNoneMatch) {
      a.status = 304;
      a.body.clear();
    }
  return a;
}

}  // namespace pursuit
