#include "server_config.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "http/address_ranges.h"
#include "store/database_url.h"

namespace pursuit {

const char* const kUsage =
    "usage: pursuit-server [--listen ADDR:PORT] [--listen-http ADDR:PORT] [--data DIR]\n"
    "                      [--config FILE] [--static DIR] [--cert FILE --key FILE]\n"
    "                      [--database URL] [--listen-metrics ADDR:PORT] [--version]\n"
    "\n"
    "  --listen ADDR:PORT  address to serve HTTPS on (default from the config: 127.0.0.1:8443)\n"
    "  --listen-http ADDR:PORT\n"
    "                      plain HTTP (port 80 for ACME): answers certbot's challenges from\n"
    "                      DIR/acme (certbot certonly --webroot -w DIR/acme), sends all else\n"
    "                      to HTTPS (default from the config: none)\n"
    "  --listen-metrics ADDR:PORT\n"
    "                      plain HTTP for Prometheus: GET /metrics, nothing else (default\n"
    "                      from the config: none; installed: 127.0.0.1:9464)\n"
    "  --data DIR          database, certificate and client.json (default\n"
    "                      $XDG_DATA_HOME/pursuit or ~/.local/share/pursuit)\n"
    "  --config FILE       the server's settings (default server.json beside the program,\n"
    "                      else the installed etc/pursuit/server.json)\n"
    "  --static DIR        serve the browser front end's files from DIR\n"
    "  --cert FILE --key FILE\n"
    "                      PEM certificate chain and key; without them a self-signed one for\n"
    "                      localhost and 127.0.0.1 is made in the data folder\n"
    "  --database URL      sqlite:PATH (default sqlite:pursuit.db, a relative PATH being in\n"
    "                      the data folder) or postgresql://USER:PASSWORD@HOST:PORT/DB, the\n"
    "                      database that several instances share\n"
    "\n"
    "On start it writes DIR/client.json, a client configuration for this server:\n"
    "  pursuit-headless --config DIR/client.json\n";

namespace {

using nlohmann::json;

[[noreturn]] void Fail(const std::string& what) {
  throw SettingError(what);
}

const json& Member(const json& object, const std::string& where, const char* name) {
  const auto it = object.find(name);
  if (it == object.end())
    Fail(where + name + ": missing");
  return *it;
}

std::string Text(const json& o, const std::string& where, const char* name) {
  const json& v = Member(o, where, name);
  if (!v.is_string())
    Fail(where + name + ": expected a string");
  return v.get<std::string>();
}

double Number(const json& o, const std::string& where, const char* name, double min, double max) {
  const json& v = Member(o, where, name);
  if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < min ||
      v.get<double>() > max)
    Fail(where + name + ": expected a number from " + std::to_string(min) + " to " +
         std::to_string(max));
  return v.get<double>();
}

std::vector<std::string> Texts(const json& o, const std::string& where, const char* name) {
  const json& v = Member(o, where, name);
  if (!v.is_array())
    Fail(where + name + ": expected a list of strings");
  std::vector<std::string> texts;
  for (const json& item : v) {
    if (!item.is_string())
      Fail(where + name + ": expected a list of strings");
    texts.push_back(item.get<std::string>());
  }
  return texts;
}

int Whole(const json& o, const std::string& where, const char* name, int min, int max) {
  const json& v = Member(o, where, name);
  if (!v.is_number_integer() || v.get<long long>() < min || v.get<long long>() > max)
    Fail(where + name + ": expected a whole number from " + std::to_string(min) + " to " +
         std::to_string(max));
  return v.get<int>();
}

// `where` is the prefix of every key named: "FILE: " or "FILE: rules.".
void OnlyKeys(const json& o, const std::string& where, const std::set<std::string>& keys) {
  if (!o.is_object())
    Fail(where + "expected an object");
  for (const auto& [k, _] : o.items())
    if (!keys.count(k))
      Fail(where + k + ": unknown key");
}

std::filesystem::path Resolve(const std::filesystem::path& base, const std::string& p) {
  if (p.empty())
    return {};
  return std::filesystem::path(p).is_absolute() ? std::filesystem::path(p) : base / p;
}

RuleSettings ReadRules(const json& r, const std::string& file) {
  const std::string w = file + ": rules.";
  OnlyKeys(r, w,
           {"catchDistance", "catchFreshness", "deathAfterOutside", "silentAfter", "bombArmDelay",
            "bombRadius", "bombArmedFor", "bombInterval", "bombsPerGame", "pingLifetime",
            "lobbyExpiry", "pathRetentionDays", "createLimit", "createWindow",
            "createLimitPerAddress", "nearbyRadius", "nearbyLimit", "pathTolerance"});
  RuleSettings s;
  s.catchDistance = Number(r, w, "catchDistance", 0, 10000);
  s.catchFreshness = Number(r, w, "catchFreshness", 0, 3600);
  s.deathAfterOutside = Number(r, w, "deathAfterOutside", 0, 86400);
  s.silentAfter = Number(r, w, "silentAfter", 1, 86400);
  s.bombArmDelay = Number(r, w, "bombArmDelay", 0, 3600);
  s.bombRadius = Number(r, w, "bombRadius", 0, 10000);
  s.bombArmedFor = Number(r, w, "bombArmedFor", 0, 3600);
  s.bombInterval = Number(r, w, "bombInterval", 1, 86400);
  s.bombsPerGame = Whole(r, w, "bombsPerGame", 0, 100);
  s.pingLifetime = Number(r, w, "pingLifetime", 1, 3600);
  s.lobbyExpiry = Number(r, w, "lobbyExpiry", 60, 30 * 86400);
  s.pathRetentionDays = Number(r, w, "pathRetentionDays", 0, 36500);
  s.createLimit = Whole(r, w, "createLimit", 1, 100000);
  s.createWindow = Number(r, w, "createWindow", 1, 86400);
  s.createLimitPerAddress = Whole(r, w, "createLimitPerAddress", 1, 1000000);
  s.nearbyRadius = Number(r, w, "nearbyRadius", 1, 1e7);
  s.nearbyLimit = Whole(r, w, "nearbyLimit", 1, 1000);
  s.pathTolerance = Number(r, w, "pathTolerance", 0, 1000);
  return s;
}

TileSettings ReadTiles(const json& t, const std::string& file, const std::filesystem::path& base) {
  const std::string w = file + ": tiles.";
  OnlyKeys(t, w, {"mbtiles", "upstream"});
  TileSettings s;
  s.mbtiles = Resolve(base, Text(t, w, "mbtiles"));
  const json& u = Member(t, w, "upstream");
  const std::string wu = w + "upstream.";
  OnlyKeys(
      u, wu,
      {"urlTemplate", "apiKey", "contact", "attribution", "minZoom", "maxZoom", "cacheMegabytes"});
  UpstreamSettings& up = s.upstream;
  up.urlTemplate = Text(u, wu, "urlTemplate");
  up.apiKey = Text(u, wu, "apiKey");
  up.contact = Text(u, wu, "contact");
  up.attribution = Text(u, wu, "attribution");
  up.minZoom = Whole(u, wu, "minZoom", 0, 22);
  up.maxZoom = Whole(u, wu, "maxZoom", up.minZoom, 22);
  up.cacheBytes = static_cast<std::uint64_t>(Whole(u, wu, "cacheMegabytes", 1, 1 << 20)) << 20;
  if (up.urlTemplate.empty())
    return s;
  const std::string& url = up.urlTemplate;
  if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0)
    Fail(wu + "urlTemplate: expected an http:// or https:// address");
  for (const char* part : {"{z}", "{x}", "{y}"})
    if (url.find(part) == std::string::npos)
      Fail(wu + "urlTemplate: expected " + part + " in it");
  if (url.find_first_of(" \"\\<>\r\n\t") != std::string::npos)
    Fail(wu + "urlTemplate: characters that need encoding");
  if ((url.find("{key}") != std::string::npos) == up.apiKey.empty())
    Fail(wu + "apiKey: given exactly when urlTemplate has {key}");
  // The key goes into the address as it is: only characters that need no encoding.
  if (up.apiKey.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                  "0123456789-._~") != std::string::npos)
    Fail(wu + "apiKey: letters, digits, \"-\", \".\", \"_\" and \"~\" only");
  if (up.contact.empty() || up.contact.find_first_of("\r\n()") != std::string::npos)
    Fail(wu + "contact: an address the tile service can reach the operator at");
  return s;
}

}  // namespace

