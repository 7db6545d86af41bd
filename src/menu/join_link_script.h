// The lobby's join link and its QR code: a player next to the creator points the phone's camera
// at the screen and lands on the page's join screen with the code filled in. Beside it the
// watch link, for those who follow the game without playing.
#pragma once

#include <string>

#include "platform/cell_grid.h"
#include "platform/component.h"
#include "platform/handle.h"
#include "platform/text.h"

namespace pursuit {

class JoinLinkScript : public Component {
 public:
  // The server the link points at (host, optionally with :port).
  std::string host;
  // The lobby's code label ("Code: K1"); the link follows what it shows.
  Handle<Text> codeLabel;
  Handle<Text> linkText;
  // "Watch: https://HOST/?watch=CODE".
  Handle<Text> watchLinkText;
  Handle<CellGrid> qrCode;
  // Shown while there is a code to link to.
  Handle<GameObject> panel;

  // https://HOST/?join=CODE, the code percent-encoded.
  static std::string JoinLink(const std::string& host, const std::string& code);
  // https://HOST/?watch=KEY, the key (a code, or a game's id) percent-encoded.
  static std::string WatchLink(const std::string& host, const std::string& key);
  // The code a label such as "Code: K1" shows, or "" while there is none ("Code: loading...").
  static std::string CodeShown(const std::string& label);

 protected:
  void Update() override;

 private:
  std::string shownCode_;
  bool started_ = false;
};

}  // namespace pursuit
