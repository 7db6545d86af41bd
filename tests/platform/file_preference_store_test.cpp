/*
 * Exercises a key-value store kept in a JSON file: one store writes values and another on the same
 * path reads them back, so the file is all that joins the two. The log is part of the result: an
 * empty log means nothing was dropped or refused, a Warning marks content that could not be read,
 * and an Error marks a value refused on writing. Damaged files are written by hand before a store
 * is constructed, because loading and cleaning up happen in the constructor. Two tests fork child
 * processes, to get a process id that no longer exists and to kill a writer during its writes.
 */
#include "platform/file_preference_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <limits>

#include "engine_harness.h"

namespace pursuit {
namespace {

using testing::TempDir;

// Nothing here asks for a save, so each change must have reached the file by the time the second
// store opens it. The float can be compared exactly because 16.5 is 33/2, which binary holds
// without rounding.
TEST(FilePreferenceStoreTest, KeepsEachKindAcrossReopeningWithoutSave) {
  TempDir dir;
  DebugLog log(100, false);
  const auto file = dir.path() / "prefs.json";
  {
    FilePreferenceStore prefs(file, log);
    prefs.SetInt("Vibrations", 1);
    prefs.SetFloat("Zoom", 16.5f);
    // The quotes must be escaped in JSON and the Å takes several bytes in UTF-8, so this value
    // covers both on the way out and back.
    prefs.SetString("ClientNick", "Åsa \"the\" runner");
    prefs.SetInt("Gone", 3);
    // The key was set just before, so the deletion has to reach the file too, or the reopened
    // store would still find it.
    prefs.DeleteKey("Gone");
  }
  FilePreferenceStore again(file, log);
  EXPECT_EQ(again.GetInt("Vibrations"), 1);
  EXPECT_EQ(again.GetFloat("Zoom"), 16.5f);
  EXPECT_EQ(again.GetString("ClientNick"), "Åsa \"the\" runner");
  EXPECT_FALSE(again.HasKey("Gone"));
  EXPECT_TRUE(log.Entries().empty());
}

// A value of another kind is not converted: "Name" holds a string, so GetInt gives the default,
// while HasKey looks at the key alone and still finds it.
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
  // The last entry gives its length, 10, because its third byte is zero: read as a plain C string
  // it would end after two bytes.
  const std::vector<std::string> broken = {
      "{\"Vibrations\": {\"int\": 1",  // cut short
      "[1, 2, 3]",                     // not an object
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
    // Checked before any write, so the warning and the move must both come from the constructor.
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].level, LogLevel::Warning);
    EXPECT_NE(log.Entries()[0].text.find("moved it to"), std::string::npos);
    // The name continues after the prefix with a part the test does not know, so matches are
    // counted instead of one path being checked.
    int aside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      aside += entry.path().filename().string().starts_with("prefs.json.corrupt-") ? 1 : 0;
    }
    EXPECT_EQ(aside, 1);
    // The store works on: a new write makes a good file.
    prefs.SetInt("Vibrations", 0);
    DebugLog log2(100, false);
    // The default 5 differs from the stored 0, so a value that never reached the file cannot pass
    // for the written one.
    EXPECT_EQ(FilePreferenceStore(file, log2).GetInt("Vibrations", 5), 0);
  }
}

// Counts by name only, directly in dir and not below it. A folder with a matching name would count
// as well.
int CountCopies(const std::filesystem::path& dir, const std::string& prefix) {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    n += entry.path().filename().string().starts_with(prefix) ? 1 : 0;
  return n;
}

