/*
 * Runs the real server with its output going to two files, and follows it by polling the error log
 * every 10 ms. Started must return true before the port is known, because the port is read from
 * the start line. Log searches begin at a mark, which has to be set before the event being waited
 * for. The TLS client keeps one curl handle across requests, so a later request can reuse the open
 * connection and report that it did.
 */
#include "running_server.h"

#include <signal.h>

#include <regex>
#include <thread>

namespace pursuit::testing {
namespace {

// Port 0 lets the system pick a free port, so servers running side by side do not collide.
std::vector<std::string> Command(const std::vector<std::string>& args) {
  std::vector<std::string> argv{PURSUIT_SERVER, "--listen", "127.0.0.1:0"};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// curl may call this several times for one body, so it appends. Returning any count other than
// size * n would abort the transfer.
size_t Collect(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

}  // namespace

RunningServer::RunningServer(const std::filesystem::path& dir, const std::vector<std::string>& args)
    : out_(dir / "server.out"), err_(dir / "server.err"), process_(Command(args), out_, err_) {}

std::string RunningServer::log() const {
  return ReadFile(out_) + ReadFile(err_);
}

bool RunningServer::Started() {
  const std::regex listening("listening on https://127\\.0\\.0\\.1:([0-9]+)");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    std::smatch m;
    const std::string text = ReadFile(err_);  // the log, where the start line is
    if (std::regex_search(text, m, listening)) {
      port_ = static_cast<unsigned short>(std::stoi(m[1]));
      return true;
    }
    // A server that has exited will never listen, so this ends the wait before the 20 seconds are
    // over.
    if (!process_.Running())
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

bool RunningServer::LogShows(const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string all = ReadFile(err_);
    // With a mark of 500, a match at 480 is ignored. A match does not move the mark, so several
    // texts from one reload can be looked for in any order.
    if (all.find(text, std::min(logSeen_, all.size())) != std::string::npos)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

void RunningServer::MarkLog() {
  logSeen_ = ReadFile(err_).size();
}

void RunningServer::Hangup() {
  // Marked before the signal, or a quick reload could log its line ahead of the mark and be
  // missed.
  MarkLog();
  ::kill(process_.pid(), SIGHUP);
}

TlsClient::TlsClient(std::filesystem::path caFile)
    : caFile_(std::move(caFile)), curl_(curl_easy_init()) {}

TlsClient::~TlsClient() {
  curl_easy_cleanup(curl_);
  curl_slist_free_all(resolve_);
}

TlsClient::Reply TlsClient::Get(const std::string& host, unsigned short port,
                                const std::string& path) {
  Reply r;
  const std::string where = host + ":" + std::to_string(port);
  curl_slist_free_all(resolve_);
  resolve_ = curl_slist_append(nullptr, (where + ":127.0.0.1").c_str());
  const std::string url = "https://" + where + path;
  curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl_, CURLOPT_RESOLVE, resolve_);
  curl_easy_setopt(curl_, CURLOPT_CAINFO, caFile_.c_str());
  // Turns off the default certificate directory, which could otherwise vouch for the server too.
  curl_easy_setopt(curl_, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(curl_, CURLOPT_CERTINFO, 1L);
  curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &r.body);
  curl_easy_setopt(curl_, CURLOPT_TIMEOUT, 10L);
  r.code = curl_easy_perform(curl_);
  curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &r.status);
  curl_easy_getinfo(curl_, CURLINFO_NUM_CONNECTS, &r.connects);
  curl_certinfo* info = nullptr;
  // Entry 0 is the server's own certificate, and its fields read "Name:value"; the 5 skips
  // "Cert:".
  if (curl_easy_getinfo(curl_, CURLINFO_CERTINFO, &info) == CURLE_OK && info &&
      info->num_of_certs > 0)
    for (curl_slist* field = info->certinfo[0]; field; field = field->next)
      if (std::string_view(field->data).starts_with("Cert:"))
        r.leafPem = std::string(field->data + 5);
  return r;
}

}  // namespace pursuit::testing
