#include "platform/file_preference_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "engine_harness.h"

namespace pursuit {
namespace {

using testing::TempDir;

TEST(FilePreferenceStoreTest, KeepsEachKindAcrossReopeningWithoutSave) {
  TempDir dir;
  DebugLog log(100, false);
  const auto file = dir.path() / "nested" / "prefs.json";
  {
    FilePreferenceStore prefs(file, log);
    prefs.SetInt("Vibrations", 1);
    prefs.SetFloat("Zoom", 16.5f);
    prefs.SetString("ClientNick", "Åsa \"the\" runner");
    prefs.SetInt("Gone", 3);
    prefs.DeleteKey("Gone");
  }
  FilePreferenceStore again(file, log);
  EXPECT_EQ(again.GetInt("Vibrations"), 1);
  EXPECT_EQ(again.GetFloat("Zoom"), 16.5f);
  EXPECT_EQ(again.GetString("ClientNick"), "Åsa \"the\" runner");
  EXPECT_FALSE(again.HasKey("Gone"));
  EXPECT_TRUE(log.Entries().empty());
}

TEST(FilePreferenceStoreTest, MissingKeysAndOtherKindsReadAsDefaults) {
  TempDir dir;
  DebugLog log(100, false);
  FilePreferenceStore prefs(dir.path() / "prefs.json", log);
  prefs.SetString("Name", "x");
  EXPECT_EQ(prefs.GetInt("Nothing"), 0);
  EXPECT_EQ(prefs.GetFloat("Nothing"), 0.0f);
  EXPECT_EQ(prefs.GetString("Nothing"), "");
  EXPECT_EQ(prefs.GetInt("Name"), 0);
  EXPECT_EQ(prefs.GetInt("Nothing", 7), 7);
  EXPECT_TRUE(prefs.HasKey("Name"));
}

TEST(FilePreferenceStoreTest, AnUnreadableFileIsMovedAsideAndTheStoreStartsEmpty) {
  const std::vector<std::string> broken = {
      "{\"Vibrations\": {\"int\": 1",       // cut short
      "[1, 2, 3]",                          // not an object
      "{\"Vibrations\": 1}",                // not a typed value
      "{\"Vibrations\": {\"int\": 1e12}}",  // out of range
      "{\"Vibrations\": {\"colour\": 1}}",  // unknown kind
      std::string("\xff\xfe\x00garbage", 10),
  };
  for (const auto& bytes : broken) {
    SCOPED_TRACE(bytes);
    TempDir dir;
    DebugLog log(100, false);
    const auto file = dir.path() / "prefs.json";
    std::ofstream(file, std::ios::binary) << bytes;
    FilePreferenceStore prefs(file, log);
    EXPECT_FALSE(prefs.HasKey("Vibrations"));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].level, LogLevel::Warning);
    EXPECT_NE(log.Entries()[0].text.find("moved it to"), std::string::npos);
    int aside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      aside += entry.path().filename().string().starts_with("prefs.json.corrupt-") ? 1 : 0;
    }
    EXPECT_EQ(aside, 1);
    // The store works on: a new write makes a good file.
    prefs.SetInt("Vibrations", 0);
    DebugLog log2(100, false);
    EXPECT_EQ(FilePreferenceStore(file, log2).GetInt("Vibrations", 5), 0);
  }
}

TEST(FilePreferenceStoreTest, AWriterKilledMidStreamLeavesALoadableFile) {
  TempDir dir;
  const auto file = dir.path() / "prefs.json";
  for (int round = 0; round < 5; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      DebugLog log(10, false);
      FilePreferenceStore prefs(file, log);
      // The padding makes each write long enough to be caught half-way.
      const std::string padding(20000, 'p');
      for (int i = 1;; ++i) {
        prefs.SetString("Padding", padding + std::to_string(i));
        prefs.SetInt("Counter", i);
      }
    }
    // Let the first write land, then kill at a different point of the stream each round.
    for (int waited = 0; waited < 5000 && !std::filesystem::exists(file); ++waited)
      usleep(1000);
    usleep(3000 + round * 7000);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);

    DebugLog log(100, false);
    FilePreferenceStore prefs(file, log);
    EXPECT_TRUE(log.Entries().empty()) << log.Entries().front().text;
    const int counter = prefs.GetInt("Counter");
    const std::string padding = prefs.GetString("Padding");
    // The file exists from the first write on, which holds the padding.
    ASSERT_GE(padding.size(), 20000u);
    // Old or new, never a mixture: the padding was written with this counter or the next one.
    const std::string suffix = padding.substr(20000);
    EXPECT_TRUE(suffix == std::to_string(counter) || suffix == std::to_string(counter + 1))
        << "counter " << counter << ", padding ends " << suffix;
    std::filesystem::remove(file);
  }
}

}  // namespace
}  // namespace pursuit
