// The configuration file: the shipped defaults load, and every kind of mistake stops with the
// file and the key named.
#include "protocol/client_config.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine_harness.h"
#include "protocol/utf8_text.h"

namespace pursuit {
namespace {

using nlohmann::json;

// Each call parses the file anew, so a test can change or erase members of its own copy without
// touching another's. The path macro must be defined by the build, and a path that can't be opened
// makes the parse throw.
json Shipped() {
  std::ifstream in(PURSUIT_SHIPPED_CONFIG);
  return json::parse(in);
}

// GoogleTest builds a new fixture object for each test, so no test sees the files another one
// wrote.
class ClientConfigTest : public ::testing::Test {
 protected:
  // The unnamed stream is destroyed at the end of its statement, so the text is flushed and the
  // file closed before the path is returned. The default name is the same each time: a second call
  // overwrites the first file, so load one before writing the next.
  std::filesystem::path Write(const std::string& text, const std::string& name = "client.json") {
    const auto path = dir.path() / name;
    std::ofstream(path) << text;
    return path;
  }
  testing::TempDir dir;
};

TEST_F(ClientConfigTest, TheShippedFileConfiguresEveryRequestObject) {
  const ClientConfig c = LoadClientConfig(PURSUIT_SHIPPED_CONFIG);
  // The equal count together with the look-up of each name below shows that the configuration
  // holds exactly the known request objects. A surplus entry would fail here, a missing one would
  // throw in Function().
  ASSERT_EQ(c.functions.size(), kRequestObjects.size());
  for (const auto& spec : kRequestObjects) {
    const FunctionConfig& f = c.Function(spec.name);
    EXPECT_EQ(f.function.baseLink.url, c.baseUrl);
    // The parameters are the query keys, one for each argument of the call; a different number
    // would leave an argument without a placeholder or a placeholder without an argument.
    EXPECT_EQ(f.function.parameters.size(), spec.arguments) << spec.name;
    EXPECT_EQ(f.options.timeout, 4);
    EXPECT_FALSE(f.options.debug);
  }
  // The error-report address is built from catchHost, not from baseUrl, and {0} and {1} stay in it
  // as placeholders for the arguments.
  EXPECT_EQ(c.TryCatchUrlTemplate(), "https://" + c.catchHost + "/api/TryCatch?id={0}&gameId={1}");
  EXPECT_EQ(c.intervals.PingManager, 1);
  EXPECT_EQ(c.map.maxZoom, 19);
  EXPECT_TRUE(c.pages.discord.starts_with("https://"));
  // Asking for an unknown name is a mistake of the calling code, not of the file, hence
  // std::out_of_range and not ConfigError.
  EXPECT_THROW(c.Function("getNothing"), std::out_of_range);
}

TEST_F(ClientConfigTest, ConfiguresARequestObjectFromItsEntry) {
  json doc = Shipped();
  // The address is only compared as text here; no request is sent to it.
  doc["baseUrl"] = "http://127.0.0.1:9/api";
  // nlohmann/json turns a brace list of pairs that start with a string into an object, so this
  // replaces the whole shipped entry instead of merging into it.
  doc["functions"]["getItems"] = {
      {"name", "Items"}, {"parameters", {"g"}}, {"timeout", 9}, {"debug", true}};
  const ClientConfig c = LoadClientConfig(Write(doc.dump()));
  // Configure must be a template to take this local type: having members named function and
  // options is all it asks of a request object.
  struct {
    AzureFunction function;
    RestOptions options;
  } request;
  c.Configure(request, "getItems");
  EXPECT_EQ(request.function.UrlTemplate(), "http://127.0.0.1:9/api/Items?g={0}");
  EXPECT_EQ(request.options.timeout, 9);
  EXPECT_TRUE(request.options.debug);
}

// A file written before the watcher's look-up existed still loads, and the look-up takes its
// usual endpoint; every other request object stays required.
TEST_F(ClientConfigTest, AFileWithoutTheWatchersLookUpLoadsWithItsUsualEndpoint) {
  json doc = Shipped();
  doc["baseUrl"] = "http://127.0.0.1:9/api";
  doc["functions"].erase("watchGame");
  const ClientConfig c = LoadClientConfig(Write(doc.dump()));
  // The default supplies the function name and the query key, while the base still comes from this
  // file, so a changed baseUrl moves the look-up along with the other functions.
  EXPECT_EQ(c.Function("watchGame").function.UrlTemplate(),
            "http://127.0.0.1:9/api/WatchGame?gameKey={0}");
  EXPECT_EQ(c.Function("watchGame").options.timeout, 4);
  EXPECT_FALSE(c.Function("watchGame").options.debug);
}

// Every request object's options carry the limits; the body limit grows with the players limit
// unless it is set itself.
TEST_F(ClientConfigTest, ReadsTheLimitsOfOneAnswerWithTheirDefaults) {
  json doc = Shipped();
  doc.erase("limits");
  const ClientConfig defaults = LoadClientConfig(Write(doc.dump()));
  EXPECT_EQ(defaults.limits.players, 64u);
  EXPECT_EQ(defaults.limits.items, 1000u);
  EXPECT_EQ(defaults.limits.pings, 1000u);
  EXPECT_EQ(defaults.limits.pathPoints, 500000u);
  EXPECT_EQ(defaults.limits.parameters, 1000u);
  // One MiB is allowed per player: 64 players give 64 MiB here, and the limit of 100 players below
  // gives 100 MiB.
  EXPECT_EQ(defaults.maxBodyBytes, 64u * 1024 * 1024);

  // "items" is left out on purpose: a partial section must keep the default of 1000 for what it
  // doesn't name, as checked further down.
  doc["limits"] = {{"players", 100}, {"pings", 20}, {"pathPoints", 7}, {"parameters", 9}};
  const ClientConfig more = LoadClientConfig(Write(doc.dump()));
  EXPECT_EQ(more.maxBodyBytes, 100u * 1024 * 1024);
  EXPECT_EQ(more.Function("getPings").options.limits.pings, 20u);
  EXPECT_EQ(more.Function("getPlayerData").options.limits.players, 100u);
  EXPECT_EQ(more.Function("getItems").options.limits.items, 1000u);
  EXPECT_EQ(more.Function("getPlayerData").options.limits.pathPoints, 7u);
  EXPECT_EQ(more.Function("getParameters").options.limits.parameters, 9u);

  // An explicit body limit wins over the derived one, although players is still 100 and would give
  // 100 MiB.
  doc["limits"]["bodyBytes"] = 5000;
  EXPECT_EQ(LoadClientConfig(Write(doc.dump())).maxBodyBytes, 5000u);
}

TEST_F(ClientConfigTest, ResolvesTheCaFileAgainstTheConfigurationsFolder) {
  // The stream closes at the semicolon, so the file is complete before the loader reads it. A stub
  // between the two PEM marker lines is enough for this test.
  std::ofstream(dir.path() / "ca.pem")
      << "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n";
  json doc = Shipped();
  doc["caFile"] = "ca.pem";
  // The relative name is joined to the folder of client.json, so the result doesn't depend on the
  // directory the process was started in.
  EXPECT_EQ(LoadClientConfig(Write(doc.dump())).caFile, (dir.path() / "ca.pem").string());
}

TEST_F(ClientConfigTest, NamesTheFileAndTheKeyOfEveryMistake) {
  struct Case {
    const char* name;
    // Edits a fresh copy of the shipped document, so the row's change is the one difference from a
    // file that loads.
    std::function<void(json&)> change;
    std::string message;  // after "<file>: "
  };
  // Messages may stop early, because only the start is compared: "caFile: cannot read " leaves out
  // the path that follows. The address rows follow from how templates are built: the loader adds
  // "/", the function name and the query itself, so a trailing slash, a query or a fragment in the
  // base would spoil the result. Naming a new key through operator[] inserts it, which is how the
  // unknown-key rows work.
  const Case cases[] = {
      {"unknown top-level key", [](json& d) { d["baseURL"] = "x"; }, "baseURL: unknown key"},
      {"missing key", [](json& d) { d.erase("catchHost"); }, "catchHost: missing"},
      {"wrong type", [](json& d) { d["baseUrl"] = 3; }, "baseUrl: expected a string"},
      {"base without scheme", [](json& d) { d["baseUrl"] = "localhost/api"; },
       "baseUrl: expected an http:// or https:// address without a trailing /"},
      {"base with trailing slash", [](json& d) { d["baseUrl"] = "https://h/api/"; },
       "baseUrl: expected an http:// or https:// address without a trailing /"},
      {"catch host with a path", [](json& d) { d["catchHost"] = "h/api"; },
       "catchHost: expected a host name, optionally with :port"},
      {"unreadable CA file", [](json& d) { d["caFile"] = "none.pem"; }, "caFile: cannot read "},
      {"missing request object", [](json& d) { d["functions"].erase("getPings"); },
       "functions.getPings: missing"},
      {"unknown request object", [](json& d) { d["functions"]["getPing"] = json::object(); },
       "functions.getPing: unknown key"},
      {"timeout of the wrong type", [](json& d) { d["functions"]["getItems"]["timeout"] = "4"; },
       "functions.getItems.timeout: expected a whole number from 1 to 3600"},
      {"timeout of zero", [](json& d) { d["functions"]["getItems"]["timeout"] = 0; },
       "functions.getItems.timeout: expected a whole number from 1 to 3600"},
      {"debug of the wrong type", [](json& d) { d["functions"]["getItems"]["debug"] = 1; },
       "functions.getItems.debug: expected true or false"},
      {"too few query keys",
       [](json& d) { d["functions"]["getPlayerData"]["parameters"] = {"gameId"}; },
       "functions.getPlayerData.parameters: expected 2 query keys, one per argument"},
      {"a query key that needs encoding",
       [](json& d) { d["functions"]["getItems"]["parameters"] = {"game id"}; },
       "functions.getItems.parameters: expected query keys of letters, digits and - . _ ~"},
      {"a function name with a slash", [](json& d) { d["functions"]["getItems"]["name"] = "a/b"; },
       "functions.getItems.name: expected a function name of letters, digits and - . _ ~"},
      {"interval not positive", [](json& d) { d["intervals"]["MenuScript"] = 0; },
       "intervals.MenuScript: expected a number of seconds from 0.01 to 86400"},
      {"interval too short to tell periods apart",
       [](json& d) { d["intervals"]["PingManager"] = 1e-300; },
       "intervals.PingManager: expected a number of seconds from 0.01 to 86400"},
      {"interval that never comes round", [](json& d) { d["intervals"]["PingManager"] = 1e300; },
       "intervals.PingManager: expected a number of seconds from 0.01 to 86400"},
      {"base with a query", [](json& d) { d["baseUrl"] = "https://h/api?code=1"; },
       "baseUrl: expected an address without a query (?) or fragment (#)"},
      {"base with a fragment", [](json& d) { d["baseUrl"] = "https://h/api#x"; },
       "baseUrl: expected an address without a query (?) or fragment (#)"},
      {"base with a space", [](json& d) { d["baseUrl"] = "https://h/my api"; },
       "baseUrl: expected an address without spaces, line breaks or other characters"},
      {"base with a line break", [](json& d) { d["baseUrl"] = "https://h/api\nX: y"; },
       "baseUrl: expected an address without spaces, line breaks or other characters"},
      {"base with a password", [](json& d) { d["baseUrl"] = "https://user:secret@h/api"; },
       "baseUrl: expected an address without a user name or password"},
      {"base without a host", [](json& d) { d["baseUrl"] = "https:///api"; },
       "baseUrl: expected a host name after the scheme"},
      {"CA file that is a folder", [](json& d) { d["caFile"] = "."; }, "caFile: cannot read "},
      {"CA file that is not PEM", [](json& d) { d["caFile"] = "notes.txt"; }, "caFile: "},
      {"unknown interval", [](json& d) { d["intervals"]["Menu"] = 1; },
       "intervals.Menu: unknown key"},
      {"tile address without {x}",
       [](json& d) { d["map"]["urlTemplate"] = "https://t/{z}/{y}.png"; },
       "map.urlTemplate: expected a tile address with {x} in it"},
      {"zoom range reversed", [](json& d) { d["map"]["maxZoom"] = -1; },
       "map.maxZoom: expected a whole number from 0 to 22"},
      {"a page that is not a web address",
       [](json& d) { d["pages"]["privacyPolicy"] = "file:///etc/passwd"; },
       "pages.privacyPolicy: expected an http:// or https:// address"},
      {"limits not an object", [](json& d) { d["limits"] = 3; }, "limits: expected an object"},
      {"unknown limit", [](json& d) { d["limits"]["player"] = 8; }, "limits.player: unknown key"},
      {"a players limit of zero", [](json& d) { d["limits"]["players"] = 0; },
       "limits.players: expected a whole number from 1 to 100000"},
      {"not an object", [](json& d) { d = json::array(); }, "expected an object"},
  };
  // Must exist before the loop, so that the row naming it fails on the contents and not on a file
  // that can't be opened.
  std::ofstream(dir.path() / "notes.txt") << "not a certificate";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json doc = Shipped();
    c.change(doc);
    const auto path = Write(doc.dump());
    try {
      LoadClientConfig(path);
      // Reached when nothing was thrown; it records the failure without leaving the loop, so the
      // remaining rows still run. An exception of another type would end the test.
      ADD_FAILURE() << "loaded";
    } catch (const ConfigError& e) {
      // rfind with start position 0 can match only at the beginning, so this tests for a prefix:
      // the file's path, then the row's message.
      EXPECT_EQ(std::string(e.what()).rfind(path.string() + ": " + c.message, 0), 0u) << e.what();
      // For the address with a password, the error must explain the mistake without repeating the
      // password; in the other rows this holds trivially.
      EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos) << e.what();
    }
  }
}

