// The browser front end's files from one folder: their media types (application/wasm
// included), an ETag for revalidation, and the precompressed ".gz" twin when the browser
// takes gzip. Nothing outside the folder can be named.
#pragma once

#include <filesystem>

#include "http/http_exchange.h"

namespace pursuit {

class StaticFiles {
 public:
  explicit StaticFiles(const std::filesystem::path& root);

  // 404 for a file that is not there, 304 when the browser's copy is current.
  HttpAnswer Serve(const HttpQuery& query) const;

  static const char* MediaType(const std::filesystem::path& file);

 private:
  std::filesystem::path root_;
};

}  // namespace pursuit
