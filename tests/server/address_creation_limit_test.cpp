// The creations counted per source address: which addresses count as one, and the window.
#include "rules/address_creation_limit.h"

#include <gtest/gtest.h>

#include <string>

namespace pursuit {
namespace {

const UtcInstant kT0(std::chrono::seconds(1'800'000'000));

TEST(AddressCreationLimitTest, AddressesCountAsOneByIPv4AddressOrIPv6Slash64) {
  struct Case {
    const char* address;
    const char* key;
  };
  const Case cases[] = {
      {"198.51.100.7", "198.51.100.7"},
      {"::ffff:198.51.100.7", "198.51.100.7"},
      {"2001:db8:1:2::1", "2001:0db8:0001:0002::/64"},
      {"2001:db8:1:2:ffff:ee:dd:cc", "2001:0db8:0001:0002::/64"},
      {"2001:db8:1:3::1", "2001:0db8:0001:0003::/64"},
      {"fe80::1", "fe80:0000:0000:0000::/64"},
      {"127.0.0.1", ""},
      {"127.8.9.10", ""},
      {"::1", ""},
      {"::ffff:127.0.0.1", ""},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AddressCreationLimit::Key(c.address), c.key) << c.address;
}

TEST(AddressCreationLimitTest, AnAddressMakesAtMostTheLimitInTheWindow) {
  AddressCreationLimit limit(2, 60);
  EXPECT_TRUE(limit.Take("198.51.100.7", kT0));
  EXPECT_TRUE(limit.Take("198.51.100.7", After(kT0, 10)));
  EXPECT_FALSE(limit.Take("198.51.100.7", After(kT0, 20)));
  EXPECT_FALSE(limit.Take("::ffff:198.51.100.7", After(kT0, 20)));
  EXPECT_TRUE(limit.Take("198.51.100.8", After(kT0, 20)));
  EXPECT_TRUE(limit.Take("2001:db8:1:2::1", kT0));
  EXPECT_TRUE(limit.Take("2001:db8:1:2::2", kT0));
  EXPECT_FALSE(limit.Take("2001:db8:1:2::3", kT0));
  EXPECT_TRUE(limit.Take("2001:db8:1:3::1", kT0));
  // A creation given back, as when the client id's own limit refused it, frees its place.
  limit.GiveBack("198.51.100.7", After(kT0, 10));
  EXPECT_TRUE(limit.Take("198.51.100.7", After(kT0, 30)));
  EXPECT_FALSE(limit.Take("198.51.100.7", After(kT0, 40)));
  // The first falls out of the window.
  EXPECT_TRUE(limit.Take("198.51.100.7", After(kT0, 61)));
  // Loopback is never counted.
  for (int i = 0; i < 5; ++i)
    EXPECT_TRUE(limit.Take("127.0.0.1", kT0));
}

// Addresses that made nothing for a window are forgotten: a flood from many addresses leaves
// behind only those still within it.
TEST(AddressCreationLimitTest, AnAddressOutOfTheWindowIsForgotten) {
  AddressCreationLimit limit(1, 60);
  for (int i = 0; i < 3000; ++i)
    EXPECT_TRUE(limit.Take("10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256), kT0));
  EXPECT_FALSE(limit.Take("10.0.0.0", After(kT0, 30)));
  for (int i = 0; i < 3000; ++i)
    limit.Take("10.1." + std::to_string(i / 256) + "." + std::to_string(i % 256), After(kT0, 61));
  EXPECT_LT(limit.Addresses(), 4500u);
}

}  // namespace
}  // namespace pursuit
