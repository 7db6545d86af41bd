/*
 * Checks that Singleton creates its object on first use, adopts one already in a scene, and makes
 * a new one after the old is destroyed.
 */
#include "util/singleton.h"

#include <gtest/gtest.h>

#include "engine_harness.h"

namespace pursuit {
namespace {

using testing::EngineHarness;

class Hub : public Singleton<Hub> {};

TEST(SingletonTest, CreatesOneSurvivingInstanceOnFirstUse) {
  EngineHarness h;
  Hub& first = Hub::Instance(h.engine());
  EXPECT_EQ(&Hub::Instance(h.engine()), &first);
  EXPECT_EQ(first.gameObject().Path(), "DontDestroyOnLoad/Hub (Singleton)");
  EXPECT_TRUE(first.gameObject().activeInHierarchy());
  EXPECT_TRUE(h.log().Contains("Creating new singleton"));
}

TEST(SingletonTest, AdoptsAnExistingInstanceWithoutMovingIt) {
  EngineHarness h;
  Hub* placed = nullptr;
  h.LoadScene("S", [&](Scene& s) { placed = &s.CreateRoot("Placed").AddComponent<Hub>(); });
  // An adopted instance stays in its scene, unlike a created one, which goes under
  // DontDestroyOnLoad.
  EXPECT_EQ(&Hub::Instance(h.engine()), placed);
  EXPECT_EQ(placed->gameObject().Path(), "S/Placed");
  EXPECT_FALSE(h.log().Contains("Creating new singleton"));
}

TEST(SingletonTest, ADestroyedInstanceIsReplaced) {
  EngineHarness h;
  Hub& first = Hub::Instance(h.engine());
  first.gameObject().Destroy();
  // The destruction is given a frame to complete; first must not be used after it.
  h.Frame();
  Hub& second = Hub::Instance(h.engine());
  EXPECT_FALSE(second.destroyed());
  EXPECT_EQ(second.gameObject().name, "Hub (Singleton)");
}

}  // namespace
}  // namespace pursuit
