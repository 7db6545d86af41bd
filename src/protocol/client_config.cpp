#include "protocol/client_config.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include "protocol/utf8_text.h"

namespace pursuit {
namespace {

using nlohmann::json;

class Reader {
 public:
  explicit Reader(std::string file) : file_(std::move(file)) {}

  // An empty key leaves that part out, for errors that concern the whole file. As this never
  // returns, code after a failed check can rely on the check having passed.
  [[noreturn]] void Fail(const std::string& key, const std::string& what) const {
    throw ConfigError(file_ + ": " + (key.empty() ? "" : key + ": ") + what);
  }

  // The object at `key`, with exactly the members named, and any of the optional ones.
  const json& Object(const json& value, const std::string& key,
                     const std::set<std::string>& members,
                     const std::set<std::string>& optional = {}) const {
    if (!value.is_object())
      Fail(key, "expected an object");
    for (const auto& [name, _] : value.items()) {
      if (!members.count(name) && !optional.count(name))
        Fail(Join(key, name), "unknown key");
    }
    for (const auto& name : members) {
      if (!value.contains(name))
        Fail(Join(key, name), "missing");
    }
    return value;
  }

  std::string String(const json& parent, const std::string& key, const std::string& name) const {
    const json& v = parent.at(name);
    if (!v.is_string())
      Fail(Join(key, name), "expected a string");
    return v.get<std::string>();
  }

  long long Integer(const json& parent, const std::string& key, const std::string& name,
                    long long min, long long max) const {
    const json& v = parent.at(name);
    // The type test comes first because get would throw the JSON library's own exception on a
    // string. A number written 5.0 counts as floating point and is refused. An unsigned value too
    // big for long long turns negative, as 18446744073709551615 becomes -1, so it falls below min
    // as long as callers pass a min of 0 or more.
    if (!v.is_number_integer() || v.get<long long>() < min || v.get<long long>() > max)
      Fail(Join(key, name),
           "expected a whole number from " + std::to_string(min) + " to " + std::to_string(max));
    return v.get<long long>();
  }

  // A poll period: below a hundredth of a second the poll test stops telling periods apart,
  // above a day it never comes round.
  double Interval(const json& parent, const std::string& key, const std::string& name) const {
    const json& v = parent.at(name);
    // Whole numbers pass as well, so 1 reads as 1.0. Both bounds are included.
    if (!v.is_number() || !(v.get<double>() >= 0.01 && v.get<double>() <= 86400))
      Fail(Join(key, name), "expected a number of seconds from 0.01 to 86400");
    return v.get<double>();
  }

  bool Boolean(const json& parent, const std::string& key, const std::string& name) const {
    const json& v = parent.at(name);
    if (!v.is_boolean())
      Fail(Join(key, name), "expected true or false");
    return v.get<bool>();
  }

  static std::string Join(const std::string& key, const std::string& name) {
    return key.empty() ? name : key + "." + name;
  }

 private:
  std::string file_;
};

// AzureFunction::Build writes the function name and the keys into the URL without encoding, so
// they may hold only characters that need none. The empty string is refused too.
bool IsUrlSafe(const std::string& s) {
  for (const char c : s) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '.' || c == '_' || c == '~';
    if (!ok)
      return false;
  }
  return !s.empty();
}

// Every member is optional; the body limit follows the players limit unless it is given.
void ReadLimits(const Reader& in, const json& doc, ClientConfig& c) {
  if (!doc.contains("limits"))
    return;
  const json& limits = doc.at("limits");
  in.Object(limits, "limits", {},
            {"players", "items", "pings", "pathPoints", "parameters", "bodyBytes"});
  auto read = [&](const char* name, std::size_t& out, long long max) {
    if (limits.contains(name))
      out = static_cast<std::size_t>(in.Integer(limits, "limits", name, 1, max));
  };
  read("players", c.limits.players, 100000);
  read("items", c.limits.items, 1000000);
  read("pings", c.limits.pings, 1000000);
  read("pathPoints", c.limits.pathPoints, 100000000);
  read("parameters", c.limits.parameters, 1000000);
  c.maxBodyBytes = c.limits.players * kBodyBytesPerPlayer;
  read("bodyBytes", c.maxBodyBytes, 1LL << 32);
}

// Scheme, host and path only: no user name or password (they would be sent to every function
// and shown in every error line), no query or fragment (the function name and its query follow
// the base), nothing that needs encoding.
std::optional<std::string> BaseUrlProblem(const std::string& url) {
  // rfind with position 0 tests the prefix only. The result is the prefix's length, 0 when neither
  // scheme matches; the comparison is case-sensitive.
  const std::size_t scheme = url.rfind("https://", 0) == 0  ? 8
                             : url.rfind("http://", 0) == 0 ? 7
                                                            : 0;
  if (scheme == 0 || url.size() == scheme || url.back() == '/')
    return "expected an http:// or https:// address without a trailing /";
  for (const char c : url) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b >= 0x7F)
      return "expected an address without spaces, line breaks or other characters that need "
             "encoding";
  }
  const std::string rest = url.substr(scheme);
  if (rest.find('@') != std::string::npos)
    return "expected an address without a user name or password";
  if (rest.find_first_of("?#") != std::string::npos)
    return "expected an address without a query (?) or fragment (#)";
  if (rest.front() == '/' || rest.front() == ':')
    return "expected a host name after the scheme";
  return std::nullopt;
}