void ParseListen(const std::string& text, std::string& address, unsigned short& port,
                 const std::string& name) {
  const auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size())
    Fail(name + ": expected ADDR:PORT, got \"" + text + "\"");
  address = text.substr(0, colon);
  if (address.size() > 2 && address.front() == '[' && address.back() == ']')
    address = address.substr(1, address.size() - 2);
  const std::string digits = text.substr(colon + 1);
  if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos ||
      std::stoi(digits) > 65535)
    Fail(name + ": bad port \"" + digits + "\"");
  port = static_cast<unsigned short>(std::stoi(digits));
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      line.help = true;
      continue;
    }
    const auto value = [&]() -> std::string {
      if (i + 1 >= args.size() || args[i + 1].empty())
        Fail(a + ": needs a value");
      return args[++i];
    };
    if (a == "--listen")
      line.listen = value();
    else if (a == "--listen-http")
      line.listenHttp = value();
    else if (a == "--listen-metrics")
      line.listenMetrics = value();
    else if (a == "--data")
      line.data = value();
    else if (a == "--config")
      line.config = value();
    else if (a == "--static")
      line.staticDir = value();
    else if (a == "--cert")
      line.cert = value();
    else if (a == "--key")
      line.key = value();
    else if (a == "--database")
      line.database = value();
    else
      Fail("unknown argument \"" + a + "\" (see --help)");
  }
  if (line.cert.has_value() != line.key.has_value())
    Fail("--cert and --key go together");
  return line;
}

