// The server's certificate and key: every fault the loader names, a start after a power cut
// that left its own pair unusable (a new pair) or the operator's (a clear stop), and a reload
// on SIGHUP that new connections see while an open one keeps its own.
#include "http/server_certificate.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <fstream>

#include "engine_harness.h"
#include "http/self_signed_certificate.h"
#include "running_server.h"

namespace pursuit {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::RunningServer;
using testing::TlsClient;

// A certificate for `keyFile`'s key valid from `from` to `to` seconds from now.
void WriteCertificateValid(const fs::path& certFile, const fs::path& keyFile, long from, long to) {
  FILE* in = std::fopen(keyFile.c_str(), "r");
  ASSERT_TRUE(in);
  EVP_PKEY* key = PEM_read_PrivateKey(in, nullptr, nullptr, nullptr);
  std::fclose(in);
  X509* cert = X509_new();
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 7);
  X509_gmtime_adj(X509_getm_notBefore(cert), from);
  X509_gmtime_adj(X509_getm_notAfter(cert), to);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  X509_set_pubkey(cert, key);
  X509_sign(cert, key, EVP_sha256());
  FILE* out = std::fopen(certFile.c_str(), "w");
  PEM_write_X509(out, cert);
  std::fclose(out);
  X509_free(cert);
  EVP_PKEY_free(key);
}

void Write(const fs::path& file, const std::string& text) {
  std::ofstream(file) << text;
}

// Two made pairs (a, b) and what can go wrong with a pair, each written on demand.
class CertificateFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteSelfSignedCertificate(dir.path() / "a.crt", dir.path() / "a.key");
    WriteSelfSignedCertificate(dir.path() / "b.crt", dir.path() / "b.key");
  }
  fs::path At(const std::string& name) const { return dir.path() / name; }

  // A fault put into the pair CERT, KEY; returns what the log must say about it.
  struct Fault {
    const char* name;
    std::function<void(const fs::path& cert, const fs::path& key)> make;
    const char* said;
  };
  std::vector<Fault> Faults() const {
    return {
        {"an empty certificate", [](auto& cert, auto&) { Write(cert, ""); }, "is empty"},
        {"an empty key", [](auto&, auto& key) { Write(key, "\n"); }, "is empty"},
        {"a missing certificate", [](auto& cert, auto&) { fs::remove(cert); }, "cannot be read"},
        {"no certificate in the file", [](auto& cert, auto&) { Write(cert, "hello\n"); },
         "holds no certificate"},
        {"no key in the file",
         [this](auto&, auto& key) {
           fs::copy_file(At("a.crt"), key, fs::copy_options::overwrite_existing);
         },
         "holds no key"},
        {"a key that does not match",
         [this](auto&, auto& key) {
           fs::copy_file(At("a.key"), key, fs::copy_options::overwrite_existing);
         },
         "does not match the certificate"},
        {"an expired certificate",
         [](auto& cert, auto& key) { WriteCertificateValid(cert, key, -7200, -3600); },
         "has expired"},
        {"a certificate not valid yet",
         [](auto& cert, auto& key) { WriteCertificateValid(cert, key, 3600, 7200); },
         "is not valid yet"},
    };
  }
  // b.crt and b.key copied to NAME.crt and NAME.key, then broken by `fault`.
  std::pair<fs::path, fs::path> Broken(const std::string& name, const Fault& fault) const {
    const auto cert = At(name + ".crt"), key = At(name + ".key");
    fs::copy_file(At("b.crt"), cert, fs::copy_options::overwrite_existing);
    fs::copy_file(At("b.key"), key, fs::copy_options::overwrite_existing);
    fault.make(cert, key);
    return {cert, key};
  }

  testing::TempDir dir;
};

TEST_F(CertificateFiles, TheLoaderNamesEveryFaultAndTakesAGoodPair) {
  EXPECT_NO_THROW(LoadServerCertificate(At("a.crt"), At("a.key")));
  int n = 0;
  for (const Fault& fault : Faults()) {
    SCOPED_TRACE(fault.name);
    const auto [cert, key] = Broken("case" + std::to_string(n++), fault);
    try {
      LoadServerCertificate(cert, key);
      ADD_FAILURE() << "loaded";
    } catch (const CertificateError& e) {
      EXPECT_NE(std::string(e.what()).find(fault.said), std::string::npos) << e.what();
    }
  }
}

