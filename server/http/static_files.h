// The browser front end's files from one folder: their media types (application/wasm
// included), an ETag for revalidation, and the precompressed ".br" or ".gz" twin when the
// browser takes it. Names that carry their content's hash are cached for good. Nothing
// outside the folder can be named, through a twin or a symlink either.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "http/http_exchange.h"

namespace pursuit {

class StaticFiles {
 public:
  explicit StaticFiles(const std::filesystem::path& root);

  // 404 for a file that is not there, 304 when the browser's copy is current, 503 with no
  // ETag when the file is there but cannot be read now (out of descriptors, for instance).
  HttpAnswer Serve(const HttpQuery& query) const;

  static const char* MediaType(const std::filesystem::path& file);

  // Whether a file name carries its content's hash, as the site's build writes them:
  // "name.0123456789ab.ext", twelve lowercase hex digits before the extension.
  static bool IsContentNamed(std::string_view fileName);

 private:
  // The regular file the relative path names, after every symlink, if it lies in the folder.
  std::optional<std::filesystem::path> Inside(const std::filesystem::path& relative) const;

  std::filesystem::path root_;
};

}  // namespace pursuit