ServerConfig LoadServerConfig(const std::filesystem::path& file, const CommandLine& line,
                              const std::function<const char*(const char*)>& environment) {
  std::ifstream in(file);
  if (!in)
    Fail(file.string() + ": cannot be read");
  const json doc = json::parse(in, nullptr, false);
  if (doc.is_discarded())
    Fail(file.string() + ": not valid JSON");
  const std::string f = file.string();
  const std::string w = f + ": ";
  OnlyKeys(doc, w,
           {"listen",
            "listenHttp",
            "listenMetrics",
            "dataDir",
            "clientConfig",
            "staticDir",
            "certFile",
            "keyFile",
            "publicAddress",
            "database",
            "sqliteSynchronous",
            "sqliteLogLimitMiB",
            "threads",
            "readThreads",
            "writeThreads",
            "pgConnections",
            "proxyProtocolFrom",
            "logFormat",
            "minClientVersion",
            "rules",
            "tiles"});
  const auto base = std::filesystem::absolute(file).parent_path();
  ServerConfig c;
  ParseListen(line.listen.value_or(Text(doc, w, "listen")), c.listenAddress, c.listenPort);
  if (const std::string http = line.listenHttp.value_or(Text(doc, w, "listenHttp")); !http.empty())
    ParseListen(http, c.httpAddress, c.httpPort, "listenHttp");
  if (const std::string metrics = line.listenMetrics.value_or(Text(doc, w, "listenMetrics"));
      !metrics.empty())
    ParseListen(metrics, c.metricsAddress, c.metricsPort, "listenMetrics");
  c.dataDir = Resolve(base, Text(doc, w, "dataDir"));
  c.clientConfig = Resolve(base, Text(doc, w, "clientConfig"));
  c.staticDir = Resolve(base, Text(doc, w, "staticDir"));
  c.certFile = Resolve(base, Text(doc, w, "certFile"));
  c.keyFile = Resolve(base, Text(doc, w, "keyFile"));
  c.publicAddress = Text(doc, w, "publicAddress");
  c.database = line.database.value_or(Text(doc, w, "database"));
  c.sqliteSynchronous = Text(doc, w, "sqliteSynchronous");
  if (c.sqliteSynchronous != "full" && c.sqliteSynchronous != "normal")
    Fail(w + "sqliteSynchronous: \"full\" or \"normal\"");
  c.sqliteLogLimitMiB = Whole(doc, w, "sqliteLogLimitMiB", 1, 65536);
  c.logFormat = Text(doc, w, "logFormat");
  if (c.logFormat != "text" && c.logFormat != "json")
    Fail(w + "logFormat: \"text\" or \"json\"");
  c.threads = static_cast<unsigned>(Whole(doc, w, "threads", 0, 1024));
  c.readThreads = static_cast<unsigned>(Whole(doc, w, "readThreads", 1, 1024));
  c.writeThreads = static_cast<unsigned>(Whole(doc, w, "writeThreads", 1, 4096));
  c.pgConnections = static_cast<unsigned>(Whole(doc, w, "pgConnections", 0, 4096));
  c.proxyProtocolFrom = Texts(doc, w, "proxyProtocolFrom");
  try {
    AddressRanges{c.proxyProtocolFrom};
  } catch (const std::invalid_argument& e) {
    Fail(w + "proxyProtocolFrom: " + e.what());
  }
  c.rules = ReadRules(Member(doc, w, "rules"), f);
  c.tiles = ReadTiles(Member(doc, w, "tiles"), f, base);
  c.rules.minClientVersion = Text(doc, w, "minClientVersion");
  if (c.rules.minClientVersion.empty() ||
      c.rules.minClientVersion.find_first_not_of("0123456789.") != std::string::npos)
    Fail(w + "minClientVersion: a dotted version such as 1.03");
  if (c.certFile.empty() != c.keyFile.empty())
    Fail(w + "certFile and keyFile go together");

  if (line.data)
    c.dataDir = std::filesystem::absolute(*line.data);
  if (line.staticDir)
    c.staticDir = std::filesystem::absolute(*line.staticDir);
  if (line.cert) {
    c.certFile = std::filesystem::absolute(*line.cert);
    c.keyFile = std::filesystem::absolute(*line.key);
  }
  if (c.dataDir.empty()) {
    const char* xdg = environment("XDG_DATA_HOME");
    const char* home = environment("HOME");
    if (xdg && *xdg)
      c.dataDir = std::filesystem::path(xdg) / "pursuit";
    else if (home && *home)
      c.dataDir = std::filesystem::path(home) / ".local/share/pursuit";
    else
      Fail("no data folder: set --data, XDG_DATA_HOME or HOME");
  }
  try {
    ParseDatabaseUrl(c.database, c.dataDir);
  } catch (const DatabaseUrlError& e) {
    Fail(std::string(line.database ? "--database: " : w + "database: ") + e.what());
  }
  if (!c.staticDir.empty() && !std::filesystem::is_directory(c.staticDir))
    Fail("static folder " + c.staticDir.string() + " does not exist");
  return c;
}

}  // namespace pursuit