TEST(FilePreferenceStoreTest, AnUnreadableValueCostsThatValueAloneAndACopyIsKept) {
  struct Case {
    const char* entry;
    const char* why;
  };
  // 1e12 is above the int maximum of 2147483647. 18446744073709551611 is 2^64 - 5, which would
  // turn into a plausible -5 if it were read as signed 64-bit. 1e300 is far above the float
  // maximum of about 3.4e38.
  const Case cases[] = {
      {"{\"int\": 1e12}", "integer out of range"},
      {"{\"int\": 18446744073709551611}", "unsigned, would wrap into range"},
      {"{\"float\": 1e300}", "beyond float, would come back as infinity"},
      {"7", "not a typed value"},
      {"{\"colour\": 1}", "unknown kind"},
      {"{\"string\": 5}", "kind and value disagree"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TempDir dir;
    DebugLog log(100, false);
    const auto file = dir.path() / "prefs.json";
    // The entry is pasted in as raw text between two good ones, so the document stays valid JSON
    // and values on both sides of the bad one must survive.
    std::ofstream(file, std::ios::binary)
        << "{\"ClientID\": {\"string\": \"0b6c5a1e-1f0e-4c55-9a8e-3f1b7f7b2a11\"}, \"Bad\": "
        << c.entry << ", \"Vibrations\": {\"int\": 1}}";
    FilePreferenceStore prefs(file, log);
    EXPECT_EQ(prefs.GetString("ClientID"), "0b6c5a1e-1f0e-4c55-9a8e-3f1b7f7b2a11");
    EXPECT_EQ(prefs.GetInt("Vibrations"), 1);
    EXPECT_FALSE(prefs.HasKey("Bad"));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].level, LogLevel::Warning);
    EXPECT_NE(log.Entries()[0].text.find("'Bad' cannot be read"), std::string::npos)
        << log.Entries()[0].text;
    // The bad value is dropped from the store and the next write replaces the file, so this copy
    // is where the original text remains.
    EXPECT_EQ(CountCopies(dir.path(), "prefs.json.corrupt-"), 1);
    // The next write keeps the readable values, and the file reads cleanly from then on.
    prefs.SetInt("Debugger", 0);
    // A fresh log, since the first one already holds the warning.
    DebugLog log2(100, false);
    FilePreferenceStore again(file, log2);
    EXPECT_EQ(again.GetString("ClientID"), "0b6c5a1e-1f0e-4c55-9a8e-3f1b7f7b2a11");
    EXPECT_TRUE(log2.Entries().empty());
  }
}

// The byte 0xFF never occurs in valid UTF-8. It reads as the replacement character U+FFFD, the
// letters around it stay, and no warning is logged.
TEST(FilePreferenceStoreTest, ABrokenByteInAStringCostsThatCharacterOnly) {
  TempDir dir;
  DebugLog log(100, false);
  const auto file = dir.path() / "prefs.json";
  std::ofstream(file, std::ios::binary) << "{\"ClientNick\": {\"string\": \"An\xffn\"}}";
  FilePreferenceStore prefs(file, log);
  EXPECT_EQ(prefs.GetString("ClientNick"), "An\uFFFDn");
  // Writes the repaired text back, which shows that what the store hands out is also something it
  // can save.
  prefs.SetString("ClientNick", prefs.GetString("ClientNick") + "!");
  EXPECT_EQ(FilePreferenceStore(file, log).GetString("ClientNick"), "An\uFFFDn!");
  EXPECT_TRUE(log.Entries().empty());
}

// JSON has no notation for infinity, so the value has to be stopped before it is written. The old
// 16 must stay both in memory, read from the same store, and in the file, read by a second one.
TEST(FilePreferenceStoreTest, ANonFiniteFloatIsRefusedAndTheOldValueStays) {
  TempDir dir;
  DebugLog log(100, false);
  const auto file = dir.path() / "prefs.json";
  FilePreferenceStore prefs(file, log);
  prefs.SetFloat("Zoom", 16);
  prefs.SetFloat("Zoom", std::numeric_limits<float>::infinity());
  EXPECT_EQ(prefs.GetFloat("Zoom"), 16.0f);
  ASSERT_EQ(log.Entries().size(), 1u);
  EXPECT_EQ(log.Entries()[0].level, LogLevel::Error);
  DebugLog log2(100, false);
  EXPECT_EQ(FilePreferenceStore(file, log2).GetFloat("Zoom"), 16.0f);
  EXPECT_TRUE(log2.Entries().empty());
}