// Parses the text, naming the dotted key of a number out of range and refusing a key given twice
// in one object (the parser would silently keep the last one).
json ParseNamingKeys(const Reader& in, std::string_view text) {
  struct Level {
    bool object = false;
    std::string key;
    std::set<std::string> seen;
  };
  // One entry for each object or array that is still open, the innermost last, each object holding
  // the key last read in it. It lives outside the try block so that path() still works in the
  // catch branches.
  std::vector<Level> levels;
  auto path = [&levels] {
    std::string p;
    for (const Level& l : levels) {
      // Arrays add nothing to the path, so a bad number inside a list is reported under the list's
      // own key, such as functions.getItems.parameters.
      if (l.object && !l.key.empty())
        p += (p.empty() ? "" : ".") + l.key;
    }
    return p;
  };
  const json::parser_callback_t track = [&](int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
        levels.push_back({true, "", {}});
        break;
      case json::parse_event_t::array_start:
        levels.push_back({false, "", {}});
        break;
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end:
        if (!levels.empty())
          levels.pop_back();
        break;
      case json::parse_event_t::key: {
        // A key event occurs only inside an open object, so there is a last level. Each level has
        // its own set, which lets "name" recur in every function entry but not twice in one.
        Level& l = levels.back();
        l.key = parsed.get<std::string>();
        // The ConfigError thrown here passes through both catch branches below, since it is not a
        // JSON library exception.
        if (!l.seen.insert(l.key).second)
          in.Fail(path(), "given twice; keep one");
        break;
      }
      case json::parse_event_t::value:
        break;
    }
    // Returning true keeps the element; false would drop it from the document.
    return true;
  };
  // The out_of_range branch has to precede the general one, its base class. For a timeout of 1e999
  // in getItems, the levels still hold the keys leading there, so the error names
  // functions.getItems.timeout.
  try {
    return json::parse(text, track);
  } catch (const json::out_of_range& e) {
    in.Fail(path(), std::string("the number is out of range: ") + e.what());
  } catch (const json::exception& e) {
    // The parser quotes what it last read, which may be the stray byte itself.
    in.Fail("", "not valid JSON: " + ToUtf8Text(e.what()));
  }
}

FunctionConfig ReadFunction(const Reader& in, const json& value, const std::string& key,
                            const RequestObjectSpec& spec, const Link& base,
                            const AnswerLimits& limits) {
  in.Object(value, key, {"name", "parameters", "timeout", "debug"});
  FunctionConfig f;
  f.function.baseLink = base;
  f.function.name = in.String(value, key, "name");
  if (!IsUrlSafe(f.function.name))
    in.Fail(key + ".name", "expected a function name of letters, digits and - . _ ~");
  const json& keys = value.at("parameters");
  const std::string keysKey = key + ".parameters";
  if (!keys.is_array())
    in.Fail(keysKey, "expected a list of query keys");
  for (const json& k : keys) {
    if (!k.is_string() || !IsUrlSafe(k.get<std::string>()))
      in.Fail(keysKey, "expected query keys of letters, digits and - . _ ~");
    f.function.parameters.push_back(k.get<std::string>());
  }
  if (f.function.parameters.size() != spec.arguments)
    in.Fail(keysKey,
            "expected " + std::to_string(spec.arguments) + " query keys, one per argument");
  f.options.timeout = static_cast<std::int32_t>(in.Integer(value, key, "timeout", 1, 3600));
  f.options.debug = in.Boolean(value, key, "debug");
  f.options.limits = limits;
  return f;
}

}  // namespace

// The map's transparent comparator lets find take the string_view without building a string. The
// returned reference points into this configuration and is valid only while its entry exists.
const FunctionConfig& ClientConfig::Function(std::string_view requestObject) const {
  const auto it = functions.find(requestObject);
  if (it == functions.end())
    throw std::out_of_range("no request object '" + std::string(requestObject) +
                            "' in the configuration; add it to kRequestObjects and "
                            "config/client.json");
  return it->second;
}

