/*
 * Checks how ImageButtonScript applies its settings to the objects below it, and that it shares
 * the press animation. The scene has a button with a masked picture and a text panel, and the
 * script is given only the four objects. After loading, the test reads the anchors, scale, sprite,
 * text and panel height from the components themselves. A touch then shrinks the button.
 */
#include "util/image_button_script.h"

#include <gtest/gtest.h>

#include "engine_harness.h"
#include "platform/canvas.h"
#include "util/message_events.h"

namespace pursuit {
namespace {

using testing::EngineHarness;

TEST(ImageButtonScriptTest, PlacesThePictureAndTheTextPanelFromItsSettings) {
  EngineHarness h;
  // Registered before it is loaded; the pointer is compared with the picture's sprite later.
  h.engine().resources().RegisterSprite("Sprites/wanted");
  const Sprite* wanted = h.engine().resources().LoadSprite("Sprites/wanted");
  ImageButtonScript* button = nullptr;
  h.LoadScene("UI", [&](Scene& s) {
    s.CreateRoot("MessageEvents").AddComponent<MessageEvents>();
    GameObject& canvas = s.CreateRoot("Canvas");
    canvas.AddComponent<RectTransform>().Stretch();
    canvas.AddComponent<Canvas>();
    GameObject& element = canvas.AddChild("CreateGameBtn");
    element.AddComponent<RectTransform>().sizeDelta = {300, 300};
    element.AddComponent<Image>();
    GameObject& mask = element.AddChild("Mask");
    GameObject& image = mask.AddChild("Image");
    image.AddComponent<RectTransform>();
    image.AddComponent<Image>();
    GameObject& panel = element.AddChild("TextPanel");
    panel.AddComponent<RectTransform>().sizeDelta = {280, 40};
    GameObject& text = panel.AddChild("Text");
    text.AddComponent<RectTransform>();
    text.AddComponent<Text>();

    button = &element.AddComponent<ImageButtonScript>();
    button->Text = "Create";
    button->TextHeight = 80;
    button->ImageSource = wanted;
    button->ImageOffset = {0.1f, -0.2f};
    button->ImageScale = 0.5f;
    // Only the objects: the components are taken from them.
    button->children = {&mask, &image, &panel, &text};
  });

  auto* picture = h.engine().Find("CreateGameBtn/Mask/Image");
  const auto* rect = picture->GetComponent<RectTransform>();
  // The horizontal anchors 0 and 1 are both shifted by the offset 0.1. Vertically both anchors sit
  // at 0.5 − 0.2 = 0.3, so the picture is stretched in width only.
  EXPECT_NEAR(rect->anchorMin.x, 0.1f, 1e-6);
  EXPECT_NEAR(rect->anchorMin.y, 0.3f, 1e-6);
  EXPECT_NEAR(rect->anchorMax.x, 1.1f, 1e-6);
  EXPECT_NEAR(rect->anchorMax.y, 0.3f, 1e-6);
  EXPECT_EQ(picture->transform().localScale.x, 0.5f);
  EXPECT_EQ(picture->transform().localScale.y, 0.5f);
  EXPECT_EQ(picture->GetComponent<Image>()->sprite, wanted);
  EXPECT_EQ(h.engine().Find("CreateGameBtn/TextPanel/Text")->GetComponent<Text>()->text, "Create");
  const auto* panel = h.engine().Find("CreateGameBtn/TextPanel")->GetComponent<RectTransform>();
  EXPECT_EQ(panel->sizeDelta.y, 80);
  EXPECT_EQ(panel->sizeDelta.x, 280);  // the width stays
  // The script filled in this field from the image object, as the test set no component.
  EXPECT_EQ(button->children.imageTransform, rect);

  // The same press animation as the text button.
  h.device().TouchDown(0, {540, 960});
  // The animation settings keep their defaults here, so the result is compared with AnimationScale
  // instead of a number. Twenty frames have to be enough for the press to finish.
  h.Frame(20);
  EXPECT_NEAR(button->SizeFactor(), button->AnimationScale, 1e-6);
  EXPECT_NEAR(button->transform().localScale.x, button->AnimationScale, 1e-6);
}

}  // namespace
}  // namespace pursuit
