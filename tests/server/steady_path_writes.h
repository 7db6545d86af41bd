// A steady load of position writes for the SQLite store's log tests: game "g1" with players
// "p0".."pN-1", each appending its points from a thread of its own, as phones in play do.
#pragma once

#include "store/store.h"

namespace pursuit::testing {

inline constexpr int kSteadyWriters = 16;
inline constexpr int kSteadyPoints = 1000;

// Inserts game "g1" and its kSteadyWriters players.
void AddSteadyGame(Store& store);
// Each player appends kSteadyPoints points, one write each, all players at once; returns how
// many writes failed with a StoreError. Kept, the log grows by some 26 MiB.
int WriteSteadily(Store& store);

}  // namespace pursuit::testing
