// Two engines in one process: the program's own scenes run in each, side by side and one after
// the other, and nothing of one shows in the other.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine_harness.h"
#include "loading/scene_loader.h"
#include "location/gps.h"
#include "menu/menu_script.h"
#include "menu/session.h"
#include "protocol/client_config.h"
#include "scenes/scene_list.h"
#include "util/message_events.h"

namespace pursuit {
namespace {

using testing::EngineHarness;

// Runs the program's scenes in two EngineHarness objects and checks that what is looked up by
// engine (loader, message events, session, first location) stays with that engine. A test gives a
// harness its device position with Fix, if it is to have one, then StartToMenu registers the
// scenes and steps frames until the menu exists. The client configuration is shared by both
// engines: it is read from disk on the first call and kept for the life of the process.
const ClientConfig& Config() {
  static const ClientConfig config = LoadClientConfig(PURSUIT_SOURCE_DIR "/config/client.json");
  return config;
}

// Starts the program's scenes and runs frames until the menu is up.
void StartToMenu(EngineHarness& h) {
  RegisterScenes(h.engine().scenes(), Config());
  h.engine().scenes().LoadSceneAsync(0);
  // The limit of 600 frames turns a menu that fails to load into a failed assertion instead of an
  // endless loop.
  for (int i = 0; i < 600 && !h.engine().FindObjectOfType<MenuScript>(); ++i)
    h.Frame();
  // ASSERT_NE returns from this helper alone, so the calling test goes on after a failure here.
  ASSERT_NE(h.engine().FindObjectOfType<MenuScript>(), nullptr);
}

void Fix(EngineHarness& h, float latitude) {
  LocationFix fix;
  fix.latitude = latitude;
  fix.longitude = 11.5f;
  h.device().SetFix(fix);
}

TEST(TwoEnginesTest, SideBySideEachHasItsOwnSingletonsSessionAndLocation) {
  // Held by pointer so that this engine can be destroyed in mid-test while the other lives on.
  auto first = std::make_unique<EngineHarness>();
  EngineHarness second;
  Fix(*first, 48.1f);
  Fix(second, 52.5f);
  StartToMenu(*first);
  StartToMenu(second);

  SceneLoader& loaderOne = SceneLoader::Instance(first->engine());
  SceneLoader& loaderTwo = SceneLoader::Instance(second.engine());
  EXPECT_NE(&loaderOne, &loaderTwo);
  EXPECT_EQ(&loaderOne.engine(), &first->engine());
  EXPECT_EQ(&MessageEvents::Instance(second.engine()).engine(), &second.engine());

  Session::Of(first->engine()).joinedGameId = "game-of-one";
  Session::Of(first->engine()).ID = "player-one";
  EXPECT_EQ(Session::Of(second.engine()).joinedGameId, "");
  EXPECT_FALSE(Session::Of(second.engine()).ID);

  first->Frame(5);
  second.Frame(5);
  EXPECT_FLOAT_EQ(GPS::FirstLocation(first->engine()).latitude, 48.1f);
  EXPECT_FLOAT_EQ(GPS::FirstLocation(second.engine()).latitude, 52.5f);

  int ticks = 0;
  Action tick = MakeAction([&ticks] { ++ticks; });
  MessageEvents::Lists(second.engine()).UpdateEvent.Add(tick);
  first->Frame(3);
  EXPECT_EQ(ticks, 0);
  second.Frame(3);
  EXPECT_EQ(ticks, 3);

  // The first goes; the second runs on untouched.
  first.reset();
  second.Frame(30);
  EXPECT_EQ(ticks, 33);
  EXPECT_NE(second.engine().FindObjectOfType<MenuScript>(), nullptr);
  // The action holds a reference to ticks, which is destroyed before second, so it has to leave
  // the list first.
  MessageEvents::Lists(second.engine()).UpdateEvent.Remove(tick);
}

TEST(TwoEnginesTest, OneAfterTheOtherTheNewEngineStartsClean) {
  auto first = std::make_unique<EngineHarness>();
  Fix(*first, 48.1f);
  StartToMenu(*first);
  first->Frame(3);
  Session& old = Session::Of(first->engine());
  old.joinedGameId = "game-1";
  old.mapZoom = 3;
  old.gameParameters.Set("paramRevealTime", "5");
  // Shows that a position had really arrived, which gives the zero latitude expected of the second
  // engine its meaning.
  ASSERT_FLOAT_EQ(GPS::FirstLocation(first->engine()).latitude, 48.1f);
  first.reset();

  EngineHarness second;
  const Session& fresh = Session::Of(second.engine());
  EXPECT_EQ(fresh.joinedGameId, "");
  EXPECT_EQ(fresh.mapZoom, 14);
  EXPECT_EQ(fresh.gameParameters.Find("paramRevealTime"), nullptr);
  EXPECT_EQ(GPS::FirstLocation(second.engine()).latitude, 0);
  StartToMenu(second);
  second.Frame(3);
  EXPECT_EQ(GPS::FirstLocation(second.engine()).latitude, 0);  // no fix on this device
}

}  // namespace
}  // namespace pursuit
