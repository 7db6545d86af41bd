// pursuit-server: the reference backend. Reads its settings, opens the database, makes a
// certificate when it has none, writes a client configuration for itself and serves HTTPS.
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

#include "durable_file.h"
#include "http/answer_compression.h"
#include "http/api_router.h"
#include "http/challenge_listener.h"
#include "http/cores_available.h"
#include "http/descriptor_limit.h"
#include "http/https_server.h"
#include "http/metrics_listener.h"
#include "http/self_signed_certificate.h"
#include "http/served_client_config.h"
#include "http/server_certificate.h"
#include "http/static_files.h"
#include "log/server_log.h"
#include "log/server_metrics.h"
#include "log/server_totals.h"
#include "protocol/client_config.h"
#include "rules/game_service.h"
#include "server_config.h"
#include "settings_location.h"
#include "store/database_url.h"
#include "tiles/open_tile_source.h"
#include "tiles/tile_service.h"
#include "version/build_version.h"

namespace pursuit {
namespace {

// host:port that clients reach the HTTPS listener at: publicAddress, else the listen address.
std::string PublicAddress(const ServerConfig& c, unsigned short port) {
  if (!c.publicAddress.empty())
    return c.publicAddress;
  // A wildcard address can be listened on but not connected to, so loopback stands in for it; an
  // IPv6 address gets brackets, or its colons would run into the port's: ::1 with port 8443 gives
  // [::1]:8443.
  std::string host = c.listenAddress;
  if (host == "0.0.0.0" || host == "::")
    host = "127.0.0.1";
  else if (host.find(':') != std::string::npos)
    host = "[" + host + "]";
  return host + ":" + std::to_string(port);
}

// DIR/client.json: the shipped client configuration pointed at this server and its tiles,
// trusting its self-signed certificate (or the system's CAs when the operator gave one).
void WriteClientConfig(const ServerConfig& c, const nlohmann::ordered_json& doc) {
  WriteFileDurably(c.dataDir / "client.json", doc.dump(2) + "\n", 0644);
}

// The certificate and key the server serves. Its own pair is made when missing, and again when
// it cannot be used (a power cut can leave the files empty); one the operator gave is never
// replaced: the start stops and says why.
void CheckCertificate(const ServerConfig& c, const std::filesystem::path& cert,
                      const std::filesystem::path& key) {
  const bool own = c.certFile.empty();
  // Only when both files are missing is the pair made without a try; a lone certificate or key
  // goes on to the load below, whose failure replaces both.
  if (own && !std::filesystem::exists(cert) && !std::filesystem::exists(key)) {
    WriteSelfSignedCertificate(cert, key);
    Log().Info("certificate made", "made a certificate for localhost in " + cert.string(),
               {{"file", cert.string()}});
    return;
  }
  try {
    // Loaded only to see whether it can be used: the result is dropped, and the server is given
    // the paths later.
    LoadServerCertificate(cert, key);
  } catch (const CertificateError& e) {
    if (!own)
      throw SettingError(std::string(e.what()) +
                         "; it was given in the settings, so it is left as it is: put a usable "
                         "certificate and key there");
    Log().Info("certificate made",
               std::string(e.what()) + "; making a new certificate for localhost",
               {{"file", cert.string()}, {"reason", e.what()}});
    WriteSelfSignedCertificate(cert, key);
  }
}

// Descriptors the server holds besides its connections: the database, its log, the files it
// serves, the threads' wake-ups.
constexpr std::uint64_t kDescriptorsBesideConnections = 64;

// Builds everything in order of dependence: store, game service, router, tiles, then the HTTPS
// server whose callbacks hold references to them. As locals go in reverse order, the server and
// the two optional listeners end before what they refer to. A failure during the start leaves as
// an exception, which main turns into an exit code.
int Serve(const ServerConfig& c) {
  Log().SetFormat(ParseLogFormat(c.logFormat));
  const auto started = std::chrono::steady_clock::now();
  const DescriptorLimit limit = RaiseDescriptorLimit();
  std::filesystem::create_directories(c.dataDir);
  ::chmod(c.dataDir.c_str(), 0700);  // the key and every player's paths live here
  const ClientConfig client = LoadClientConfig(c.clientConfig);

  std::filesystem::path cert = c.certFile;
  std::filesystem::path key = c.keyFile;
  std::filesystem::path trusted;
  // Without a certificate from the settings the server uses its own pair, and only then is there a
  // file that clients must be told to trust; `trusted` otherwise stays empty.
  if (cert.empty()) {
    cert = c.dataDir / "cert.pem";
    key = c.dataDir / "key.pem";
    trusted = cert;
  }
  CheckCertificate(c, cert, key);

  const unsigned threads = c.threads ? c.threads : CoresAvailable();
  // Transactions run on the read and write threads, not the network ones.
  const std::size_t pgConnections =
      c.pgConnections ? c.pgConnections
                      : DefaultPgConnections(CoresAvailable(), c.readThreads + c.writeThreads);
  // The setting is in MiB and the store takes bytes: 64 << 20 is 67108864. The value is widened
  // first, so the shift is done in 64 bits and a setting of 2048 or more does not overflow.
  const std::unique_ptr<Store> opened =
      OpenStore(ParseDatabaseUrl(c.database, c.dataDir), pgConnections, c.sqliteSynchronous,
                std::int64_t{c.sqliteLogLimitMiB} << 20);
  Store& store = *opened;
  IdSource ids;
  GameService service(
      store, c.rules,
      [] {
        return std::chrono::time_point_cast<std::chrono::microseconds>(
            std::chrono::system_clock::now());
      },
      ids);
  ApiRouter router(service, client, [&store] { return store.Healthy(); });
  std::optional<StaticFiles> files;
  if (!c.staticDir.empty())
    files.emplace(c.staticDir);
  const TileService tiles(OpenTileSource(
      c.tiles, {c.dataDir,
                [&store, &c] {
                  std::vector<PlayArea> areas;
                  const auto lobbySince =
                      std::chrono::system_clock::now() -
                      std::chrono::seconds(static_cast<long long>(c.rules.lobbyExpiry));
                  store.Read([&](StoreTransaction& t) {
                    areas = t.ListPlayAreas(
                        std::chrono::time_point_cast<std::chrono::microseconds>(lobbySince));
                  });
                  return areas;
                },
                [](const std::string& line) { Log().Error("tile upstream", line); }}));
  // The page's copy names no host: its tiles come from wherever it was served.
  std::optional<ServedClientConfig> servedClient;

  const auto pathOf = [](const HttpQuery& q) {
    // Without a '?' find returns npos, and substr then keeps the whole target. The view points
    // into the query and must not outlive it.
    return std::string_view(q.target).substr(0, q.target.find('?'));
  };
  // The order decides who answers: the router first, then the tiles, then /client.json ahead of
  // the static files, so that a file of that name in staticDir never hides the server's own copy.
  // Without staticDir, what is left gets a 404. Only the router's answers are compressed here.
  const auto answer = [&](const HttpQuery& q) {
    if (auto a = router.Handle(q))
      return CompressedFor(q.acceptEncoding, std::move(*a));
    if (IsTilePath(pathOf(q)))
      return tiles.Serve(q);
    // `servedClient` must hold a value by the time a request comes here; it is filled below, once
    // the port is known and before Run.
    if (pathOf(q) == "/client.json")
      return servedClient->Serve(q);
    if (files)
      return files->Serve(q);
    return HttpAnswer::Text(404, "no such function");
  };
  const auto count = [&](const HttpQuery& q, int status,
                         std::chrono::steady_clock::time_point began) {
    const std::string_view function = router.FunctionOf(q);
    // The label comes from this fixed choice, not from the path, so unknown paths cannot add
    // series. With staticDir set, whatever is neither a function nor a tile counts as "static",
    // /client.json included.
    Metrics().CountRequest(
        !function.empty()       ? function
        : IsTilePath(pathOf(q)) ? "tiles"
        : files                 ? "static"
                                : "none",
        status, std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
  };
  HttpsServer server(
      c.listenAddress, c.listenPort, cert, key,
      [&](const HttpQuery& q) {
        const auto began = std::chrono::steady_clock::now();
        HttpAnswer a = answer(q);
        count(q, a.status, began);
        return a;
      },
      [&router, readsInline = store.ReadsNeverWait(),
       writesInline = store.WritesNeverWait()](const HttpQuery& q) {
        // Asked first, since such a request is also a write and would otherwise take the write
        // pool. The two store properties were read once, when this lambda was made.
        if (writesInline && router.AnswersLater(q))
          return HttpsServer::RunOn::answeredLater;
        const auto effect = router.EffectOf(q);
        if (effect == ApiRouter::Effect::writes)
          return HttpsServer::RunOn::writePool;  // there a write that answers later waits for it
        // A read may run on the network thread only when the store never makes it wait, as a
        // blocked network thread would hold up its other connections.
        if (effect == ApiRouter::Effect::reads && readsInline)
          return HttpsServer::RunOn::networkThread;
        return HttpsServer::RunOn::readPool;  // static files and the health check read files
      },
      [&](const HttpQuery& q, HttpsServer::Reply reply) {
        // The callback carries the start time and the reply along, as HandleLater may return
        // before the commit. It holds the query by reference, so the query must live until the
        // reply. A failure counts as 500 and its answer is passed on uncompressed, beside the
        // error.
        const auto began = std::chrono::steady_clock::now();
        router.HandleLater(
            q, [&, began, reply = std::move(reply)](std::exception_ptr error, HttpAnswer a) {
              if (!error)
                a = CompressedFor(q.acceptEncoding, std::move(a));
              count(q, error ? 500 : a.status, began);
              reply(error, std::move(a));
            });
      },
      AddressRanges(c.proxyProtocolFrom));
  // Asked from the server, not the settings, so that the port it really listens on goes into the
  // configurations, links and log.
  const unsigned short port = server.port();
  const std::string address = PublicAddress(c, port);
  // The file on disk is for clients started from it, so its tile addresses are absolute and it
  // names the certificate to trust; the served copy below gets neither.
  WriteClientConfig(
      c, ClientConfigForServer(c.clientConfig, address, router.basePath(), trusted.string(),
                               tiles.ClientMap("https://" + address)));
  servedClient.emplace(
      ClientConfigForServer(c.clientConfig, address, router.basePath(), "", tiles.ClientMap("")));
  std::optional<ChallengeListener> challenges;
  if (!c.httpAddress.empty()) {
    // certbot --webroot writes its challenges here; others must be able to read them.
    std::filesystem::create_directories(c.dataDir / "acme");
    challenges.emplace(c.httpAddress, c.httpPort, c.dataDir / "acme",
                       "https://" + PublicAddress(c, port));
    const std::string http = "http://" + c.httpAddress + ":" + std::to_string(challenges->port());
    Log().Info("challenges",
               "listening on " + http + " for ACME challenges, in " + (c.dataDir / "acme").string(),
               {{"url", http}, {"webroot", (c.dataDir / "acme").string()}});
  }

  std::optional<MetricsListener> metrics;
  if (!c.metricsAddress.empty()) {
    const DatabaseUrl db = ParseDatabaseUrl(c.database, c.dataDir);
    // Runs at each scrape. `db` is captured by value since the local ends with this block, while
    // the store and server are captured by reference and outlive the listener.
    metrics.emplace(c.metricsAddress, c.metricsPort, [&store, &server, db] {
      MetricGauges g;
      store.Read([&g](StoreTransaction& t) {
        const GameCounts n = t.CountGames();
        g.gamesOpen = n.open;
        g.gamesRunning = n.running;
        g.playersInRunningGames = n.playersRunning;
      });
      if (db.kind == DatabaseUrl::Kind::sqlite) {
        std::error_code ec;
        // SQLite keeps its write-ahead log beside the database under the same name plus -wal. The
        // file may be absent, so the error_code form is used: 0 is reported instead of an
        // exception, and -1 remains for PostgreSQL.
        const auto bytes = std::filesystem::file_size(db.sqliteFile.string() + "-wal", ec);
        g.sqliteLogBytes = ec ? 0 : static_cast<std::int64_t>(bytes);
      }
      g.openConnections = static_cast<std::int64_t>(server.openConnections());
      g.descriptors = static_cast<std::int64_t>(OpenDescriptors());
      return g;
    });
    const std::string url = "http://" + c.metricsAddress + ":" + std::to_string(metrics->port());
    Log().Info("metrics", "metrics on " + url + "/metrics", {{"url", url + "/metrics"}});
  }

  const auto cleanUp = [&service] {
    if (const auto n = service.DeleteOldGames())
      Log().Info("games deleted", "deleted " + std::to_string(n) + " old games and expired lobbies",
                 {{"games", n}});
  };
  // Run once by hand so that what expired while the server was down goes before it serves.
  cleanUp();
  server.Every(std::chrono::hours(1), cleanUp);

  server.Every(std::chrono::minutes(1), [] { Totals().LogAndReset("minute"); });

  // The subtraction is unsigned and would wrap, hence the comparison first: with a limit of 1024
  // and 20 descriptors open it gives 940, with a limit of 80 it gives 0.
  const std::uint64_t connections =
      limit.now > OpenDescriptors() + kDescriptorsBesideConnections
          ? limit.now - OpenDescriptors() - kDescriptorsBesideConnections
          : 0;
  Log().Info("descriptors",
             "descriptors: soft limit " + std::to_string(limit.before) + " raised to " +
                 std::to_string(limit.now) + ", room for about " + std::to_string(connections) +
                 " connections",
             {{"limitFound", limit.before}, {"limit", limit.now}, {"connections", connections}});
  const std::string url = "https://" + c.listenAddress + ":" + std::to_string(port);
  const std::string database = RedactedDatabaseUrl(c.database);
  std::string proxies;
  for (const std::string& p : c.proxyProtocolFrom)
    proxies += (proxies.empty() ? "; client addresses from the PROXY headers of " : ", ") + p;
  Log().Info("started",
             "listening on " + url + " with " + std::to_string(threads) + " threads; data in " +
                 c.dataDir.string() + "; database " + database + proxies,
             {{"url", url},
              {"threads", threads},
              {"readThreads", c.readThreads},
              {"writeThreads", c.writeThreads},
              {"pgConnections", pgConnections},
              {"proxyProtocolFrom", c.proxyProtocolFrom},
              {"dataDir", c.dataDir.string()},
              {"database", database},
              {"staticDir", c.staticDir.string()}});
  Log().Info("client configuration", "client configuration " + (c.dataDir / "client.json").string(),
             {{"file", (c.dataDir / "client.json").string()}});
  server.Run(threads, c.readThreads, c.writeThreads);
  // A report answered later may still wait for its commit after the stop's grace: it is
  // answered before the server and the router it answers through go. The same wait as for a
  // write on the write threads before.
  if (store.WritesNeverWait())
    store.AwaitWrites();
  Totals().LogAndReset("part of a minute");
  Log().FlushRepeats(true);
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started)
          .count();
  Log().Info("stopped", "stopped after " + std::to_string(seconds) + " s", {{"seconds", seconds}});
  return 0;
}

}  // namespace
}  // namespace pursuit

