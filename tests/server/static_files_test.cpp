// The front end's files as the server picks them: the twin each Accept-Encoding gets, an ETag
// of its own per encoding, caching for good only under hashed names, and nothing read from
// outside the folder, through a twin or a symlink either.
#include "http/static_files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <fstream>
#include <set>

#include "engine_harness.h"

#include "answer_header.h"

namespace pursuit {
namespace {

using testing::Header;

// Each file's body names its own coding, so comparing bodies tells which file was read. all.js has
// both twins, gz.js has only the gzip one, and secret.txt lies beside the served folder rather
// than in it.
class StaticFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(web);
    Write(web / "all.js", "plain");
    Write(web / "all.js.br", "brotli");
    Write(web / "all.js.gz", "gzip");
    Write(web / "gz.js", "plain");
    Write(web / "gz.js.gz", "gzip");
    Write(dir.path() / "secret.txt", "outside");
  }
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file, so the bytes can be read back by the very next request.
  static void Write(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
  }
  // Builds a new StaticFiles for each request, so files and links a test adds after SetUp are in
  // place before the object exists.
  HttpAnswer Get(const std::string& target, const std::string& acceptEncoding = "",
                 const std::string& ifNoneMatch = "") const {
    return StaticFiles(web).Serve({"GET", target, "", acceptEncoding, ifNoneMatch});
  }

  // Must stay declared before web: members are initialized in order of declaration, and web is
  // made from dir.path().
  testing::TempDir dir;
  std::filesystem::path web = dir.path() / "web";
};

TEST_F(StaticFilesTest, SendsTheBestTwinTheBrowserTakes) {
  // A higher q wins, so "br;q=0.4, gzip;q=0.8" gets gzip, while equal weights go to brotli
  // whatever the order in the header. A q of 0 or one that is no number refuses the coding. "*"
  // stands for codings not named, so in "*;q=0, gzip" the named gzip still counts. With no
  // acceptable twin on disk, the plain file is sent.
  const struct {
    const char* target;
    const char* acceptEncoding;
    const char* body;
    const char* coding;
  } cases[] = {
      {"/all.js", "", "plain", ""},
      {"/all.js", "gzip", "gzip", "gzip"},
      {"/all.js", "br", "brotli", "br"},
      {"/all.js", "gzip, deflate, br", "brotli", "br"},
      {"/all.js", "GZIP", "gzip", "gzip"},
      {"/all.js", "br;q=0, gzip", "gzip", "gzip"},
      {"/all.js", "gzip;q=0", "plain", ""},
      {"/all.js", "gzip; q=0.000", "plain", ""},
      {"/all.js", "gzip;q=0.5", "gzip", "gzip"},
      {"/all.js", "gzip;q=nope", "plain", ""},
      {"/all.js", "br;q=0.4, gzip;q=0.8", "gzip", "gzip"},
      {"/all.js", "*", "brotli", "br"},
      {"/all.js", "*;q=0, gzip", "gzip", "gzip"},
      {"/all.js", "identity", "plain", ""},
      {"/all.js", "deflate", "plain", ""},
      {"/gz.js", "gzip, br", "gzip", "gzip"},
      {"/gz.js", "br", "plain", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " Accept-Encoding: " + c.acceptEncoding);
    const HttpAnswer a = Get(c.target, c.acceptEncoding);
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body, c.body);
    EXPECT_EQ(Header(a, "Content-Encoding"), c.coding);
    EXPECT_EQ(Header(a, "Content-Type"), "text/javascript; charset=utf-8");
    // Expected on plain answers too: a shared cache must know that another Accept-Encoding could
    // have brought other bytes.
    EXPECT_EQ(Header(a, "Vary"), "Accept-Encoding");
  }
}

TEST_F(StaticFilesTest, EachEncodingRevalidatesWithItsOwnETag) {
  const char* encodings[] = {"", "gzip", "br"};
  std::set<std::string> etags;
  for (const char* mine : encodings) {
    const std::string etag = Header(Get("/all.js", mine), "ETag");
    // An empty tag would make the requests below equal to ones without If-None-Match, and the
    // comparison would prove nothing.
    ASSERT_FALSE(etag.empty());
    etags.insert(etag);
    // Nine requests in all, of which the three that ask with the tag's own encoding get 304 and no
    // body. The other six must get the full 200, or a browser would go on using bytes of another
    // encoding.
    for (const char* asked : encodings) {
      SCOPED_TRACE(std::string("ETag of '") + mine + "' asked with '" + asked + "'");
      const HttpAnswer again = Get("/all.js", asked, etag);
      // This compares pointers, not text, which works because both come from the same array: they
      // are equal exactly when they are the same element.
      EXPECT_EQ(again.status, mine == asked ? 304 : 200);
      EXPECT_EQ(again.body.empty(), mine == asked);
    }
  }
  EXPECT_EQ(etags.size(), 3u);
}