// These mistakes are made in the text, since a json object keeps one value per key and has no
// number as large as 1e500.
TEST_F(ClientConfigTest, ANumberBeyondRangeOrAKeyGivenTwiceIsNamed) {
  const std::string shipped = Shipped().dump();
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  };
  // Changes the first match only. The patterns have no spaces after colons because dump() writes
  // compact JSON, and a pattern that is not found is reported before replace() throws.
  const auto replace = [&](const std::string& from, const std::string& to) {
    std::string t = shipped;
    const auto at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return t.replace(at, from.size(), to);
  };
  // 1e500 is past the largest double, about 1.8e308. The first "timeout" in the text belongs to
  // whichever function is written first, so that row expects no more than "functions.".
  const Case cases[] = {
      {"number beyond double", replace("\"PingManager\":1", "\"PingManager\":1e500"),
       "intervals.PingManager: the number is out of range"},
      {"duplicate top-level key", replace("\"caFile\":\"\"", "\"caFile\":\"\",\"caFile\":\"\""),
       "caFile: given twice; keep one"},
      {"duplicate nested key", replace("\"timeout\":4", "\"timeout\":4,\"timeout\":9"),
       "functions."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = Write(c.text);
    try {
      LoadClientConfig(path);
      ADD_FAILURE() << "loaded";
    } catch (const ConfigError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(path.string() + ": " + c.message, 0), 0u) << e.what();
    }
  }
}

