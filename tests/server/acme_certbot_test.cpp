// A certificate from an ACME authority, end to end on loopback: Debian's pebble as the
// authority (pebble-challtestsrv resolves the test name to 127.0.0.1), certbot in webroot mode
// answering the challenge through the server's plain-HTTP listener, and the deploy hook from
// contrib/ installing the pair and sending SIGHUP to the running server.
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "child_process.h"
#include "engine_harness.h"
#include "http/self_signed_certificate.h"
#include "loopback_server.h"
#include "running_server.h"

namespace pursuit {
namespace {

namespace fs = std::filesystem;
using testing::ChildProcess;
using testing::ReadFile;
using testing::RunningServer;
using testing::TlsClient;

constexpr const char* kName = "game.pursuit.test";

unsigned short FreePort() {
  return static_cast<unsigned short>(testing::UnusedPort());
}

// The first certificate of a PEM file: the leaf of a chain.
std::string FirstPem(const std::string& chain) {
  const std::string end = "-----END CERTIFICATE-----\n";
  return chain.substr(0, chain.find(end) + end.size());
}

class AcmeCertbotTest : public ::testing::Test {
 protected:
  fs::path At(const std::string& name) const { return dir.path() / name; }

  // Waits until pebble answers its directory; false when it exited first.
  bool PebbleReady(ChildProcess& pebble) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline && pebble.Running()) {
      if (TlsClient(At("pebble.crt")).Get("127.0.0.1", acmePort, "/dir").status == 200)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // certbot with folders of its own, asking pebble, trusting pebble's listener.
  std::optional<int> Certbot(std::vector<std::string> args) {
    args.insert(args.begin(), "/usr/bin/certbot");
    for (const char* folder : {"config", "work", "logs"})
      args.insert(args.end(),
                  {std::string("--") + folder + "-dir", At("certbot").string() + "/" + folder});
    args.insert(args.end(), {"--server", "https://127.0.0.1:" + std::to_string(acmePort) + "/dir",
                             "--non-interactive", "--no-random-sleep-on-renew"});
    ChildProcess certbot(args, At("certbot.out"), At("certbot.err"));
    return certbot.Wait(std::chrono::seconds(120));
  }

  testing::TempDir dir;
  unsigned short acmePort = FreePort();
};

TEST_F(AcmeCertbotTest, CertbotObtainsRenewsAndABrokenPairIsRefusedOnTheRunningServer) {
  // pebble's own listener certificate, for localhost and 127.0.0.1.
  WriteSelfSignedCertificate(At("pebble.crt"), At("pebble.key"));
  const unsigned short dnsPort = FreePort(), managementPort = FreePort(), httpPort = FreePort();
  ChildProcess names(
      {"/usr/bin/pebble-challtestsrv", "-dns01", "127.0.0.1:" + std::to_string(dnsPort), "-http01",
       "", "-https01", "", "-tlsalpn01", "", "-management",
       "127.0.0.1:" + std::to_string(FreePort()), "-defaultIPv4", "127.0.0.1", "-defaultIPv6", ""},
      At("challtestsrv.out"), At("challtestsrv.err"));
  nlohmann::json config = {
      {"pebble",
       {{"listenAddress", "127.0.0.1:" + std::to_string(acmePort)},
        {"managementListenAddress", "127.0.0.1:" + std::to_string(managementPort)},
        {"certificate", At("pebble.crt").string()},
        {"privateKey", At("pebble.key").string()},
        {"httpPort", httpPort},
        {"tlsPort", FreePort()},
        {"ocspResponderURL", ""},
        {"externalAccountBindingRequired", false}}}};
  std::ofstream(At("pebble.json")) << config.dump();
  ::setenv("PEBBLE_VA_NOSLEEP", "1", 1);
  ::setenv("PEBBLE_WFE_NONCEREJECT", "0", 1);
  ::setenv("REQUESTS_CA_BUNDLE", At("pebble.crt").c_str(), 1);
  ChildProcess pebble({"/usr/bin/pebble", "-config", At("pebble.json").string(), "-dnsserver",
                       "127.0.0.1:" + std::to_string(dnsPort)},
                      At("pebble.out"), At("pebble.err"));
  ASSERT_TRUE(PebbleReady(pebble)) << ReadFile(At("pebble.out")) << ReadFile(At("pebble.err"));
  const auto root = TlsClient(At("pebble.crt")).Get("127.0.0.1", managementPort, "/roots/0");
  ASSERT_EQ(root.status, 200);
  std::ofstream(At("root.pem")) << root.body;

  // The server as a new operator starts it: its own certificate until certbot has run.
  const fs::path data = At("data");
  RunningServer server(dir.path(), {"--data", data.string(), "--listen-http",
                                    "127.0.0.1:" + std::to_string(httpPort)});
  ASSERT_TRUE(server.Started()) << server.log();
  TlsClient opened(data / "cert.pem");
  ASSERT_EQ(opened.Get("localhost", server.port(), "/healthz").status, 200);
  const std::string hook = std::string(PURSUIT_SOURCE_DIR) + "/contrib/pursuit-deploy-hook " +
                           data.string() + " root " + std::to_string(server.pid());

  ASSERT_EQ(Certbot({"certonly", "--webroot", "-w", (data / "acme").string(), "-d", kName,
                     "--agree-tos", "--register-unsafely-without-email", "--deploy-hook", hook}),
            0)
      << ReadFile(At("certbot.err"));
  ASSERT_TRUE(server.LogShows("reloaded the certificate")) << server.log();
  const std::string issued = FirstPem(ReadFile(data / "cert.pem"));
  EXPECT_NE(issued.find("BEGIN CERTIFICATE"), std::string::npos);
  for (const char* file : {"cert.pem", "key.pem"})
    EXPECT_EQ(fs::status(data / file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write)
        << file;
  const auto trusted = TlsClient(At("root.pem")).Get(kName, server.port(), "/healthz");
  EXPECT_EQ(trusted.code, CURLE_OK) << curl_easy_strerror(trusted.code);
  EXPECT_EQ(trusted.leafPem, issued);
  const auto kept = opened.Get("localhost", server.port(), "/healthz");
  EXPECT_EQ(kept.status, 200);
  EXPECT_EQ(kept.connects, 0);  // opened before the reload, answered after it

  // The renewal certbot's timer runs, forced since the certificate is new.
  server.MarkLog();
  ASSERT_EQ(Certbot({"renew", "--force-renewal"}), 0) << ReadFile(At("certbot.err"));
  ASSERT_TRUE(server.LogShows("reloaded the certificate")) << server.log();
  const std::string renewed = FirstPem(ReadFile(data / "cert.pem"));
  EXPECT_NE(renewed, issued);
  EXPECT_EQ(TlsClient(At("root.pem")).Get(kName, server.port(), "/healthz").leafPem, renewed);

  // A key that does not match: the renewed certificate stays in use.
  fs::copy_file(At("pebble.key"), data / "key.pem", fs::copy_options::overwrite_existing);
  server.Hangup();
  ASSERT_TRUE(server.LogShows("does not match")) << server.log();
  const auto after = TlsClient(At("root.pem")).Get(kName, server.port(), "/healthz");
  EXPECT_EQ(after.code, CURLE_OK) << curl_easy_strerror(after.code);
  EXPECT_EQ(after.leafPem, renewed);
}

// The hook writes as the server's user in that user's folder: a link planted there is
// replaced, never followed, and the pair ends up the user's own, mode 0600.
TEST(DeployHookTest, InstallsThePairAsTheServersUserAndSignalsTheServer) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "changing to another user needs root";
  testing::TempDir dir;
  const fs::path lineage = dir.path() / "live", data = dir.path() / "data";
  fs::create_directories(lineage);
  fs::create_directories(data);
  std::ofstream(lineage / "fullchain.pem") << "chain\n";
  std::ofstream(lineage / "privkey.pem") << "key\n";
  std::ofstream(dir.path() / "precious") << "root's own\n";
  fs::create_symlink(dir.path() / "precious", data / "cert.pem");
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_TRUE(nobody);
  ASSERT_EQ(::chown(data.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_exec);
  ChildProcess server({"/bin/sleep", "60"}, dir.path() / "sleep.out", dir.path() / "sleep.err");
  ::setenv("RENEWED_LINEAGE", lineage.c_str(), 1);
  ChildProcess hook({std::string(PURSUIT_SOURCE_DIR) + "/contrib/pursuit-deploy-hook",
                     data.string(), "nobody", std::to_string(server.pid())},
                    dir.path() / "hook.out", dir.path() / "hook.err");
  ASSERT_EQ(hook.Wait(std::chrono::seconds(30)), 0) << ReadFile(dir.path() / "hook.err");
  ::unsetenv("RENEWED_LINEAGE");
  EXPECT_EQ(server.Wait(std::chrono::seconds(10)), std::nullopt);  // ended by its SIGHUP
  EXPECT_EQ(ReadFile(dir.path() / "precious"), "root's own\n");
  for (const auto& [file, text] : {std::pair{"cert.pem", "chain\n"}, {"key.pem", "key\n"}}) {
    SCOPED_TRACE(file);
    struct stat about {};
    ASSERT_EQ(::lstat((data / file).c_str(), &about), 0);
    EXPECT_TRUE(S_ISREG(about.st_mode));
    EXPECT_EQ(about.st_uid, nobody->pw_uid);
    EXPECT_EQ(about.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadFile(data / file), text);
  }
}

}  // namespace
}  // namespace pursuit
