#include "http/static_files.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string_view>

#include "http/query_string.h"

namespace pursuit {
namespace {

bool AcceptsGzip(std::string_view acceptEncoding) {
  // Enough for every browser: "gzip" listed without "q=0".
  const auto at = acceptEncoding.find("gzip");
  if (at == std::string_view::npos)
    return false;
  const auto next = acceptEncoding.find(',', at);
  const auto entry = acceptEncoding.substr(at, next == std::string_view::npos ? next : next - at);
  return entry.find("q=0") == std::string_view::npos ||
         entry.find("q=0.") != std::string_view::npos;
}

std::string ETagOf(const std::filesystem::path& file, bool gzip) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  const auto time = std::filesystem::last_write_time(file, ec).time_since_epoch().count();
  char buffer[80];
  std::snprintf(buffer, sizeof buffer, "\"%llx-%llx%s\"", static_cast<unsigned long long>(size),
                static_cast<unsigned long long>(time), gzip ? "-gz" : "");
  return buffer;
}

}  // namespace

StaticFiles::StaticFiles(const std::filesystem::path& root)
    : root_(std::filesystem::weakly_canonical(root)) {}

const char* StaticFiles::MediaType(const std::filesystem::path& file) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json; charset=utf-8"},
      {".webmanifest", "application/manifest+json"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".txt", "text/plain; charset=utf-8"},
      {".map", "application/json; charset=utf-8"},
  };
  const std::string ext = file.extension().string();
  for (const auto& [e, type] : kTypes)
    if (ext == e)
      return type;
  return "application/octet-stream";
}

HttpAnswer StaticFiles::Serve(const HttpQuery& query) const {
  if (query.method != "GET" && query.method != "HEAD")
    return HttpAnswer::Text(405, "use GET");
  const auto target = SplitRequestTarget(query.target);
  if (!target || target->path.empty() || target->path.front() != '/')
    return HttpAnswer::Text(400, "malformed path");
  std::string relative = target->path.substr(1);
  if (relative.empty() || relative.back() == '/')
    relative += "index.html";
  const std::filesystem::path wanted(relative);
  for (const auto& part : wanted) {
    if (part == ".." || part.string().find('\0') != std::string::npos)
      return HttpAnswer::Text(404, "no such file");
  }
  const auto file = std::filesystem::weakly_canonical(root_ / wanted);
  const auto [rootEnd, _] = std::mismatch(root_.begin(), root_.end(), file.begin(), file.end());
  std::error_code ec;
  if (rootEnd != root_.end() || !std::filesystem::is_regular_file(file, ec))
    return HttpAnswer::Text(404, "no such file");

  std::filesystem::path served = file;
  const auto gz = std::filesystem::path(file.string() + ".gz");
  const bool gzip = AcceptsGzip(query.acceptEncoding) && std::filesystem::is_regular_file(gz, ec);
  if (gzip)
    served = gz;
  HttpAnswer a;
  const std::string etag = ETagOf(served, gzip);
  a.headers = {{"Content-Type", MediaType(file)},
               {"ETag", etag},
               {"Cache-Control", "no-cache"},  // revalidated each time, cheaply by ETag
               {"Vary", "Accept-Encoding"}};
  if (gzip)
    a.headers.emplace_back("Content-Encoding", "gzip");
  if (query.ifNoneMatch == etag) {
    a.status = 304;
    return a;
  }
  std::ifstream in(served, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  a.body = std::move(bytes).str();
  return a;
}

}  // namespace pursuit
