// libFuzzer target: arbitrary bytes as one HTTP request, parsed as a connection parses it, then
// answered by the backend's functions on a real SQLite file and by the static files, as the
// server answers it. No crash, no exception out of a handler but the ones that become a 500, and
// every answer is a status the front can send.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>
#include <variant>

#include "http/api_router.h"
#include "http/request_bytes.h"
#include "http/static_files.h"
#include "rules/game_service.h"
#include "store/database_url.h"
#include "store/sqlite_store.h"

namespace {

using namespace pursuit;

void Require(bool condition) {
  if (!condition)
    std::abort();
}

// One server for the whole run: a temporary folder with the database and a small site, a
// symbolic link out of the site among its files.
struct Backend {
  Backend()
      : dir(MakeDir()),
        store(OpenStore(ParseDatabaseUrl("sqlite:fuzz.db", dir), 1, "normal",
                        SqliteStore::kDefaultLogLimitBytes)),
        service(
            *store, RuleSettings{},
            [] {
              return std::chrono::time_point_cast<std::chrono::microseconds>(
                  std::chrono::system_clock::now());
            },
            ids),
        client(LoadClientConfig(PURSUIT_SHIPPED_CONFIG)),
        router(service, client, [] { return true; }),
        files(dir / "web") {}

  static std::filesystem::path MakeDir() {
    char pattern[] = "/tmp/pursuit-http-fuzz-XXXXXX";
    const std::filesystem::path dir = ::mkdtemp(pattern);
    std::filesystem::create_directories(dir / "web" / "sub");
    std::ofstream(dir / "web" / "index.html") << "<!doctype html>";
    std::ofstream(dir / "web" / "a.js") << "plain";
    std::ofstream(dir / "web" / "a.js.gz") << "gzipped";
    std::ofstream(dir / "web" / "sub" / "b.txt") << "b";
    std::ofstream(dir / "secret.txt") << "outside";
    std::filesystem::create_symlink(dir / "secret.txt", dir / "web" / "out.txt");
    return dir;
  }

  std::filesystem::path dir;
  IdSource ids{7};
  std::unique_ptr<Store> store;
  GameService service;
  ClientConfig client;
  ApiRouter router;
  StaticFiles files;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Backend backend;
  const auto parsed =
      ParseRequestBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  HttpAnswer answer;
  if (const auto* query = std::get_if<HttpQuery>(&parsed)) {
    try {
      auto routed = backend.router.Handle(*query);
      answer = routed ? std::move(*routed) : backend.files.Serve(*query);
    } catch (const StoreError&) {
      answer = HttpAnswer::Text(500, "internal error");  // what the front makes of it
    }
    Require(answer.body.find("outside") == std::string::npos);  // nothing from beyond the site
  } else {
    answer = std::get<HttpAnswer>(parsed);
    Require(answer.status == 400 || answer.status == 413 || answer.status == 414 ||
            answer.status == 431 || answer.status == 501);
  }
  Require(answer.status >= 200 && answer.status <= 599);
  return 0;
}
