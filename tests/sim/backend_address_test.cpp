/*
 * Checks how a base URL is split into its parts, which malformed ones are refused, and how the
 * origin is put together again.
 */
#include "sim/backend_address.h"

#include <gtest/gtest.h>

namespace pursuit {
namespace {

TEST(BackendAddress, TakesBaseAddressesApart) {
  struct Case {
    const char* url;
    bool tls;
    const char* host;
    const char* port;
    const char* path;
  };
  // A missing port follows the scheme, 443 for https and 80 for http. A trailing slash is dropped,
  // so "/api/" gives "/api", and an IPv6 host loses its brackets.
  const Case cases[] = {
      {"https://localhost:8443/api", true, "localhost", "8443", "/api"},
      {"https://example.org/api/", true, "example.org", "443", "/api"},
      {"http://127.0.0.1:8080", false, "127.0.0.1", "8080", ""},
      {"http://h", false, "h", "80", ""},
      {"https://[::1]:9000/x/y", true, "::1", "9000", "/x/y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const std::optional<BackendAddress> a = BackendAddress::Parse(c.url);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->tls, c.tls);
    EXPECT_EQ(a->host, c.host);
    EXPECT_EQ(a->port, c.port);
    EXPECT_EQ(a->path, c.path);
  }
}

TEST(BackendAddress, RefusesWhatIsNoHttpAddress) {
  // In turn: no scheme, a foreign scheme, no host (twice), an empty port, a port with a letter, an
  // unclosed bracket.
  for (const char* url : {"localhost:8443/api", "ftp://h/api", "https://", "https://:80/api",
                          "https://h:/api", "https://h:8x/api", "https://[::1/api"}) {
    SCOPED_TRACE(url);
    EXPECT_FALSE(BackendAddress::Parse(url));
  }
}

TEST(BackendAddress, OriginBracketsIpv6) {
  EXPECT_EQ(BackendAddress::Parse("https://[::1]:9000/api")->Origin(), "https://[::1]:9000");
  EXPECT_EQ(BackendAddress::Parse("http://h/api")->Origin(), "http://h:80");
}

}  // namespace
}  // namespace pursuit
