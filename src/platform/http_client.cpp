/*
 * Supplies the default wait: a plain sleep that returns at once for zero or negative seconds.
 */
#include "platform/http_client.h"

#include <chrono>
#include <thread>

namespace pursuit {

void HttpClient::WaitForActivity(double seconds) {
  if (seconds > 0)
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace pursuit
