/*
 * Checks the MessageEvents hub, which calls one list of actions per frame and another per fixed
 * step. The lists belong to the engine's side of things, reached through Lists, and accept actions
 * before a hub exists. The tests follow the hub through a scene change and through an action that
 * throws.
 */
#include "util/message_events.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine_harness.h"

namespace pursuit {
namespace {

using testing::EngineHarness;

// The hub as the start-up scene holds it.
void LoadHub(EngineHarness& h) {
  h.LoadScene("Startup",
              [](Scene& s) { s.CreateRoot("MessageEvents").AddComponent<MessageEvents>(); });
}

TEST(MessageEventsTest, TheHubSurvivesSceneChangesAndCallsItsListsPerFrameAndPerFixedStep) {
  EngineHarness h(0.05);  // 2.5 fixed steps of 0.02 s per frame
  int frames = 0;
  int fixedSteps = 0;
  const Action perFrame = MakeAction([&] { ++frames; });
  const Action perStep = MakeAction([&] { ++fixedSteps; });
  // Added before the hub exists: called once it does.
  MessageEvents::Lists(h.engine()).UpdateEvent.Add(perFrame);
  MessageEvents::Lists(h.engine()).FixedUpdateEvent.Add(perStep);
  LoadHub(h);
  GameObject* hub = h.engine().Find("MessageEvents");
  ASSERT_NE(hub, nullptr);
  EXPECT_EQ(hub->Path(), "DontDestroyOnLoad/MessageEvents");
  // Instance has to find the hub placed by the scene, not make a second one.
  EXPECT_EQ(&MessageEvents::Instance(h.engine()), hub->GetComponent<MessageEvents>());

  // The start-up scene goes; the hub stays and goes on calling.
  h.engine().scenes().Register("Next", [](Scene& s) { s.CreateRoot("NextContent"); });
  auto change = h.engine().scenes().LoadSceneAsync("Next", LoadSceneMode::Single);
  // The change completes over frames, so frames must run until it reports done.
  while (!change->done())
    h.Frame();
  ASSERT_EQ(h.engine().scenes().GetSceneByName("Startup"), nullptr);
  EXPECT_EQ(h.engine().Find("MessageEvents"), hub);

  // Loading ran an unknown number of frames, so the counts start again from zero.
  frames = fixedSteps = 0;
  // Four frames of 2.5 steps make a whole number, so a half step carried over from before does not
  // change the count.
  h.Frame(4);  // 0.2 s: 10 fixed steps
  EXPECT_EQ(frames, 4);
  EXPECT_EQ(fixedSteps, 10);
  MessageEvents::Lists(h.engine()).UpdateEvent.Remove(perFrame);
  MessageEvents::Lists(h.engine()).FixedUpdateEvent.Remove(perStep);
  h.Frame();
  EXPECT_EQ(frames, 4);
}

TEST(MessageEventsTest, AFailingActionIsLoggedAndTheFollowingOnesWaitForTheNextFrame) {
  EngineHarness h;
  LoadHub(h);
  int after = 0;
  const Action failing = MakeAction([] { throw std::runtime_error("broken action"); });
  const Action counting = MakeAction([&] { ++after; });
  MessageEvents::Lists(h.engine()).UpdateEvent.Add(failing);
  MessageEvents::Lists(h.engine()).UpdateEvent.Add(counting);
  // The failing action comes first in both frames, so the counting one is not reached in either,
  // yet the failure does not escape from Frame.
  h.Frame(2);
  MessageEvents::Lists(h.engine()).UpdateEvent.Remove(failing);
  // This action refers to the local after, which is destroyed before the harness, so it leaves the
  // list first.
  MessageEvents::Lists(h.engine()).UpdateEvent.Remove(counting);
  EXPECT_EQ(after, 0);
  EXPECT_TRUE(h.log().Contains("Update of MessageEvents on 'MessageEvents' failed: broken action"));
}

}  // namespace
}  // namespace pursuit
