// Endpoint descriptions: URL templates and the URL of one call, with percent-encoded values.
#include "protocol/azure_function.h"

#include <gtest/gtest.h>

#include "protocol/query_encoding.h"

namespace pursuit {
namespace {

// Fixes the base address and name so that a case varies only in its query keys.
AzureFunction Function(std::vector<std::string> keys) {
  return {Link{"https://backend.example/api"}, "GetPlayerData", std::move(keys)};
}

TEST(AzureFunctionTest, BuildsTheTemplateFromBaseNameAndKeys) {
  EXPECT_EQ(std::string(Link{"https://b/api"}), "https://b/api");
  // Each key gets a numbered slot in list order, which is the order Url takes its arguments in.
  EXPECT_EQ(std::string(Function({"gameId", "flag"})),
            "https://backend.example/api/GetPlayerData?gameId={0}&flag={1}");
  // The question mark stays even when there are no keys.
  EXPECT_EQ(Function({}).UrlTemplate(), "https://backend.example/api/GetPlayerData?");
}

TEST(AzureFunctionTest, FillsEachKeyWithItsArgumentAsText) {
  // Parsed from upper case; the URL below must carry the lower-case form.
  const Uuid id = *Uuid::Parse("0F8FAD5B-D9CB-469F-A165-70867728950E");
  EXPECT_EQ(Function({"gameId", "flag"}).Url({"g1", 0}),
            "https://backend.example/api/GetPlayerData?gameId=g1&flag=0");
  // One argument each of number, Uuid and string, all turned into text by the same call.
  EXPECT_EQ(Function({"a", "b", "c"}).Url({-12, id, std::string("x")}),
            "https://backend.example/api/GetPlayerData?a=-12&b=0f8fad5b-d9cb-469f-a165-"
            "70867728950e&c=x");
  // Surplus arguments are ignored, whereas too few, as in the last check, give no URL at all.
  EXPECT_EQ(Function({"a"}).Url({"1", "unused"}), "https://backend.example/api/GetPlayerData?a=1");
  EXPECT_EQ(Function({}).Url({}), "https://backend.example/api/GetPlayerData?");
  EXPECT_FALSE(Function({"a", "b"}).Url({"only one"}));
}

TEST(AzureFunctionTest, PercentEncodesAllButTheUnreservedCharacters) {
  EXPECT_EQ(PercentEncode("AZaz09-._~"), "AZaz09-._~");
  EXPECT_EQ(PercentEncode("a b&c=d+e/f?g#h%"), "a%20b%26c%3Dd%2Be%2Ff%3Fg%23h%25");
  // Encoding works on UTF-8 bytes: the two-byte letter becomes two escapes and the four-byte emoji
  // four.
  EXPECT_EQ(PercentEncode("ø🦊"), "%C3%B8%F0%9F%A6%8A");
  EXPECT_EQ(Function({"k"}).Url({"a b&c=d"}),
            "https://backend.example/api/GetPlayerData?k=a%20b%26c%3Dd");
}

TEST(UuidTest, ReadsEitherCaseAndPrintsLowerCase) {
  const auto id = Uuid::Parse("0f8fAD5B-d9cb-469f-a165-70867728950E");
  ASSERT_TRUE(id);
  EXPECT_EQ(id->ToString(), "0f8fad5b-d9cb-469f-a165-70867728950e");
  // In order: no hyphens, braces, one digit short, an underscore for a hyphen, a digit beyond f,
  // and empty text.
  for (const char* bad :
       {"0f8fad5bd9cb469fa16570867728950e", "{0f8fad5b-d9cb-469f-a165-70867728950e}",
        "0f8fad5b-d9cb-469f-a165-70867728950", "0f8fad5b-d9cb-469f-a165_70867728950e",
        "0f8fad5b-d9cb-469f-a165-70867728950g", ""})
    EXPECT_FALSE(Uuid::Parse(bad)) << bad;
}

}  // namespace
}  // namespace pursuit
