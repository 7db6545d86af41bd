/*
 * Checks template instantiation and sprite lookup through an engine harness, and the bounded log
 * on its own. Probes append "name.Event" strings to a record that the test owns, so comparing one
 * vector checks both which callbacks ran and in what order.
 */
#include "platform/resources.h"

#include <gtest/gtest.h>

#include "engine_harness.h"
#include "probe.h"

namespace pursuit {
namespace {

using testing::EngineHarness;
using testing::Probe;
using Record = std::vector<std::string>;

TEST(ResourcesTest, ATemplateWakesOnlyOnceItIsComplete) {
  Record record;
  EngineHarness h;
  GameObject* parent = nullptr;
  h.LoadScene("S", [&](Scene& s) { parent = &s.CreateRoot("MapWorld"); });
  h.engine().resources().RegisterTemplate("Player", [&](GameObject& o) {
    Probe& first = o.AddComponent<Probe>(record, "first");
    // This hook is set before Label is added below. It can find Label only if Awake waits until
    // the whole builder has returned.
    first.onAwake = [&record](Probe& self) {
      record.push_back(self.gameObject().Find("Label") ? "label there" : "label missing");
    };
    o.AddChild("Label").AddComponent<Probe>(record, "label");
  });
  GameObject* player = h.engine().resources().Instantiate("Player", *parent);
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->Path(), "S/MapWorld/Player");
  // Awake and OnEnable run as a pair for each component, parent before child.
  EXPECT_EQ(record, (Record{"first.Awake", "label there", "first.OnEnable", "label.Awake",
                            "label.OnEnable"}));
}

TEST(ResourcesTest, UnknownNamesAreReportedAndGiveNothing) {
  EngineHarness h;
  GameObject* parent = nullptr;
  h.LoadScene("S", [&](Scene& s) { parent = &s.CreateRoot("MapWorld"); });
  EXPECT_EQ(h.engine().resources().Instantiate("Ghost", *parent), nullptr);
  EXPECT_TRUE(h.log().Contains("template 'Ghost' is not registered"));
  // A failed Instantiate must not leave a half-made object under the parent.
  EXPECT_TRUE(parent->children().empty());
  h.engine().resources().RegisterSprite("Sprites/ghost");
  ASSERT_NE(h.engine().resources().LoadSprite("Sprites/ghost"), nullptr);
  EXPECT_EQ(h.engine().resources().LoadSprite("Sprites/wanted"), nullptr);
  EXPECT_TRUE(h.log().Contains("picture 'Sprites/wanted' is not registered"));
}

TEST(DebugLogTest, KeepsTheNewestEntriesUpToItsCapacity) {
  DebugLog log(3, false);
  std::vector<std::string> seen;
  log.written.Add([&](const LogEntry& e) { seen.push_back(e.text); });
  for (const char* text : {"a", "b", "c", "d"})
    log.Info(text);
  log.Warning("e");
  ASSERT_EQ(log.Entries().size(), 3u);
  // Five entries go into three slots: a and b are dropped, leaving c, d, e.
  EXPECT_EQ(log.Entries().front().text, "c");
  EXPECT_EQ(log.Entries().back().level, LogLevel::Warning);
  // The event fires for each write, including entries that were dropped later.
  EXPECT_EQ(seen.size(), 5u);
}

}  // namespace
}  // namespace pursuit