// The placeholders {0} and {1} stay in the result as literal text.
std::string ClientConfig::TryCatchUrlTemplate() const {
  return "https://" + catchHost + "/api/TryCatch?id={0}&gameId={1}";
}

// An empty file gets as far as the parser and is reported there as invalid JSON.
ClientConfig LoadClientConfig(const std::filesystem::path& file) {
  const Reader in(file.string());
  std::ifstream stream(file, std::ios::binary);
  if (!stream)
    in.Fail("", "cannot open the configuration file");
  std::ostringstream text;
  text << stream.rdbuf();
  return ParseClientConfig(text.str(), file);
}

ClientConfig ParseClientConfig(std::string_view text, const std::filesystem::path& file) {
  const Reader in(file.string());
  const json doc = ParseNamingKeys(in, text);

  in.Object(doc, "", {"baseUrl", "catchHost", "caFile", "functions", "intervals", "map", "pages"},
            {"limits"});
  ClientConfig c;
  ReadLimits(in, doc, c);
  c.baseUrl = in.String(doc, "", "baseUrl");
  if (const auto problem = BaseUrlProblem(c.baseUrl))
    in.Fail("baseUrl", *problem);
  c.catchHost = in.String(doc, "", "catchHost");
  if (c.catchHost.empty() || c.catchHost.find_first_of("/?#@ ") != std::string::npos)
    in.Fail("catchHost", "expected a host name, optionally with :port");
  c.caFile = in.String(doc, "", "caFile");
  if (!c.caFile.empty()) {
    std::filesystem::path ca(c.caFile);
    if (ca.is_relative())
      ca = file.parent_path() / ca;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(ca, ec))
      in.Fail("caFile", "cannot read " + ca.string() + ": not a file");
    std::ifstream caStream(ca, std::ios::binary);
    std::ostringstream pem;
    pem << caStream.rdbuf();
    if (!caStream)
      in.Fail("caFile", "cannot read " + ca.string());
    if (pem.str().find("-----BEGIN CERTIFICATE-----") == std::string::npos)
      in.Fail("caFile", ca.string() + " holds no PEM certificate (-----BEGIN CERTIFICATE-----)");
    c.caFile = ca.string();
  }

  const json& functions = doc.at("functions");
  std::set<std::string> required;
  std::set<std::string> optional;
  for (const auto& spec : kRequestObjects)
    (spec.entryWhenMissing.empty() ? required : optional).emplace(spec.name);
  in.Object(functions, "functions", required, optional);
  const Link base{c.baseUrl};
  for (const auto& spec : kRequestObjects) {
    const std::string name(spec.name);
    const json entry =
        functions.contains(name) ? functions.at(name) : json::parse(spec.entryWhenMissing);
    c.functions[name] = ReadFunction(in, entry, "functions." + name, spec, base, c.limits);
  }

  const json& intervals = doc.at("intervals");
  in.Object(intervals, "intervals",
            {"ClientScript", "MenuScript", "PlayersJoinedScript", "PingManager"});
  c.intervals.ClientScript = in.Interval(intervals, "intervals", "ClientScript");
  c.intervals.MenuScript = in.Interval(intervals, "intervals", "MenuScript");
  c.intervals.PlayersJoinedScript = in.Interval(intervals, "intervals", "PlayersJoinedScript");
  c.intervals.PingManager = in.Interval(intervals, "intervals", "PingManager");

  const json& map = doc.at("map");
  in.Object(map, "map", {"urlTemplate", "attribution", "minZoom", "maxZoom"});
  c.map.urlTemplate = in.String(map, "map", "urlTemplate");
  for (const char* part : {"{z}", "{x}", "{y}"}) {
    if (c.map.urlTemplate.find(part) == std::string::npos)
      in.Fail("map.urlTemplate", std::string("expected a tile address with ") + part + " in it");
  }
  c.map.attribution = in.String(map, "map", "attribution");
  c.map.minZoom = static_cast<int>(in.Integer(map, "map", "minZoom", 0, 22));
  c.map.maxZoom = static_cast<int>(in.Integer(map, "map", "maxZoom", c.map.minZoom, 22));

  // Only web addresses go to the device's browser, never a file or an app's own scheme.
  const json& pages = doc.at("pages");
  in.Object(pages, "pages", {"discord", "termsAndConditions", "privacyPolicy"});
  auto page = [&](const char* name) {
    std::string url = in.String(pages, "pages", name);
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0)
      in.Fail(std::string("pages.") + name, "expected an http:// or https:// address");
    return url;
  };
  c.pages.discord = page("discord");
  c.pages.termsAndConditions = page("termsAndConditions");
  c.pages.privacyPolicy = page("privacyPolicy");
  return c;
}

}  // namespace pursuit
