/*
 * Keeps one button per entry of the session's player list. When the interval has passed, Update
 * has the two counts compared, the buttons rebuilt if they differ, and each row rewritten from the
 * player at the same index. A change to the shared list thus shows without a call from whoever
 * made it. A click carries its row's index back to the list, and on the game creator's device
 * sends that player's id with the set-outlaw request.
 */
#include "menu/players_joined_script.h"

#include <functional>
#include <string>

#include "menu/button_extension.h"
#include "menu/menu_script.h"
#include "menu/session.h"
#include "platform/engine.h"
#include "platform/image.h"
#include "platform/text.h"
#include "util/interval_passed.h"
#include "util/text_contrast.h"

namespace pursuit {

// Empty handles are skipped, so a position in the result need not match a player's index.
std::vector<GameObject*> PlayersJoinedScript::PlayerButtons() const {
  std::vector<GameObject*> out;
  for (GameObject* b : playerButtons) {
    if (b)
      out.push_back(b);
  }
  return out;
}
namespace {

// Gives null when the child or its component is missing, so a template with fewer parts shows less
// instead of failing.
template <class T>
T* Part(GameObject& button, std::size_t index) {
  const auto& children = button.children();
  return index < children.size() ? children[index]->GetComponent<T>() : nullptr;
}

}  // namespace

const std::vector<Color>& PlayersJoinedScript::Palette() {
  static const std::vector<Color> palette{
      {1, 0, 0, 1}, {0, 0, 1, 1}, {0, 1, 0, 1},    {1, 1, 0, 1},
      {0, 1, 1, 1}, {1, 0, 1, 1}, {0.5f, 0, 1, 1}, {0, 0.5f, 1, 1},
  };
  return palette;
}

bool PlayersJoinedScript::IntervalPassed() const {
  return pursuit::IntervalPassed(interval, engine().time());
}

// OnEnable comes before the first Start, when the palette may still be empty. That does no harm,
// as the cleared list leaves no row to colour.
void PlayersJoinedScript::OnEnable() {
  log().Info("PLAYERSJOINEDSCRIPT PrintOnEnable: script was enabled");
  Clear();
}

void PlayersJoinedScript::Start() {
  if (PlayerButtonTemplate)
    PlayerButtonTemplate->SetActive(false);
  // A palette already in the session is kept.
  if (session().playerColors.empty())
    session().playerColors = Palette();
}

void PlayersJoinedScript::Update() {
  if (IntervalPassed())
    RefreshPlayerButtons();
}

void PlayersJoinedScript::Clear() {
  log().Info("PLAYERSJOINEDSCRIPT clear");
  session().players.clear();
  RefreshPlayerButtons();
}

void PlayersJoinedScript::InstantiateButtons() {
  for (GameObject* button : playerButtons)
    button->Destroy();
  playerButtons.clear();
  if (!PlayerButtonTemplate)
    return;
  for (std::size_t i = 0; i < session().players.size(); ++i) {
    GameObject* button = engine().resources().Instantiate(PlayerButtonTemplate->name, gameObject());
    // A failed copy leaves fewer buttons than players. RefreshPlayerButtons then returns before
    // indexing them, and the next refresh builds the whole list again.
    if (!button)
      return;
    // Numbered from 1, so that each can be addressed by name.
    button->name = PlayerButtonTemplate->name + std::to_string(i + 1);
    // The listener keeps the index, not the player: a click concerns whoever holds that place in
    // the list at that moment.
    if (auto* b = button->GetComponent<Button>())
      ButtonExtension::AddEventListener<std::int32_t>(
          *b, static_cast<std::int32_t>(i), [this](std::int32_t index) { ItemClicked(index); });
    button->SetActive(true);
    playerButtons.push_back(button);
  }
}

void PlayersJoinedScript::RefreshPlayerButtons() {
  // Comparing counts is enough: if one player replaces another, the loop below rewrites the row on
  // the same button.
  if (playerButtons.size() != session().players.size())
    InstantiateButtons();
  if (playerButtons.size() != session().players.size())
    return;
  Resources& resources = engine().resources();
  for (std::size_t i = 0; i < session().players.size(); ++i) {
    const PlayerAndColorIndex& player = session().players[i];
    GameObject& button = *playerButtons[i];
    const bool outlaw = player.isOutlaw == 1;
    if (auto* name = Part<Text>(button, 2))
      name->text = MenuScript::Base64Decode(player.playerName.value_or(""));
    // An index the palette lacks (the backend hands out 0 to 7) shows grey.
    const bool known = player.colorIndex >= 0 &&
                       static_cast<std::size_t>(player.colorIndex) < session().playerColors.size();
    // The outlaw's black comes before the palette: with eight colours, index 9 shows black for an
    // outlaw and grey for a bounty hunter.
    const Color colour = outlaw ? kOutlawColor
                         : known
                             ? session().playerColors[static_cast<std::size_t>(player.colorIndex)]
                             : kUnknownColor;
    if (auto* background = Part<Image>(button, 0))
      background->color = colour;
    // The name and role take black or white, whichever the row's colour leaves readable.
    for (const int label : {2, 3}) {
      if (auto* text = Part<Text>(button, label))
        text->color = ReadableTextOn(colour);
    }
    if (auto* icon = Part<Image>(button, 1))
      icon->sprite = resources.LoadSprite(outlaw ? "Sprites/wanted" : "Sprites/bountyhunter");
    if (auto* role = Part<Text>(button, 3))
      role->text = outlaw ? "Outlaw" : "Bounty\nHunter";
  }
}

// The index is checked again because the list may have shrunk since the buttons were last rebuilt.
void PlayersJoinedScript::ItemClicked(std::int32_t itemIndex) {
  if (!session().isClientGameCreator || itemIndex < 0 ||
      static_cast<std::size_t>(itemIndex) >= session().players.size())
    return;
  const auto& id = session().players[static_cast<std::size_t>(itemIndex)].playerId;
  FrameTask task = sendSetOutlaw.Send(*this, {session().joinedGameId, id.value_or("")});
  StartTask(std::move(task));
}

}  // namespace pursuit
