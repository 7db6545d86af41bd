// The constants of the game's rules, from config/server.json ("rules"); docs/backend.md says
// what each one does.
#pragma once

#include <string>

namespace pursuit {

struct RuleSettings {
  double catchDistance = 15;      // metres between a hunter and the Outlaw for a catch
  double catchFreshness = 10;     // seconds: both positions must be this recent
  double deathAfterOutside = 60;  // seconds outside the play area before a player is dead
  double silentAfter = 120;       // seconds without a report before a player is dead
  double bombArmDelay = 45;       // seconds from activation to arming, as the client counts
  double bombRadius = 25;         // metres around an armed bomb that kill a hunter
  double bombArmedFor = 15;       // seconds an armed bomb stays deadly and listed
  double bombInterval = 300;      // seconds between two bombs for the Outlaw
  int bombsPerGame = 3;           // bombs the Outlaw gets in one game
  double pingLifetime = 15;       // seconds a ping is listed
  double lobbyExpiry = 7200;      // seconds a lobby stays open
  double pathRetentionDays = 30;  // days a finished game is kept, with its paths
  int createLimit = 10;           // games one client id may create ...
  double createWindow = 3600;     // ... within this many seconds
  // Games one source address (IPv6: its /64) may create within the same window.
  int createLimitPerAddress = 100;
  double nearbyRadius = 5000;  // plane metres within which a game counts as nearby
  int nearbyLimit = 10;        // games listed at most
  double pathTolerance = 3;    // metres of line simplification in the paths sent
  std::string minClientVersion = "1.03";
};

}  // namespace pursuit
