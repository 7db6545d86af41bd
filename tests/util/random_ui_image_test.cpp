/*
 * Checks that RandomUIImage gives its object's Image one of the listed sprites with equal chance,
 * and leaves the Image alone when the list is empty.
 */
#include "util/random_ui_image.h"

#include <gtest/gtest.h>

#include <map>

#include "engine_harness.h"

namespace pursuit {
namespace {

using testing::EngineHarness;

TEST(RandomUIImageTest, ShowsEachPictureEquallyOften) {
  EngineHarness h;
  std::vector<const Sprite*> pictures;
  for (const char* path : {"Sprites/a", "Sprites/b", "Sprites/c"}) {
    h.engine().resources().RegisterSprite(path);
    pictures.push_back(h.engine().resources().LoadSprite(path));
  }
  constexpr int kImages = 3000;
  Scene& scene = h.LoadScene("UI", [&](Scene& s) {
    for (int i = 0; i < kImages; ++i) {
      GameObject& o = s.CreateRoot("Picture");
      o.AddComponent<Image>();
      // The list is filled inside the scene callback, and the choice has been made by the time
      // LoadScene returns.
      o.AddComponent<RandomUIImage>().images = pictures;
    }
  });
  // Counts by sprite pointer, so an image left without a sprite would show up as a fourth key.
  std::map<const Sprite*, int> shown;
  for (const auto& root : scene.roots())
    ++shown[root->GetComponent<Image>()->sprite];
  ASSERT_EQ(shown.size(), 3u);
  // Each third is 1000 ± 26 (one standard deviation); five of them leave no room for chance.
  for (const Sprite* p : pictures)
    EXPECT_NEAR(shown[p], kImages / 3, 130) << p->path;
}

TEST(RandomUIImageTest, WithoutPicturesTheImageStaysAndAWarningIsLogged) {
  EngineHarness h;
  h.engine().resources().RegisterSprite("Sprites/kept");
  const Sprite* kept = h.engine().resources().LoadSprite("Sprites/kept");
  Scene& scene = h.LoadScene("UI", [&](Scene& s) {
    GameObject& o = s.CreateRoot("Picture");
    // A sprite set beforehand makes it visible if an empty list cleared or replaced the picture.
    o.AddComponent<Image>().sprite = kept;
    o.AddComponent<RandomUIImage>();
  });
  EXPECT_EQ(scene.roots().front()->GetComponent<Image>()->sprite, kept);
  EXPECT_TRUE(h.log().Contains("RandomUIImage on 'Picture' needs an image and pictures"));
}

}  // namespace
}  // namespace pursuit
