/*
 * Marks the hub's object on waking so that scene changes spare it.
 */
#include "util/message_events.h"

namespace pursuit {

void MessageEvents::Awake() {
  engine().scenes().DontDestroyOnLoad(gameObject());
}

}  // namespace pursuit
