// The server's settings and command line: the shipped file loads, the command line wins, and
// every bad setting is refused with its name, as pursuit-server refuses it with status 2.
#include "server_config.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine_harness.h"

namespace pursuit {
namespace {

// Stands in for the environment lookup with nothing set, so a load that needed a variable would
// show it.
const char* NoEnvironment(const char*) {
  return nullptr;
}
// Only HOME is set, so the data folder has to be derived from it.
const char* HomeOnly(const char* name) {
  return std::string(name) == "HOME" ? "/home/fox" : nullptr;
}

TEST(ServerConfigTest, TheShippedSettingsLoadAndTheCommandLineWins) {
  // An empty command line leaves the file's settings in force.
  const ServerConfig shipped = LoadServerConfig(PURSUIT_SERVER_SETTINGS, {}, HomeOnly);
  EXPECT_EQ(shipped.listenAddress, "127.0.0.1");
  EXPECT_EQ(shipped.listenPort, 8443);
  EXPECT_EQ(shipped.httpAddress, "");  // no plain-HTTP listener unless asked for
  // With neither --data nor XDG_DATA_HOME, the folder is HOME plus .local/share/pursuit.
  EXPECT_EQ(shipped.dataDir, "/home/fox/.local/share/pursuit");
  EXPECT_EQ(shipped.clientConfig.filename(), "client.json");
  EXPECT_TRUE(std::filesystem::exists(shipped.clientConfig));
  EXPECT_EQ(shipped.rules.catchDistance, 15);
  EXPECT_EQ(shipped.rules.minClientVersion, "1.03");
  EXPECT_TRUE(shipped.proxyProtocolFrom.empty());  // no peer may name another's address

  // The brackets keep the colons of an IPv6 address apart from the one before the port:
  // "[::1]:9000" gives "::1" and 9000.
  const CommandLine line =
      ParseCommandLine({"--listen", "[::1]:9000", "--data", "/srv/p", "--cert", "/c.pem", "--key",
                        "/k.pem", "--listen-http", "0.0.0.0:80"});
  // No environment is needed here because --data names the folder.
  const ServerConfig c = LoadServerConfig(PURSUIT_SERVER_SETTINGS, line, NoEnvironment);
  EXPECT_EQ(c.listenAddress, "::1");
  EXPECT_EQ(c.listenPort, 9000);
  EXPECT_EQ(c.httpAddress, "0.0.0.0");
  EXPECT_EQ(c.httpPort, 80);
  EXPECT_EQ(c.dataDir, "/srv/p");
  EXPECT_EQ(c.certFile, "/c.pem");
  // Not on the command line, so the shipped value stays.
  EXPECT_EQ(c.database, "sqlite:pursuit.db");
  const ServerConfig shared = LoadServerConfig(
      PURSUIT_SERVER_SETTINGS,
      ParseCommandLine({"--data", "/srv/p", "--database", "postgresql://p:s@db/pursuit"}),
      NoEnvironment);
  EXPECT_EQ(shared.database, "postgresql://p:s@db/pursuit");
  // A database whose scheme is not known is refused even when it comes from the command line.
  EXPECT_THROW(LoadServerConfig(PURSUIT_SERVER_SETTINGS,
                                ParseCommandLine({"--data", "/srv/p", "--database", "x://y"}),
                                NoEnvironment),
               SettingError);
  // Answers /home/fox for every other name, so HOME is set as well and the result shows that
  // XDG_DATA_HOME goes before it.
  const auto xdg = [](const char* name) -> const char* {
    return std::string(name) == "XDG_DATA_HOME" ? "/xdg" : "/home/fox";
  };
  EXPECT_EQ(LoadServerConfig(PURSUIT_SERVER_SETTINGS, {}, xdg).dataDir, "/xdg/pursuit");
}

TEST(ServerConfigTest, BadArgumentsAndSettingsAreRefusedByName) {
  // In order: an unknown option, an option without its value, a certificate without its key, an
  // address without a port, a port above 65535 and a port without an address.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--port", "1"},
                                             {"--listen"},
                                             {"--cert", "/c.pem"},
                                             {"--listen", "localhost"},
                                             {"--listen", "1.2.3.4:99999"},
                                             {"--listen-http", "80"}}) {
    // Parsing and loading share one block, since either may be the step that refuses.
    EXPECT_THROW(
        {
          const CommandLine line = ParseCommandLine(args);
          LoadServerConfig(PURSUIT_SERVER_SETTINGS, line, HomeOnly);
        },
        SettingError)
        << args[0];
  }
  testing::TempDir dir;
  const nlohmann::json shipped = nlohmann::json::parse(std::ifstream(PURSUIT_SERVER_SETTINGS));
  // One change to the shipped settings: where it is made, as a JSON pointer, and the text the
  // error must contain.
  struct Case {
    std::string pointer;
    nlohmann::json value;  // null: the key is left out
    std::string named;
  };
  // Each case spoils a single key, so the error can only come from that one. The named text is
  // matched anywhere in the message; for the mysql address it also demands that the password
  // appears as ***.
  const Case cases[] = {
      {"/rules/catchDistance", -1, "rules.catchDistance"},
      {"/rules/bombsPerGame", 2.5, "rules.bombsPerGame"},
      {"/rules/speedOfLight", 3, "rules.speedOfLight"},
      {"/rules/pingLifetime", nullptr, "rules.pingLifetime"},
      {"/threads", "four", "threads"},
      {"/readThreads", 0, "readThreads"},
      {"/writeThreads", nullptr, "writeThreads"},
      {"/pgConnections", -1, "pgConnections"},
      {"/proxyProtocolFrom", "10.0.0.1", "proxyProtocolFrom: expected a list"},
      {"/proxyProtocolFrom", {"10.0.0.1", 7}, "proxyProtocolFrom: expected a list"},
      {"/proxyProtocolFrom", {"10.0.0.0/40"}, "proxyProtocolFrom: \"10.0.0.0/40\""},
      {"/proxyProtocolFrom", nullptr, "proxyProtocolFrom: missing"},
      {"/tileServer", 1, "server.json: tileServer: unknown key"},
      {"/sqliteSynchronous", "off", "sqliteSynchronous"},
      {"/logFormat", "xml", "logFormat"},
      {"/sqliteLogLimitMiB", 0, "sqliteLogLimitMiB"},
      {"/database", "", "database"},
      {"/database", "mysql://u:hunter2@db/x", "database: database \"mysql://u:***@db/x\""},
      {"/minClientVersion", "v2", "minClientVersion"},
      {"/certFile", "cert.pem", "certFile"},
      {"/staticDir", "no-such-folder", "no-such-folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pointer);
    nlohmann::json doc = shipped;
    // The changed copy lies in a temporary folder, so the client config is named afresh here.
    doc["clientConfig"] = PURSUIT_SHIPPED_CONFIG;
    const nlohmann::json::json_pointer at(c.pointer);
    // For "/rules/pingLifetime" the parent is "/rules" and the erased key is "pingLifetime".
    // Otherwise the value is written, which adds a key the file lacks, such as "/tileServer".
    if (c.value.is_null())
      doc.at(at.parent_pointer()).erase(at.back());
    else
      doc[at] = c.value;
    const auto file = dir.path() / "server.json";
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is loaded.
    std::ofstream(file) << doc.dump();
    try {
      LoadServerConfig(file, {}, HomeOnly);
      // Reached only when the load did not throw. An exception of another type is not caught below
      // and fails the test as well.
      ADD_FAILURE() << "accepted";
    } catch (const SettingError& e) {
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
    }
  }
}

TEST(ServerConfigTest, TheServerExitsWithStatus2OnABadSetting) {
  const std::string command = std::string(PURSUIT_SERVER) + " --listen nowhere 2>/dev/null";
  // system returns a wait status, not the exit code, so WIFEXITED has to hold before WEXITSTATUS
  // means anything.
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  // Asking for help is no error, which also shows that the binary runs and does not answer 2 to
  // everything.
  EXPECT_EQ(WEXITSTATUS(std::system((std::string(PURSUIT_SERVER) + " --help >/dev/null").c_str())),
            0);
}

}  // namespace
}  // namespace pursuit