// Refusal means that the constructor throws. A folder must not be treated like a damaged file and
// moved aside with its contents, and missing parent folders must not be created.
TEST(FilePreferenceStoreTest, APathThatIsNotARegularFileOrHasNoFolderIsRefused) {
  TempDir dir;
  DebugLog log(100, false);
  const auto folder = dir.path() / "player";
  std::filesystem::create_directory(folder);
  std::ofstream(folder / "keep.txt") << "mine";
  EXPECT_THROW(FilePreferenceStore(folder, log), std::runtime_error);
  EXPECT_TRUE(std::filesystem::exists(folder / "keep.txt"));
  EXPECT_EQ(CountCopies(dir.path(), "player.corrupt-"), 0);

  const auto missing = dir.path() / "missing" / "dir" / "prefs.json";
  try {
    FilePreferenceStore store(missing, log);
    ADD_FAILURE() << "a file in a missing folder was accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("does not exist"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
}

TEST(FilePreferenceStoreTest, TemporaryFilesOfGoneWritersAreRemovedAndLiveOnesKept) {
  TempDir dir;
  const auto file = dir.path() / "prefs.json";
  // A process id that is surely gone: a child that has exited and been reaped.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0)
    _exit(0);
  // An exited child keeps its process id until it is waited for, so without this call the id would
  // still count as in use.
  waitpid(child, nullptr, 0);
  const auto gone = dir.path() / ("prefs.json.tmp-" + std::to_string(child));
  // The parent process is still running, so its id stands for a live writer.
  const auto live = dir.path() / ("prefs.json.tmp-" + std::to_string(getppid()));
  // Belongs to a different preference file, so this store must leave it alone whatever its process
  // id.
  const auto other = dir.path() / "other.json.tmp-1";
  for (const auto& p : {gone, live, other})
    std::ofstream(p) << "{\"ClientID\": {\"string\": \"secret\"}}";
  // A leftover under this very process id (an earlier process that had it) is written through.
  const auto own = dir.path() / ("prefs.json.tmp-" + std::to_string(getpid()));
  std::ofstream(own) << "left over";
  DebugLog log(100, false);
  FilePreferenceStore prefs(file, log);
  // No value has been set yet, so the constructor does this removal.
  EXPECT_FALSE(std::filesystem::exists(gone));
  EXPECT_TRUE(std::filesystem::exists(live));
  EXPECT_TRUE(std::filesystem::exists(other));
  prefs.SetInt("Vibrations", 1);
  EXPECT_FALSE(std::filesystem::exists(own));
  EXPECT_EQ(FilePreferenceStore(file, log).GetInt("Vibrations"), 1);
  EXPECT_TRUE(log.Entries().empty()) << log.Entries().front().text;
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
      // Never ends by itself: only the kill stops the child, so it cannot fall through into the
      // checks meant for the parent.
      for (int i = 1;; ++i) {
        prefs.SetString("Padding", padding + std::to_string(i));
        prefs.SetInt("Counter", i);
      }
    }
    // Let the first write land, then kill at a different point of the stream each round.
    for (int waited = 0; waited < 5000 && !std::filesystem::exists(file); ++waited)
      usleep(1000);
    // The five rounds wait 3, 10, 17, 24 and 31 ms.
    usleep(3000 + round * 7000);
    // SIGKILL cannot be caught, so no destructor or cleanup runs in the child.
    kill(child, SIGKILL);
    int status = 0;
    // Reaping frees the child's process id, so the store opened next can see that the writer is
    // gone.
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
    // The loop sets the padding before the counter. A kill between the two writes leaves padding 8
    // beside counter 7, and a kill after the very first write leaves padding 1 beside a missing
    // counter, which reads as 0.
    EXPECT_TRUE(suffix == std::to_string(counter) || suffix == std::to_string(counter + 1))
        << "counter " << counter << ", padding ends " << suffix;
    // The next round waits for the file to appear, so an old one would end that wait at once.
    std::filesystem::remove(file);
  }
  // The killed writers' temporary files went at the next start.
  EXPECT_EQ(CountCopies(dir.path(), "prefs.json.tmp-"), 0);
}

}  // namespace
}  // namespace pursuit
