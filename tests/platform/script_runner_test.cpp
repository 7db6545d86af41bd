// The runner's checks of a script, made before any line runs: a count or a wait past its limit
// is refused at once instead of running for ever.
#include "platform/headless/script_runner.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine_harness.h"
#include "platform/headless/frame_driver.h"

namespace pursuit {
namespace {

TEST(ScriptRunnerTest, CountsAndWaitsPastTheirLimitsAreRefusedBeforeAnythingRuns) {
  struct Case {
    const char* line;
    bool accepted;
  };
  // The limits: a billion frames, a year (31,536,000 s) of waiting.
  const Case cases[] = {
      {"frames 1000000000", true},    {"frames 1000000001", false},
      {"frames 1e300", false},        {"wait 31536000", true},
      {"wait 31536000.5", false},     {"wait 1e300", false},
      {"until Title 31536000", true}, {"until Title 31536001", false},
      {"ready Title 31536000", true}, {"ready Title 1e300", false},
  };
  testing::EngineHarness h;
  FrameDriver frames(h.engine(), 60, &h.clock());
  std::ostringstream out, err;
  ScriptRunner runner(h.engine(), h.device(), frames, out, err);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::istringstream script(std::string(c.line) + "\n");
    EXPECT_EQ(runner.Parse(script).has_value(), c.accepted) << err.str();
  }
  EXPECT_EQ(h.engine().time().frameCount, 0);
}

}  // namespace
}  // namespace pursuit
