// The plain-HTTP listener on a real loopback socket, asked by libcurl: a challenge is served
// only under a token's name and never through a symlink, and everything else is sent to the
// HTTPS address it was given, whatever the Host header says.
#include "http/challenge_listener.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <fstream>

#include "engine_harness.h"

namespace pursuit {
namespace {

namespace fs = std::filesystem;

struct Reply {
  long status = 0;
  std::string body;
  std::string location;
};

// libcurl takes a return value other than the size it passed as a write error and ends the
// transfer, so the full count is returned.
size_t Collect(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

Reply Ask(unsigned short port, const std::string& target, const std::string& method = "GET") {
  Reply r;
  CURL* curl = curl_easy_init();
  // The URL only says where to connect. The target goes out through CURLOPT_REQUEST_TARGET exactly
  // as written, because libcurl would otherwise resolve the "../" parts before sending.
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_REQUEST_TARGET, target.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  // A custom method changes only the word sent. Without NOBODY, libcurl would wait for the body
  // that a HEAD answer announces but never carries.
  curl_easy_setopt(curl, CURLOPT_NOBODY, method == "HEAD" ? 1L : 0L);
  curl_slist* headers = curl_slist_append(nullptr, "Host: attacker.example");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.body);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
  EXPECT_EQ(curl_easy_perform(curl), CURLE_OK) << target;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
  char* location = nullptr;
  // The string belongs to the handle and is null when the answer is no redirect, so it is copied
  // before the clean-up.
  curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
  if (location)
    r.location = location;
  // libcurl does not copy the header list, so it is freed only after the transfer.
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return r;
}

TEST(ChallengeListenerTest, ServesTokensOnlyAndRedirectsTheRestToTheSetAddress) {
  testing::TempDir dir;
  const fs::path webroot = dir.path() / "acme";
  const fs::path challenges = webroot / ".well-known/acme-challenge";
  fs::create_directories(challenges);
  // Each temporary stream closes at the end of its statement, so the files are complete before a
  // listener starts.
  std::ofstream(challenges / "Tok_en-9") << "Tok_en-9.thumbprint";
  std::ofstream(challenges / "dotted.name") << "not a token's name";
  std::ofstream(dir.path() / "secret") << "outside";
  fs::create_symlink(dir.path() / "secret", challenges / "linked");
  fs::create_directories(challenges / "folder");
  // A second webroot whose challenge folder is itself a link to the first one's.
  const fs::path linkedRoot = dir.path() / "linkedroot";
  fs::create_directories(linkedRoot / ".well-known");
  fs::create_directory_symlink(challenges, linkedRoot / ".well-known/acme-challenge");

  // Port 0 lets the system pick a free port, which port() then tells.
  ChallengeListener listener("127.0.0.1", 0, webroot, "https://game.example.org:8443");
  ChallengeListener viaLink("127.0.0.1", 0, linkedRoot, "https://game.example.org");
  const unsigned short port = listener.port();

  struct Case {
    const char* target;
    const char* method;
    long status;
    // Null means the body is not compared, while the empty string of the HEAD case requires that
    // no body arrives.
    const char* body;      // for 200
    const char* location;  // for 301
  };
  // Under the challenge path a request that is not served gets a 404 and is never redirected.
  // Elsewhere path and query are kept behind the set address, except for a target that is a whole
  // URL, which is sent to the root.
  const Case cases[] = {
      {"/.well-known/acme-challenge/Tok_en-9", "GET", 200, "Tok_en-9.thumbprint", ""},
      {"/.well-known/acme-challenge/Tok_en-9", "HEAD", 200, "", ""},
      {"/.well-known/acme-challenge/Tok_en-9", "POST", 404, nullptr, ""},
      {"/.well-known/acme-challenge/Tok_en-9?x=1", "GET", 404, nullptr, ""},
      {"/.well-known/acme-challenge/dotted.name", "GET", 404, nullptr, ""},
      {"/.well-known/acme-challenge/linked", "GET", 404, nullptr, ""},
      {"/.well-known/acme-challenge/folder", "GET", 404, nullptr, ""},
      {"/.well-known/acme-challenge/missing", "GET", 404, nullptr, ""},
      {"/.well-known/acme-challenge/", "GET", 404, nullptr, ""},
      {"/.well-known/acme-challenge/../../secret", "GET", 404, nullptr, ""},
      {"/.well-known/acme-challenge/%2e%2e%2fsecret", "GET", 404, nullptr, ""},
      {"/", "GET", 301, nullptr, "https://game.example.org:8443/"},
      {"/index.html?join=ABCD", "GET", 301, nullptr,
       "https://game.example.org:8443/index.html?join=ABCD"},
      {"/api/healthz", "POST", 301, nullptr, "https://game.example.org:8443/api/healthz"},
      {"http://attacker.example/x", "GET", 301, nullptr, "https://game.example.org:8443/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.target);
    const Reply r = Ask(port, c.target, c.method);
    EXPECT_EQ(r.status, c.status);
    if (c.body) {
      EXPECT_EQ(r.body, c.body);
    }
    // Checked for every case: an empty location requires that there is no redirect.
    EXPECT_EQ(r.location, c.location);
    EXPECT_EQ(r.body.find("outside"), std::string::npos);
  }
  // The first listener serves this same token with a 200, so the linked folder alone accounts for
  // the 404.
  EXPECT_EQ(Ask(viaLink.port(), "/.well-known/acme-challenge/Tok_en-9").status, 404);
}

}  // namespace
}  // namespace pursuit
