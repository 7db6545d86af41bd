/*
 * Turns a chosen ping kind and the stored tap position into one request, with an empty id when the
 * session has none.
 */
#include "display/ping_menu.h"

#include "menu/session.h"
#include "protocol/number_format.h"

namespace pursuit {

void PingMenu::SendPing(std::int32_t pingIndex) {
  StartTask(sendSetPing.Send(
      *this, {Session::Of(engine()).joinedGameId, Session::Of(engine()).ID.value_or(""), pingIndex,
              FormatPosition(spawnPosition.x), FormatPosition(spawnPosition.y)}));
}

}  // namespace pursuit
