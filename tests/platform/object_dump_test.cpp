// The runner's dump writes every text it is given, whatever its bytes.
#include "platform/headless/object_dump.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine_harness.h"
#include "platform/text.h"

namespace pursuit {
namespace {

TEST(ObjectDumpTest, BytesThatAreNoUtf8AreWrittenAsReplacementCharacters) {
  testing::EngineHarness h;
  h.LoadScene("S", [](Scene& s) {
    // Half of a Cyrillic letter, then a byte that is never UTF-8.
    s.CreateRoot("Label").AddComponent<Text>().text = "a\xD0 b\xFF";
  });
  std::ostringstream out;
  WriteDump(out, h.engine(), EffectsOf(h.device()), nullptr);
  EXPECT_NE(out.str().find(R"("path":"S/Label")"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("\"text\":\"a\xEF\xBF\xBD b\xEF\xBF\xBD\""), std::string::npos)
      << out.str();
}

}  // namespace
}  // namespace pursuit
