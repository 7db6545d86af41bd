/*
 * Runs HTTP requests as libcurl transfers on one shared multi handle, without blocking. Send
 * builds a call that configures its own easy handle and joins the multi handle; Poll drives the
 * transfers, during which curl hands body and header bytes back to the call, then gives finished
 * ones their outcome and lets them go. The caller owns the call and the client keeps only a raw
 * pointer, so whichever is destroyed first unhooks the other. Nothing here is locked, so a client
 * and its calls belong on one thread.
 */
#include "platform/curl/curl_http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "protocol/utf8_text.h"

namespace pursuit {
namespace {

// A few hops cover a moved endpoint; more is a loop.
constexpr long kMaxRedirects = 5;

CURLM* AsMulti(void* m) {
  return static_cast<CURLM*>(m);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot read the CA file " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void GlobalInit() {
  static std::once_flag once;
  // An initialisation that throws leaves the flag unset, so the next client tries again.
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
      throw std::runtime_error("curl could not be initialised");
  });
}

}  // namespace

// curl keeps this object's address as callback data, so a call must not move. client_ is set only
// while the call is starting or in flight.
class CurlHttpCall final : public HttpCall {
 public:
  CurlHttpCall(CurlHttpClient& client, HttpRequest request)
      : client_(&client), request_(std::move(request)) {}
  // Dropping an unfinished call cancels it. Remove comes first because curl may still read the
  // header list while the transfer is attached.
  ~CurlHttpCall() override {
    if (client_)
      client_->Remove(*this);
    curl_slist_free_all(headers_);
    if (easy_)
      curl_easy_cleanup(easy_);
  }

  bool Done() const override { return response_.outcome != HttpOutcome::InProgress; }
  const HttpResponse& Response() const override { return response_; }

  // Returns false (and completes the call as a connection failure) when curl refuses it.
  bool Start() {
    easy_ = curl_easy_init();
    if (!easy_) {
      Fail(HttpOutcome::ConnectionError, "curl could not create a transfer");
      return false;
    }
    const CurlHttpClient::Options& o = client_->options_;
    curl_easy_setopt(easy_, CURLOPT_PRIVATE, this);
    curl_easy_setopt(easy_, CURLOPT_URL, request_.url.c_str());
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_USERAGENT, o.userAgent.c_str());
    curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect never leaves TLS once the request started on it.
    const bool secure = request_.url.rfind("https:", 0) == 0;
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!client_->caBundle_.empty()) {
      // NOCOPY makes curl read the client's caBundle_ in place, so that string must not change
      // while transfers run. The blob struct itself is copied and may be a local.
      curl_blob blob{client_->caBundle_.data(), client_->caBundle_.size(), CURL_BLOB_NOCOPY};
      curl_easy_setopt(easy_, CURLOPT_CAINFO_BLOB, &blob);
    }
    // Covers the whole transfer, redirects included: 3 becomes 3000 ms. Zero or less sets no
    // limit.
    if (request_.timeoutSeconds > 0) {
      curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS,
                       static_cast<long>(request_.timeoutSeconds * 1000));
    }
    // Every coding this libcurl decodes; the large answers come gzipped. The size limit below
    // holds for the body as decoded too (OnBody).
    curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy_, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(o.maxBodyBytes));
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlHttpCall::OnBody);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlHttpCall::OnHeader);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    if (request_.method == "POST") {
      curl_easy_setopt(easy_, CURLOPT_POST, 1L);
      // The explicit size lets the body hold zero bytes. curl does not copy POSTFIELDS, so
      // request_.body must stay unchanged until the transfer ends.
      curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(request_.body.size()));
      curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, request_.body.data());
    } else if (request_.method != "GET") {
      curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, request_.method.c_str());
    }
    // Without this curl would announce "Expect: 100-continue" on larger bodies and wait.
    headers_ = curl_slist_append(headers_, "Expect:");
    for (const auto& [name, value] : request_.headers)
      headers_ = curl_slist_append(headers_, (name + ": " + value).c_str());
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
    if (curl_multi_add_handle(AsMulti(client_->multi_), easy_) != CURLM_OK) {
      Fail(HttpOutcome::ConnectionError, "curl could not start the transfer");
      return false;
    }
    added_ = true;
    return true;
  }

  // Status 0 means no answer arrived. A refused connection thus ends as ConnectionError and one
  // lost in the middle of a 200 as DataProcessingError, but a time-out is a ConnectionError even
  // after a 200. Body bytes already received stay in the response unless Fail clears them.
  void Finish(CURLcode code) {
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    response_.status = status;
    // The error buffer can quote the server's own bytes.
    const std::string curlText =
        ToUtf8Text(errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(code));
    const bool redirect = status >= 300 && status < 400;
    if (redirect && (code == CURLE_OK || code == CURLE_TOO_MANY_REDIRECTS ||
                     code == CURLE_UNSUPPORTED_PROTOCOL)) {
      // A redirect that was not followed (a loop, no target, or from https to http) leaves
      // nothing the caller asked for.
      response_.outcome = HttpOutcome::ProtocolError;
      response_.error = (statusLine_.empty() ? "HTTP " + std::to_string(status) : statusLine_) +
                        ": redirect not followed" +
                        (code == CURLE_OK ? std::string() : " (" + curlText + ")");
    } else if (code == CURLE_OK) {
      // curl is not told to fail on error statuses, so a complete 404 also arrives as CURLE_OK and
      // the status decides.
      if (status >= 400) {
        response_.outcome = HttpOutcome::ProtocolError;
        response_.error = statusLine_.empty() ? "HTTP " + std::to_string(status) : statusLine_;
      } else {
        response_.outcome = HttpOutcome::Success;
      }
    } else if (tooLarge_ || code == CURLE_FILESIZE_EXCEEDED) {
      Fail(
          HttpOutcome::DataProcessingError,
          "the answer is larger than " + std::to_string(client_->options_.maxBodyBytes) + " bytes");
    } else if (code == CURLE_OPERATION_TIMEDOUT || status == 0) {
      response_.outcome = HttpOutcome::ConnectionError;
      response_.error = curlText;
    } else {
      // An answer began but did not arrive whole.
      response_.outcome = HttpOutcome::DataProcessingError;
      response_.error = curlText;
    }
  }

  // Completes the call without a transfer, for the client shutting down first.
  void Fail(HttpOutcome outcome, std::string error) {
    response_.outcome = outcome;
    response_.error = std::move(error);
    response_.body.clear();
  }

  void Detach() { client_ = nullptr; }
  CURL* easy() const { return easy_; }
  bool added() const { return added_; }
  void MarkRemoved() { added_ = false; }

 private:
  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto& call = *static_cast<CurlHttpCall*>(self);
    const std::size_t n = size * count;
    // A body of exactly the limit passes. With a limit of 100 and 90 bytes held, a chunk of 10 is
    // kept, while one of 11 ends the transfer and none of it is stored.
    if (call.response_.body.size() + n > call.client_->options_.maxBodyBytes) {
      // The abort reaches Finish as a general write error; this flag tells it that size was the
      // cause.
      call.tooLarge_ = true;
      return 0;  // aborts the transfer
    }
    call.response_.body.append(data, n);
    return n;
  }

  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto& call = *static_cast<CurlHttpCall*>(self);
    const std::size_t n = size * count;
    std::string_view line(data, n);
    // Each answer in a redirect chain brings its own status line, so the last one replaces those
    // before it.
    if (line.substr(0, 5) == "HTTP/") {
      while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
      // The reason phrase is the server's own text, in whatever encoding it chose.
      call.statusLine_ = ToUtf8Text(line);
    }
    return n;
  }

  CurlHttpClient* client_;
  HttpRequest request_;
  HttpResponse response_;
  CURL* easy_ = nullptr;
  curl_slist* headers_ = nullptr;
  bool added_ = false;
  bool tooLarge_ = false;
  std::string statusLine_;
  char errorBuffer_[CURL_ERROR_SIZE] = {};
};

