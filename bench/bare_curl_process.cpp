// The floor of bench/startup.sh: a process that starts, initialises libcurl as the client
// does (global state and one multi handle) and ends.
#include <curl/curl.h>

int main() {
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
    return 1;
  CURLM* multi = curl_multi_init();
  if (!multi)
    return 1;
  curl_multi_cleanup(multi);
  curl_global_cleanup();
  return 0;
}