TEST_F(ClientConfigTest, AMissingOrMalformedFileIsAnError) {
  const auto missing = dir.path() / "absent.json";
  EXPECT_THROW(
      {
        try {
          LoadClientConfig(missing);
        } catch (const ConfigError& e) {
          EXPECT_EQ(std::string(e.what()),
                    missing.string() + ": cannot open the configuration file");
          // Thrown again so that EXPECT_THROW around the block sees the exception; without this it
          // would report that nothing was thrown.
          throw;
        }
      },
      ConfigError);
  // The byte FF occurs in no UTF-8 text, so the parser's complaint may quote a byte that would
  // make the message itself unreadable.
  const auto stray = Write("{\"baseUrl\": \"https://h/\xff\"}");
  try {
    LoadClientConfig(stray);
    ADD_FAILURE() << "loaded";
  } catch (const ConfigError& e) {
    EXPECT_TRUE(IsValidUtf8(e.what())) << e.what();
  }
  // The text ends where a value is due. Only the prefix is compared below, because the rest is the
  // JSON library's own wording.
  const auto broken = Write("{\"baseUrl\": ");
  try {
    LoadClientConfig(broken);
    ADD_FAILURE() << "loaded";
  } catch (const ConfigError& e) {
    EXPECT_EQ(std::string(e.what()).rfind(broken.string() + ": not valid JSON: ", 0), 0u)
        << e.what();
  }
}

}  // namespace
}  // namespace pursuit
