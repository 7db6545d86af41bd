// A server behind a load balancer on real loopback sockets: a peer it trusts names the client
// in a PROXY header before TLS, any other peer cannot, and the real pursuit-server counts
// creations by the address the header names.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "engine_harness.h"
#include "http/https_server.h"
#include "http/self_signed_certificate.h"
#include "log/server_log.h"
#include "proxy_header_bytes.h"
#include "raw_tls_client.h"
#include "running_server.h"

namespace pursuit {
namespace {

using testing::kClientA;
using testing::kClientB;
using testing::kClientV6;
using testing::ProxyFixed;
using testing::ProxyFrom;
using testing::RawTlsClient;

// Whether the server closes a plain connection on which `bytes` came and then nothing.
bool ClosedAfter(unsigned short port, const std::string& bytes) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  const timeval timeout{20, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(port);
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  char byte = 0;
  const bool closed =
      ::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
      ::send(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()) &&
      ::recv(fd, &byte, 1, 0) == 0;
  ::close(fd);
  return closed;
}

// An HttpsServer that answers /peer with the address it holds the request's client to be.
class ProxiedServer {
 public:
  explicit ProxiedServer(const std::vector<std::string>& proxies) {
    WriteSelfSignedCertificate(dir_.path() / "cert.pem", dir_.path() / "key.pem");
    server_.emplace(
        "127.0.0.1", 0, dir_.path() / "cert.pem", dir_.path() / "key.pem",
        [](const HttpQuery& q) { return HttpAnswer::Text(200, q.peer); },
        [](const HttpQuery&) { return HttpsServer::RunOn::networkThread; }, nullptr,
        AddressRanges(proxies));
    thread_ = std::thread([this] { server_->Run(1, 1, 1); });
  }
  ~ProxiedServer() {
    server_->Stop();
    thread_.join();
  }

  unsigned short port() const { return server_->port(); }

  // The peer the server saw on a connection that opened with `before`; empty when it dropped
  // the connection.
  std::string PeerAfter(const std::string& before) const {
    RawTlsClient client(server_->port(), 10, before);
    if (!client.Send("GET /peer HTTP/1.1\r\nHost: x\r\n\r\n"))
      return "";
    const std::string answer = client.ReadAnswer();
    const auto body = answer.find("\r\n\r\n");
    return body == std::string::npos ? "" : answer.substr(body + 4, answer.size() - body - 5);
  }

 private:
  testing::TempDir dir_;
  std::optional<HttpsServer> server_;
  std::thread thread_;
};

TEST(ProxyProtocolTest, ATrustedProxyNamesTheClientAndABrokenHeaderIsDropped) {
  std::mutex logged;
  std::string log;
  Log().SetSink([&](std::string_view line) {
    std::lock_guard lock(logged);
    log += line;
  });
  const ProxiedServer server({"127.0.0.0/8"});
  EXPECT_EQ(server.PeerAfter(ProxyFrom(kClientA)), "203.0.113.7");
  EXPECT_EQ(server.PeerAfter(ProxyFrom(kClientV6)), "2001:db8::1");
  // HAProxy's health checks: LOCAL, the proxy's own address.
  EXPECT_EQ(server.PeerAfter(ProxyFixed(0x20, 0x00, 0)), "127.0.0.1");
  // From a trusted peer a connection without a whole, well-formed header goes: no TLS alone, no
  // header of an unknown family, no version 1 line; a truncated one when it is overdue.
  EXPECT_EQ(server.PeerAfter(""), "");
  EXPECT_EQ(server.PeerAfter(ProxyFixed(0x21, 0x41, 12) + ProxyFrom(kClientA).substr(16)), "");
  EXPECT_EQ(server.PeerAfter("PROXY TCP4 203.0.113.7 198.51.100.1 50000 8443\r\n"), "");
  EXPECT_TRUE(ClosedAfter(server.port(), ProxyFrom(kClientA).substr(0, 20)));
  EXPECT_EQ(server.PeerAfter(ProxyFixed(0x21, 0x11, 4096)), "");
  Log().SetSink([](std::string_view) {});
  EXPECT_NE(log.find("dropped a connection from proxy 127.0.0.1: malformed header"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("dropped a connection from proxy 127.0.0.1: no whole header came"),
            std::string::npos)
      << log;
}

// A client reaching the server directly cannot pass for another: its header is no TLS.
TEST(ProxyProtocolTest, AHeaderFromAPeerNotTrustedIsNotHonoured) {
  for (const std::vector<std::string>& proxies :
       {std::vector<std::string>{}, std::vector<std::string>{"127.0.0.2", "::1"}}) {
    const ProxiedServer server(proxies);
    EXPECT_EQ(server.PeerAfter(ProxyFrom(kClientA)), "");
    EXPECT_EQ(server.PeerAfter(""), "127.0.0.1");
  }
}

// The real server trusting loopback, one creation an address: two clients behind one proxy
// address are counted apart, each by its own address.
TEST(ProxyProtocolTest, TheCreationLimitCountsTheAddressTheHeaderNames) {
  testing::TempDir dir;
  nlohmann::json settings = nlohmann::json::parse(std::ifstream(PURSUIT_SERVER_SETTINGS));
  settings["clientConfig"] = PURSUIT_SHIPPED_CONFIG;
  settings["proxyProtocolFrom"] = {"127.0.0.1"};
  settings["rules"]["createLimitPerAddress"] = 1;
  std::ofstream(dir.path() / "server.json") << settings.dump();
  testing::RunningServer server(dir.path(), {"--config", (dir.path() / "server.json").string(),
                                             "--data", (dir.path() / "data").string()});
  ASSERT_TRUE(server.Started()) << server.log();
  EXPECT_TRUE(server.LogShows("client addresses from the PROXY headers of 127.0.0.1"));
  const std::string base =
      nlohmann::json::parse(std::ifstream(dir.path() / "data" / "client.json"))["baseUrl"];
  const std::string path = base.substr(base.find('/', 8));
  const std::string body =
      R"({"paramRevealTime":"60","paramMaxGameTime":"900","paramGameRadius":"500",)"
      R"("paramMaxPlayers":"8","paramGameMode":"Default","paramHeadStart":"0",)"
      R"("paramCenterLat":"47","paramCenterLong":"8","paramCenterX":"100","paramCenterY":"200",)"
      R"("paramCreatedBy":"QW5u"})";
  int player = 0;
  const auto created = [&](const std::string& client) {
    RawTlsClient connection(server.port(), 10, ProxyFrom(client));
    const std::string id = "d0000000-0000-4000-8000-00000000000" + std::to_string(++player);
    if (!connection.Send("POST " + path + "/CreateNewGame?playerId=" + id +
                         " HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(body.size()) +
                         "\r\n\r\n" + body))
      return std::string("not connected");
    const std::string answer = connection.ReadAnswer();
    const auto doc =
        nlohmann::json::parse(answer.substr(answer.find("\r\n\r\n") + 4), nullptr, false);
    return doc.is_object() && doc["result"] == true ? std::string("created") : answer;
  };
  EXPECT_EQ(created(kClientA), "created");
  EXPECT_NE(created(kClientA), "created") << "the second creation from one address";
  EXPECT_EQ(created(kClientB), "created");
}

}  // namespace
}  // namespace pursuit
