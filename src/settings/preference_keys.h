// The keys the client keeps in the device's preference store.
#pragma once

namespace pursuit {

// The client id, a random UUID in text form; made on first need by the menu.
inline constexpr const char* kClientIdKey = "ClientID";
// The player's nickname; made on first need by the menu.
inline constexpr const char* kClientNickKey = "ClientNick";
// 1: the device may vibrate. Readers vibrate only when the stored value is exactly 1.
inline constexpr const char* kVibrationsKey = "Vibrations";
// 1: the on-screen debug console was last switched on.
inline constexpr const char* kDebuggerKey = "Debugger";

}  // namespace pursuit
