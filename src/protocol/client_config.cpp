#include "protocol/client_config.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

namespace pursuit {
namespace {

using nlohmann::json;

class Reader {
 public:
  explicit Reader(std::string file) : file_(std::move(file)) {}

  [[noreturn]] void Fail(const std::string& key, const std::string& what) const {
    throw ConfigError(file_ + ": " + (key.empty() ? "" : key + ": ") + what);
  }

  // The object at `key`, with exactly the members named.
  const json& Object(const json& value, const std::string& key,
                     const std::set<std::string>& members) const {
    if (!value.is_object())
      Fail(key, "expected an object");
    for (const auto& [name, _] : value.items()) {
      if (!members.count(name))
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
    if (!v.is_number_integer() || v.get<long long>() < min || v.get<long long>() > max)
      Fail(Join(key, name),
           "expected a whole number from " + std::to_string(min) + " to " + std::to_string(max));
    return v.get<long long>();
  }

  double Positive(const json& parent, const std::string& key, const std::string& name) const {
    const json& v = parent.at(name);
    if (!v.is_number() || !(v.get<double>() > 0))
      Fail(Join(key, name), "expected a number of seconds above 0");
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

bool IsUrlSafe(const std::string& s) {
  for (const char c : s) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '.' || c == '_' || c == '~';
    if (!ok)
      return false;
  }
  return !s.empty();
}

FunctionConfig ReadFunction(const Reader& in, const json& value, const std::string& key,
                            const RequestObjectSpec& spec, const Link& base) {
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
  return f;
}

}  // namespace

const FunctionConfig& ClientConfig::Function(std::string_view requestObject) const {
  const auto it = functions.find(requestObject);
  if (it == functions.end())
    throw std::out_of_range("no request object '" + std::string(requestObject) +
                            "' in the configuration; add it to kRequestObjects and "
                            "config/client.json");
  return it->second;
}

std::string ClientConfig::TryCatchUrlTemplate() const {
  return "https://" + catchHost + "/api/TryCatch?id={0}&gameId={1}";
}

ClientConfig LoadClientConfig(const std::filesystem::path& file) {
  std::ifstream stream(file, std::ios::binary);
  if (!stream)
    Reader(file.string()).Fail("", "cannot open the configuration file");
  std::ostringstream text;
  text << stream.rdbuf();
  return ParseClientConfig(text.str(), file);
}

ClientConfig ParseClientConfig(const std::string& text, const std::filesystem::path& file) {
  const Reader in(file.string());
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::parse_error& e) {
    in.Fail("", std::string("not valid JSON: ") + e.what());
  }

  in.Object(doc, "", {"baseUrl", "catchHost", "caFile", "functions", "intervals", "map", "pages"});
  ClientConfig c;
  c.baseUrl = in.String(doc, "", "baseUrl");
  if ((c.baseUrl.rfind("https://", 0) != 0 && c.baseUrl.rfind("http://", 0) != 0) ||
      c.baseUrl.back() == '/')
    in.Fail("baseUrl", "expected an http:// or https:// address without a trailing /");
  c.catchHost = in.String(doc, "", "catchHost");
  if (c.catchHost.empty() || c.catchHost.find_first_of("/?#@ ") != std::string::npos)
    in.Fail("catchHost", "expected a host name, optionally with :port");
  c.caFile = in.String(doc, "", "caFile");
  if (!c.caFile.empty()) {
    std::filesystem::path ca(c.caFile);
    if (ca.is_relative())
      ca = file.parent_path() / ca;
    if (!std::ifstream(ca))
      in.Fail("caFile", "cannot read " + ca.string());
    c.caFile = ca.string();
  }

  const json& functions = doc.at("functions");
  std::set<std::string> names;
  for (const auto& spec : kRequestObjects)
    names.emplace(spec.name);
  in.Object(functions, "functions", names);
  const Link base{c.baseUrl};
  for (const auto& spec : kRequestObjects) {
    const std::string name(spec.name);
    c.functions[name] = ReadFunction(in, functions.at(name), "functions." + name, spec, base);
  }

  const json& intervals = doc.at("intervals");
  in.Object(intervals, "intervals",
            {"ClientScript", "MenuScript", "PlayersJoinedScript", "PingManager"});
  c.intervals.ClientScript = in.Positive(intervals, "intervals", "ClientScript");
  c.intervals.MenuScript = in.Positive(intervals, "intervals", "MenuScript");
  c.intervals.PlayersJoinedScript = in.Positive(intervals, "intervals", "PlayersJoinedScript");
  c.intervals.PingManager = in.Positive(intervals, "intervals", "PingManager");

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
