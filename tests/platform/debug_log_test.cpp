// The log's entries are bounded in length, whatever is written (the ring's count is tested
// with the resources).
#include "platform/debug_log.h"

#include <gtest/gtest.h>

#include <string>

namespace pursuit {
namespace {

TEST(DebugLogTest, CutsALongEntryAtACharacterBoundaryAndSaysHowMuchIsLeftOut) {
  DebugLog log(10, false);
  const std::string exact(DebugLog::kMaxEntryBytes, 'a');
  log.Info(exact);
  EXPECT_EQ(log.Entries().back().text, exact);

  // "é" is two bytes; the bound falls in the middle of one.
  std::string text(DebugLog::kMaxEntryBytes - 1, 'a');
  for (int i = 0; i < 1000; ++i)
    text += "é";
  log.Warning(text);
  const std::string& kept = log.Entries().back().text;
  const std::string expected = std::string(DebugLog::kMaxEntryBytes - 1, 'a') + "… (" +
                               std::to_string(text.size() - (DebugLog::kMaxEntryBytes - 1)) +
                               " more bytes)";
  EXPECT_EQ(kept, expected);
  EXPECT_LT(kept.capacity(), 2 * DebugLog::kMaxEntryBytes);
}

// The console and the runner's dump show entries as text.
TEST(DebugLogTest, BytesThatAreNoUtf8BecomeReplacementCharacters) {
  DebugLog log(10, false);
  log.Error("last read: '\xD0'");
  EXPECT_EQ(log.Entries().back().text, "last read: '\uFFFD'");
}

TEST(DebugLogTest, ACutEntryReachesTheListenersCut) {
  DebugLog log(10, false);
  std::size_t seen = 0;
  log.written.Add([&](const LogEntry& e) { seen = e.text.size(); });
  log.Error(std::string(4 * 1024 * 1024, 'x'));
  EXPECT_LT(seen, DebugLog::kMaxEntryBytes + 40);
}

}  // namespace
}  // namespace pursuit