// Exit codes: 0 after a normal stop, a help or a version request, 2 for settings, a client
// configuration or a tile source that cannot be used, 1 for other failures. Reading the settings
// has its own try block, so `config` outlives it and Serve starts only with settings that passed.
int main(int argc, char** argv) {
  using namespace pursuit;
  if (PrintVersionIfAsked(argc, argv, "pursuit-server"))
    return 0;
  ServerConfig config;
  try {
    const CommandLine line = ParseCommandLine({argv + 1, argv + argc});
    if (line.help) {
      std::cout << kUsage;
      return 0;
    }
    config = LoadServerConfig(line.config.value_or(DefaultSettingsFile(
                                  RunningProgram(argv[0]), PURSUIT_SETTINGS_FROM_BINDIR)),
                              line, std::getenv);
    // Checked before Serve, which creates directories and may make a certificate, so a wrong path
    // leaves nothing behind.
    if (!std::filesystem::exists(config.clientConfig))
      throw SettingError("client configuration " + config.clientConfig.string() +
                         " does not exist");
  } catch (const SettingError& e) {
    std::cerr << "pursuit-server: " << e.what() << "\n";
    return 2;
  }
  try {
    return Serve(config);
  } catch (const SettingError& e) {
    std::cerr << "pursuit-server: " << e.what() << "\n";
    return 2;
  } catch (const ConfigError& e) {
    std::cerr << "pursuit-server: " << e.what() << "\n";
    return 2;
  } catch (const TileSourceError& e) {
    std::cerr << "pursuit-server: " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "pursuit-server: " << e.what() << "\n";
    return 1;
  }
}