// A power cut soon after the first start leaves the pair the server made empty or half
// written: the next start says so and makes a new pair, which a client then trusts.
TEST_F(CertificateFiles, AStartMakesANewPairWhenItsOwnIsUnusable) {
  for (const Fault& fault : Faults()) {
    SCOPED_TRACE(fault.name);
    testing::TempDir run;
    const fs::path data = run.path() / "data";
    fs::create_directories(data);
    fs::copy_file(At("b.crt"), data / "cert.pem");
    fs::copy_file(At("b.key"), data / "key.pem");
    fault.make(data / "cert.pem", data / "key.pem");
    RunningServer server(run.path(), {"--data", data.string()});
    ASSERT_TRUE(server.Started()) << server.log();
    EXPECT_NE(server.log().find(fault.said), std::string::npos) << server.log();
    EXPECT_NE(server.log().find("making a new certificate"), std::string::npos) << server.log();
    TlsClient client(data / "cert.pem");
    const auto reply = client.Get("localhost", server.port(), "/healthz");
    EXPECT_EQ(reply.code, CURLE_OK) << curl_easy_strerror(reply.code);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(fs::status(data / "key.pem").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(fs::exists(data / "cert.pem.new"));
  }
}

// One the operator gave is theirs: the server never writes over it, it stops and says why.
TEST_F(CertificateFiles, AStartStopsOnAnUnusablePairTheOperatorGave) {
  int n = 0;
  for (const Fault& fault : Faults()) {
    SCOPED_TRACE(fault.name);
    const auto [cert, key] = Broken("given" + std::to_string(n++), fault);
    const std::string certBefore = ReadFile(cert), keyBefore = ReadFile(key);
    testing::TempDir run;
    RunningServer server(run.path(), {"--data", (run.path() / "data").string(), "--cert",
                                      cert.string(), "--key", key.string()});
    EXPECT_EQ(server.exitStatus(), 2);
    EXPECT_NE(server.log().find(fault.said), std::string::npos) << server.log();
    EXPECT_NE(server.log().find("left as it is"), std::string::npos) << server.log();
    EXPECT_EQ(ReadFile(cert), certBefore);
    EXPECT_EQ(ReadFile(key), keyBefore);
  }
}

TEST_F(CertificateFiles, SighupServesTheNewPairToNewConnectionsAndKeepsOpenOnes) {
  const fs::path cert = At("live.crt"), key = At("live.key");
  fs::copy_file(At("a.crt"), cert);
  fs::copy_file(At("a.key"), key);
  RunningServer server(
      dir.path(), {"--data", At("data").string(), "--cert", cert.string(), "--key", key.string()});
  ASSERT_TRUE(server.Started()) << server.log();
  TlsClient opened(At("a.crt"));
  ASSERT_EQ(opened.Get("localhost", server.port(), "/healthz").status, 200);

  fs::copy_file(At("b.crt"), cert, fs::copy_options::overwrite_existing);
  fs::copy_file(At("b.key"), key, fs::copy_options::overwrite_existing);
  server.Hangup();
  ASSERT_TRUE(server.LogShows("reloaded the certificate")) << server.log();
  const auto fresh = TlsClient(At("b.crt")).Get("localhost", server.port(), "/healthz");
  EXPECT_EQ(fresh.code, CURLE_OK) << curl_easy_strerror(fresh.code);
  EXPECT_EQ(fresh.leafPem, ReadFile(At("b.crt")));
  EXPECT_EQ(TlsClient(At("a.crt")).Get("localhost", server.port(), "/healthz").code,
            CURLE_PEER_FAILED_VERIFICATION);
  const auto kept = opened.Get("localhost", server.port(), "/healthz");
  EXPECT_EQ(kept.status, 200);
  EXPECT_EQ(kept.connects, 0);  // the connection opened before the reload

  // A replacement that cannot be loaded leaves b in use, and the log says why.
  for (const Fault& fault : Faults()) {
    SCOPED_TRACE(fault.name);
    const auto [badCert, badKey] = Broken("bad", fault);
    fs::remove(cert);
    fs::remove(key);
    if (fs::exists(badCert))
      fs::copy_file(badCert, cert);
    fs::copy_file(badKey, key);
    server.Hangup();
    EXPECT_TRUE(server.LogShows(std::string("kept the certificate in use: "))) << server.log();
    EXPECT_TRUE(server.LogShows(fault.said)) << server.log();
    const auto still = TlsClient(At("b.crt")).Get("localhost", server.port(), "/healthz");
    EXPECT_EQ(still.code, CURLE_OK) << curl_easy_strerror(still.code);
    EXPECT_EQ(still.leafPem, ReadFile(At("b.crt")));
  }
}

}  // namespace
}  // namespace pursuit
