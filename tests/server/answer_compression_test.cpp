// The game's answers as sent: the large ones gzipped for a client that takes gzip, decoded
// here by zlib to the very bytes the router made; the small polls and the refusals as they are.
#include "http/answer_compression.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "answer_header.h"

namespace pursuit {
namespace {

using testing::Header;

std::string Gunzipped(const std::string& gz) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, 15 + 16), Z_OK);
  std::string out(1 << 20, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
  z.avail_in = static_cast<uInt>(gz.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

// An end-of-game answer's shape: every player's path as a list of points.
std::string PathsAnswer(int points) {
  std::string body = "{\"trace\":[";
  for (int i = 0; i < points; ++i)
    body += (i ? "," : "") + std::string("{\"latitude\":55.67") + std::to_string(1000 + i) +
            ",\"longitude\":12.56" + std::to_string(2000 + 3 * i) +
            ",\"time\":\"1/2/2027 3:" + std::to_string(10 + i % 50) + ":00 AM\"}";
  return body + "]}";
}

TEST(AnswerCompressionTest, OnlyLargeSuccessfulAnswersAreGzippedForClientsThatTakeIt) {
  const std::string large = PathsAnswer(200);
  const std::string justLarge(1024, 'a');
  const std::string small = PathsAnswer(10).substr(0, 1023);
  ASSERT_GT(large.size(), 10000u);
  const struct {
    const char* what;
    int status;
    std::string body;
    const char* acceptEncoding;
    bool gzipped;
  } cases[] = {
      {"the paths, gzip taken", 200, large, "gzip, deflate, br", true},
      {"one KiB exactly", 200, justLarge, "gzip", true},
      {"the paths, gzip refused", 200, large, "gzip;q=0, br", false},
      {"the paths, no header", 200, large, "", false},
      {"a small poll", 200, small, "gzip", false},
      {"a long refusal", 400, large, "gzip", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HttpAnswer answer = HttpAnswer::Json(c.body);
    answer.status = c.status;
    const HttpAnswer sent = CompressedFor(c.acceptEncoding, answer);
    EXPECT_EQ(sent.status, c.status);
    EXPECT_EQ(Header(sent, "Content-Type"), "application/json; charset=utf-8");
    if (c.gzipped) {
      EXPECT_EQ(Header(sent, "Content-Encoding"), "gzip");
      EXPECT_EQ(Header(sent, "Vary"), "Accept-Encoding");
      EXPECT_LT(sent.body.size(), c.body.size() / 3);
      EXPECT_EQ(Gunzipped(sent.body), c.body);
    } else {
      EXPECT_EQ(Header(sent, "Content-Encoding"), "");
      EXPECT_EQ(sent.body, c.body);
    }
  }
}

}  // namespace
}  // namespace pursuit