TEST_F(StaticFilesTest, OnlyHashedNamesAreCachedForGood) {
  // A hashed name has exactly twelve lowercase hex digits between two dots, after a stem. The last
  // rows each break one part of that: the length, the case, the digit range, the dot in front, the
  // stem.
  const struct {
    const char* name;
    bool hashed;
  } cases[] = {
      {"pursuit.0123456789ab.wasm", true},
      {"host.c0ffee00beef.js", true},
      {"index.html", false},
      {"client.json", false},
      {"pursuit.js", false},
      {"pursuit.0123456789a.js", false},    // eleven digits
      {"pursuit.0123456789abc.js", false},  // thirteen
      {"pursuit.0123456789AB.js", false},
      {"pursuit.0123456789ag.js", false},
      {"pursuit0123456789ab.js", false},
      {"0123456789ab.js", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(web / c.name, "x");
    const HttpAnswer a = Get(std::string("/") + c.name);
    EXPECT_EQ(a.status, 200);
    // 31536000 seconds are 365 days. no-cache still lets the browser keep a copy but makes it ask
    // again each time, which is what the ETag is for.
    EXPECT_EQ(Header(a, "Cache-Control"),
              c.hashed ? "public, max-age=31536000, immutable" : "no-cache");
    EXPECT_FALSE(Header(a, "ETag").empty());
  }
}

TEST_F(StaticFilesTest, NothingOutsideTheFolderIsRead) {
  // gz.js has no brotli twin of its own, so this link is the only candidate for "br". It must be
  // passed over for the plain file, not turned into an error.
  std::filesystem::create_symlink(dir.path() / "secret.txt", web / "gz.js.br");
  std::filesystem::create_symlink(dir.path() / "secret.txt", web / "linked.txt");
  std::filesystem::create_symlink(dir.path() / "secret.txt", web / "plain.txt.gz");
  Write(web / "plain.txt", "inside");
  // A link whose target stays inside the folder is still served.
  std::filesystem::create_symlink(web / "plain.txt", web / "alias.txt");

  const HttpAnswer twin = Get("/gz.js", "br");
  EXPECT_EQ(twin.body, "plain");
  EXPECT_EQ(Header(twin, "Content-Encoding"), "");
  const HttpAnswer gz = Get("/plain.txt", "gzip");
  EXPECT_EQ(gz.body, "inside");
  EXPECT_EQ(Header(gz, "Content-Encoding"), "");
  EXPECT_EQ(Get("/alias.txt").body, "inside");

  // 255 bytes is the usual limit for one file name, so the 'a' name of that length can be written
  // and served. One byte more makes the file system report an error other than "not found", which
  // must still end as 404, also when the long part is a folder or already ends in .gz.
  const std::string longName(256, 'a');
  Write(web / std::string(255, 'a'), "longest");
  EXPECT_EQ(Get("/" + std::string(255, 'a')).body, "longest");
  for (const std::string& target : std::vector<std::string>{
           "/linked.txt", "/../secret.txt", "/%2e%2e/secret.txt", "/missing.js", "/" + longName,
           "/" + longName + "/x", "/a/" + longName + ".gz"}) {
    SCOPED_TRACE(target.substr(0, 40));
    EXPECT_EQ(Get(target).status, 404);
  }
}

// Out of descriptors: the browser must not keep an empty copy under the real file's ETag.
TEST_F(StaticFilesTest, AFileThatCannotBeOpenedAnswers503WithoutAnETag) {
  // Made before the limit drops, and used again afterwards to show that the same object recovers.
  const StaticFiles files(web);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit none = saved;
  // Only the soft limit changes, so it can be raised again without privileges. Descriptors already
  // open stay usable, but new ones are refused.
  none.rlim_cur = 0;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
  const HttpAnswer busy = files.Serve({"GET", "/gz.js", "", "gzip", ""});
  // Restored before the expectations run, so that nothing after this point is short of
  // descriptors.
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(busy.status, 503);
  EXPECT_EQ(Header(busy, "ETag"), "");
  EXPECT_EQ(Header(busy, "Content-Encoding"), "");
  EXPECT_EQ(Header(busy, "Cache-Control"), "no-store");

  const HttpAnswer later = files.Serve({"GET", "/gz.js", "", "gzip", ""});
  EXPECT_EQ(later.status, 200);
  EXPECT_EQ(later.body, "gzip");
}

}  // namespace
}  // namespace pursuit