CurlHttpClient::CurlHttpClient(Options options) : options_(std::move(options)) {
  GlobalInit();
  if (!options_.caFile.empty()) {
    // CURLOPT_CAINFO would replace the system's bundle; the extra file goes after it instead.
    CURL* probe = curl_easy_init();
    char* systemBundle = nullptr;
    if (probe)
      curl_easy_getinfo(probe, CURLINFO_CAINFO, &systemBundle);
    // The path belongs to the probe handle, so the file is read before the probe is freed.
    if (systemBundle) {
      std::ifstream in(systemBundle, std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      // The line break keeps a bundle that lacks a final one from running into the extra file's
      // first certificate.
      caBundle_ = text.str() + "\n";
    }
    if (probe)
      curl_easy_cleanup(probe);
    // This may throw; by now the probe is freed and multi_ does not exist yet, so no handle leaks.
    caBundle_ += ReadFile(options_.caFile);
  }
  multi_ = curl_multi_init();
  if (!multi_)
    throw std::runtime_error("curl could not create its transfer set");
  curl_multi_setopt(AsMulti(multi_), CURLMOPT_PIPELINING, static_cast<long>(CURLPIPE_MULTIPLEX));
}

CurlHttpClient::~CurlHttpClient() {
  // Calls may outlive the client, so each is completed and detached. Remove is not used because it
  // would erase from the set being walked.
  for (CurlHttpCall* call : calls_) {
    curl_multi_remove_handle(AsMulti(multi_), call->easy());
    call->MarkRemoved();
    call->Detach();
    call->Fail(HttpOutcome::ConnectionError, "the HTTP client was shut down");
  }
  calls_.clear();
  curl_multi_cleanup(AsMulti(multi_));
}

std::unique_ptr<HttpCall> CurlHttpClient::Send(HttpRequest request) {
  auto call = std::make_unique<CurlHttpCall>(*this, std::move(request));
  // A call that could not start is returned already completed, not as null, and detached so that
  // its destructor leaves the client alone.
  if (call->Start()) {
    calls_.insert(call.get());
  } else {
    call->Detach();
  }
  return call;
}

void CurlHttpClient::Poll() {
  int running = 0;
  curl_multi_perform(AsMulti(multi_), &running);
  int queued = 0;
  while (CURLMsg* msg = curl_multi_info_read(AsMulti(multi_), &queued)) {
    if (msg->msg != CURLMSG_DONE)
      continue;
    CurlHttpCall* call = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &call);
    // Copied before Remove, since taking the handle off the multi handle invalidates msg.
    const CURLcode code = msg->data.result;
    // Finish reads the client's options, so Detach has to come after it.
    call->Finish(code);
    Remove(*call);
    call->Detach();
  }
}

void CurlHttpClient::WaitForActivity(double seconds) {
  // 0.25 becomes 250 ms, 90 is held to 60000, and zero or less does not wait.
  const int ms = seconds > 0 ? static_cast<int>(std::min(seconds, 60.0) * 1000) : 0;
  curl_multi_poll(AsMulti(multi_), nullptr, 0, ms, nullptr);
}

// The easy handle only leaves the multi handle here; the call's destructor frees it.
void CurlHttpClient::Remove(CurlHttpCall& call) {
  if (call.added()) {
    curl_multi_remove_handle(AsMulti(multi_), call.easy());
    call.MarkRemoved();
  }
  calls_.erase(&call);
}

}  // namespace pursuit
