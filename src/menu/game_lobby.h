// The lobby's own rules: the status texts, which status opens the game, and the count of status
// polls that tells an answer of a lobby left behind from one of this lobby.
#pragma once

#include <cstdint>
#include <string>

namespace pursuit {

// "In Lobby", "Playing", "Finished", or "Unknown Status" for any other code.
std::string GameStatusText(std::int32_t status);

// A game being played or over opens the game scene.
bool StatusOpensTheGame(const std::string& status);

// Each lobby joined or left is a new visit; status polls still in flight from an earlier one are
// stale. Answers arrive in any order, and no answer can be told apart from another: while a
// stale poll may still answer, none is taken, and the next period asks again.
class LobbyStatusPolls {
 public:
  // A poll starts; the result is the visit it belongs to, for End.
  int Begin() {
    ++inFlight_;
    return visit_;
  }
  void End(int visit) {
    --inFlight_;
    if (visit != visit_)
      --stale_;
  }
  void NewVisit() {
    ++visit_;
    stale_ = inFlight_;
  }
  bool TakesAnswers() const { return stale_ == 0; }

 private:
  int visit_ = 0;
  int inFlight_ = 0;
  int stale_ = 0;
};

}  // namespace pursuit
