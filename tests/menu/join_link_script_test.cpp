/*
 * Checks how a join code is read from a label and turned into a join link, a watch link and a QR
 * code. The static helpers are tried alone first; then a small lobby is built and its label
 * changed between frames. A usable code fills the links and shows the panel, and a label without
 * one empties the links and hides it.
 */
#include "menu/join_link_script.h"

#include <gtest/gtest.h>

#include "engine_harness.h"
#include "util/qr_code.h"

namespace pursuit {
namespace {

TEST(JoinLinkScript, TheCodeShownAndTheLink) {
  struct Case {
    const char* label;
    const char* code;
  };
  // A code needs the "Code: " prefix and may hold hyphens and underscores; the dots of the loading
  // text or a space make the result empty.
  for (const Case& c : {Case{"Code: K1", "K1"}, Case{"Code: loading...", ""}, Case{"Code: ", ""},
                        Case{"K1", ""}, Case{"Code: AB-12_x", "AB-12_x"}, Case{"Code: a b", ""}}) {
    EXPECT_EQ(JoinLinkScript::CodeShown(c.label), c.code) << c.label;
  }
  EXPECT_EQ(JoinLinkScript::JoinLink("192.168.1.20:8443", "K1"),
            "https://192.168.1.20:8443/?join=K1");
  EXPECT_EQ(JoinLinkScript::WatchLink("192.168.1.20:8443", "K1"),
            "https://192.168.1.20:8443/?watch=K1");
  // The code is percent-encoded, so an & in it cannot start a second query parameter.
  EXPECT_EQ(JoinLinkScript::WatchLink("h", "a b&c"), "https://h/?watch=a%20b%26c");
}

TEST(JoinLinkScript, FollowsTheLobbysCode) {
  testing::EngineHarness h;
  JoinLinkScript* link = nullptr;
  Text* code = nullptr;
  GameObject* panel = nullptr;
  h.LoadScene("Menu", [&](Scene& s) {
    GameObject& lobby = s.CreateRoot("Lobby");
    code = &lobby.AddChild("JoinCodeControl").AddComponent<Text>();
    code->text = "Code: loading...";
    panel = &lobby.AddChild("JoinQrPanel");
    // The script sits on the lobby, the panel's parent, so hiding the panel leaves the script's
    // own object active.
    link = &lobby.AddComponent<JoinLinkScript>();
    link->host = "pursuit.example";
    link->codeLabel = code;
    link->linkText = &lobby.AddChild("JoinLinkControl").AddComponent<Text>();
    link->watchLinkText = &lobby.AddChild("WatchLinkControl").AddComponent<Text>();
    link->qrCode = &panel->AddChild("JoinQrCode").AddComponent<CellGrid>();
    link->panel = panel;
  });
  h.Frame();
  EXPECT_EQ(link->linkText->text, "");
  EXPECT_EQ(link->watchLinkText->text, "");
  EXPECT_FALSE(panel->activeSelf());

  code->text = "Code: K7";
  h.Frame();
  EXPECT_EQ(link->linkText->text, "https://pursuit.example/?join=K7");
  EXPECT_EQ(link->watchLinkText->text, "Watch: https://pursuit.example/?watch=K7");
  EXPECT_TRUE(panel->activeSelf());
  // The QR code carries the join link, not the watch link.
  const auto expected = EncodeQrCode("https://pursuit.example/?join=K7");
  // Ends the test if encoding fails, since the next lines dereference the result.
  ASSERT_TRUE(expected);
  EXPECT_EQ(link->qrCode->columns, expected->size);
  EXPECT_EQ(link->qrCode->cells, expected->dark);

  // Leaving the lobby for another game: the old link goes with the old code.
  code->text = "Code: loading...";
  h.Frame();
  EXPECT_EQ(link->linkText->text, "");
  EXPECT_EQ(link->watchLinkText->text, "");
  EXPECT_FALSE(panel->activeSelf());
}

}  // namespace
}  // namespace pursuit
