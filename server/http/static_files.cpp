#include "http/static_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "http/accept_encoding.h"
#include "http/query_string.h"

namespace pursuit {
namespace {

// The longest name a path segment can have on the file systems we serve from.
constexpr std::size_t kMaxSegmentBytes = 255;

struct Twin {
  const char* suffix;
  const char* coding;
};
// In the order preferred when the browser takes both equally.
constexpr Twin kTwins[] = {{".br", "br"}, {".gz", "gzip"}};

// One file read whole, with its size and time from the same open descriptor.
struct ReadFile {
  std::string bytes;
  struct stat info {};
};

std::optional<ReadFile> Read(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0)
    return std::nullopt;
  ReadFile r;
  bool ok = ::fstat(fd, &r.info) == 0 && S_ISREG(r.info.st_mode);
  if (ok) {
    r.bytes.resize(static_cast<std::size_t>(r.info.st_size));
    std::size_t got = 0;
    while (ok && got < r.bytes.size()) {
      const auto n = ::read(fd, r.bytes.data() + got, r.bytes.size() - got);
      if (n < 0 && errno == EINTR)
        continue;
      ok = n > 0;  // a file cut short while read is a failed read too
      if (ok)
        got += static_cast<std::size_t>(n);
    }
  }
  ::close(fd);
  if (!ok)
    return std::nullopt;
  return r;
}

std::string ETagOf(const struct stat& info, const char* coding) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "\"%llx-%llx%s%s\"",
                static_cast<unsigned long long>(info.st_size),
                static_cast<unsigned long long>(info.st_mtim.tv_sec) * 1000000000ULL +
                    static_cast<unsigned long long>(info.st_mtim.tv_nsec),
                coding ? "-" : "", coding ? coding : "");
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

bool StaticFiles::IsContentNamed(std::string_view fileName) {
  constexpr std::size_t kHashDigits = 12;
  const auto ext = fileName.rfind('.');
  if (ext == std::string_view::npos || ext < kHashDigits + 2)
    return false;
  const auto hash = fileName.substr(ext - kHashDigits, kHashDigits);
  return fileName[ext - kHashDigits - 1] == '.' &&
         std::all_of(hash.begin(), hash.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::optional<std::filesystem::path> StaticFiles::Inside(
    const std::filesystem::path& relative) const {
  std::error_code ec;
  const auto file = std::filesystem::weakly_canonical(root_ / relative, ec);
  if (ec)
    return std::nullopt;
  const auto [rootEnd, _] = std::mismatch(root_.begin(), root_.end(), file.begin(), file.end());
  if (rootEnd != root_.end() || !std::filesystem::is_regular_file(file, ec))
    return std::nullopt;
  return file;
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
    const auto& name = part.native();
    if (name == ".." || name.find('\0') != std::string::npos || name.size() > kMaxSegmentBytes)
      return HttpAnswer::Text(404, "no such file");
  }
  const auto file = Inside(wanted);
  if (!file)
    return HttpAnswer::Text(404, "no such file");

  // The twin the browser takes best, each checked as the file itself is; the file itself
  // only when the browser takes neither twin.
  std::filesystem::path served = *file;
  const char* coding = nullptr;
  double best = 0;
  for (const auto& twin : kTwins) {
    const double q = AcceptedQuality(query.acceptEncoding, twin.coding);
    if (q <= best)
      continue;
    if (const auto twinFile = Inside(relative + twin.suffix)) {
      served = *twinFile;
      coding = twin.coding;
      best = q;
    }
  }

  auto read = Read(served);
  if (!read) {
    HttpAnswer busy = HttpAnswer::Text(503, "the file cannot be read now");
    busy.headers.emplace_back("Cache-Control", "no-store");
    busy.headers.emplace_back("Retry-After", "1");
    return busy;
  }
  HttpAnswer a;
  const std::string etag = ETagOf(read->info, coding);
  a.headers = {{"Content-Type", MediaType(*file)},
               {"ETag", etag},
               {"Cache-Control", IsContentNamed(file->filename().native())
                                     ? "public, max-age=31536000, immutable"
                                     : "no-cache"},  // revalidated each time, cheaply by ETag
               {"Vary", "Accept-Encoding"}};
  if (coding)
    a.headers.emplace_back("Content-Encoding", coding);
  if (query.ifNoneMatch == etag) {
    a.status = 304;
    return a;
  }
  a.body = std::move(read->bytes);
  return a;
}

}  // namespace pursuit
