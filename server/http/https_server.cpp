#include <utility>  // before Asio: Boost 1.74's awaitable.hpp uses std::exchange

#include "http/https_server.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <limits>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "http/answer_body.h"
#include "http/api_router.h"
#include "http/listening_socket.h"
#include "http/open_connections.h"
#include "http/proxy_header.h"
#include "http/request_parsing.h"
#include "http/server_certificate.h"
#include "log/server_log.h"
#include "log/server_metrics.h"
#include "log/server_totals.h"

namespace pursuit {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

constexpr auto kHandshakeTimeout = 10s;
// A proxy sends its header at once, with its first packet.
constexpr auto kProxyHeaderTimeout = 5s;
constexpr auto kIdleTimeout = 75s;  // longer than any client's poll period
constexpr auto kWriteTimeout = 30s;
// After refusing a body that is too large: how long and how much of the rest is still taken in.
constexpr auto kDrainTimeout = 2s;
constexpr std::size_t kMaxDrainBytes = 1024 * 1024;
// Out of descriptors: how many idle connections are closed, and how long accepting pauses, before
// the next try; a retry at once would only spin on the same failure.
constexpr std::size_t kClosedAtLimit = 8;
constexpr auto kAcceptPause = 50ms;
// After this many connections fewer than at the peak, the freed memory goes back to the system.
constexpr std::size_t kDropBeforeTrim = 256;
// A stop waits this long at most for the requests in flight; how often it looks whether they are.
constexpr auto kStopGrace = 10s;
constexpr auto kStopCheck = 20ms;

http::response<AnswerBody> ToResponse(HttpAnswer answer, unsigned version, bool keepAlive,
                                      bool head) {
  http::response<AnswerBody> res{static_cast<http::status>(answer.status), version};
  res.set(http::field::server, "pursuit-server");
  for (auto& [name, value] : answer.headers)
    res.set(name, value);
  res.keep_alive(keepAlive);
  res.body().owned = std::move(answer.body);
  res.body().shared = std::move(answer.sharedBody);
  res.prepare_payload();
  if (head)
    res.body().clear();  // the length stays that of the body a GET would get
  return res;
}

HttpAnswer AnswerOfError(const HttpQuery& query, const std::exception_ptr& error) {
  std::string why = "unknown error";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    why = e.what();
  } catch (...) {
  }
  // The function and the error only: the query holds players' ids and positions.
  const std::string_view target = query.target;
  const std::string function(target.substr(0, std::min<std::size_t>(target.find('?'), 100)));
  Log().Error("handler error", query.method + " " + function + ": " + why,
              {{"method", query.method}, {"function", function}, {"error", why}});
  return HttpAnswer::Text(500, "internal error");
}

HttpAnswer RunHandler(const HttpsServer::Handler& handler, const HttpQuery& query) {
  try {
    return handler(query);
  } catch (const std::exception&) {
    return AnswerOfError(query, std::current_exception());
  }
}

// Runs the later handler and resumes the connection's coroutine on its own executor once the
// reply came, from whichever thread gave it.
asio::awaitable<HttpAnswer> AnsweredLater(const HttpsServer::LaterHandler& later,
                                          const HttpQuery& query) {
  const auto executor = co_await asio::this_coro::executor;
  co_return co_await asio::async_initiate<const asio::use_awaitable_t<>&, void(HttpAnswer)>(
      [&](auto resume) {
        auto held = std::make_shared<decltype(resume)>(std::move(resume));
        const HttpsServer::Reply reply = [held, executor, &query](std::exception_ptr error,
                                                                  HttpAnswer answer) {
          if (error)
            answer = AnswerOfError(query, error);
          asio::post(executor,
                     [held, answer = std::move(answer)]() mutable { (*held)(std::move(answer)); });
        };
        try {
          later(query, reply);
        } catch (...) {
          reply(std::current_exception(), {});
        }
      },
      asio::use_awaitable);
}

// Runs the handler on a pool of blocking-work threads and resumes the connection's coroutine on
// its own executor once the answer is there: a handler waiting for a disk flush or a lock holds
// a pool thread, never a network thread.
asio::awaitable<HttpAnswer> OnPool(asio::thread_pool& pool, const HttpsServer::Handler& handler,
                                   const HttpQuery& query) {
  co_return co_await asio::co_spawn(
      pool, [&]() -> asio::awaitable<HttpAnswer> { co_return RunHandler(handler, query); },
      asio::use_awaitable);
}

// Reads and writes have pools of their own, so that a read never queues behind writes that
// wait for their commit.
struct BlockingPools {
  BlockingPools(unsigned readThreads, unsigned writeThreads)
      : reads(std::max(1u, readThreads)), writes(std::max(1u, writeThreads)) {}
  asio::thread_pool reads;
  asio::thread_pool writes;
};

// A lingering close: a client still sending the body we refused must get to read the refusal.
// Closing a socket with unread data resets the connection, and the reset can overtake the
// answer, so what the client still sends is taken in and dropped, briefly and up to a bound.
asio::awaitable<void> DrainBriefly(beast::ssl_stream<beast::tcp_stream>& stream) {
  beast::get_lowest_layer(stream).expires_after(kDrainTimeout);
  std::vector<char> scratch(16 * 1024);
  beast::error_code ec;
  std::size_t taken = 0;
  while (taken < kMaxDrainBytes && !ec) {
    const std::size_t n = co_await stream.async_read_some(
        asio::buffer(scratch), asio::redirect_error(asio::use_awaitable, ec));
    taken += n;
  }
}

// A connection as the registry of open connections sees it: counted while it lives, and listed as
// idle while it waits for its peer, so that it can be closed from the accepting thread. The close
// runs on the connection's own thread, which alone touches the stream.
class HeldConnection {
 public:
  HeldConnection(OpenConnections& connections, beast::tcp_stream& stream)
      : connections_(connections), stream_(std::make_shared<beast::tcp_stream*>(&stream)) {
    connections_.Opened();
  }
  ~HeldConnection() {
    Busy();
    *stream_ = nullptr;
    connections_.Closed();
  }
  HeldConnection(const HeldConnection&) = delete;
  HeldConnection& operator=(const HeldConnection&) = delete;

  void Idle() {
    auto executor = (*stream_)->get_executor();
    ticket_ = connections_.Idle([stream = stream_, executor] {
      asio::post(executor, [stream] {
        if (*stream)
          (*stream)->close();
      });
    });
  }
  void Busy() {
    if (ticket_)
      connections_.Busy(*std::exchange(ticket_, std::nullopt));
  }

 private:
  OpenConnections& connections_;
  std::shared_ptr<beast::tcp_stream*> stream_;  // cleared when the connection ends
  std::optional<OpenConnections::Ticket> ticket_;
};

// The client's address from the PROXY header a trusted proxy opens with, or the proxy's own for
// its health checks; nothing, and the connection is dropped, when no whole header came in time
// or it is malformed. Exactly the header's bytes are read: the TLS bytes after it stay.
asio::awaitable<std::optional<std::string>> ReadProxyHeader(beast::tcp_stream& stream,
                                                            const std::string& peer) {
  stream.expires_after(kProxyHeaderTimeout);
  std::vector<unsigned char> bytes;
  ProxyHeader header = ParseProxyHeader(bytes);
  beast::error_code ec;
  while (header.status == ProxyHeader::Status::incomplete) {
    const std::size_t had = bytes.size();
    bytes.resize(header.size);
    co_await asio::async_read(stream, asio::buffer(bytes.data() + had, bytes.size() - had),
                              asio::redirect_error(asio::use_awaitable, ec));
    if (ec)
      break;
    header = ParseProxyHeader(bytes);
  }
  if (header.status == ProxyHeader::Status::complete)
    co_return header.source.empty() ? peer : header.source;
  const std::string why = ec ? "no whole header came: " + ec.message() : "malformed header";
  Log().Error("proxy header", "dropped a connection from proxy " + peer + ": " + why,
              {{"peer", peer}, {"error", why}});
  co_return std::nullopt;
}

// `tls` is the context in use when the connection came: a reload gives later ones another.
// `stopping`: once set, the request under way is answered with Connection: close and no next
// one is read.
asio::awaitable<void> Session(tcp::socket socket, std::shared_ptr<ssl::context> tls,
                              BlockingPools& pools, OpenConnections& connections,
                              const HttpsServer::Handler& handler,
                              const HttpsServer::Classifier& classify,
                              const HttpsServer::LaterHandler& later, const AddressRanges& proxies,
                              const std::atomic<bool>& stopping) {
  beast::error_code ec;
  std::string peer = socket.remote_endpoint(ec).address().to_string();
  beast::ssl_stream<beast::tcp_stream> stream(std::move(socket), *tls);
  HeldConnection held(connections, beast::get_lowest_layer(stream));
  held.Idle();
  if (proxies.Contains(peer)) {
    std::optional<std::string> client =
        co_await ReadProxyHeader(beast::get_lowest_layer(stream), peer);
    if (!client)
      co_return;
    peer = std::move(*client);
  }
  beast::get_lowest_layer(stream).expires_after(kHandshakeTimeout);
  co_await stream.async_handshake(ssl::stream_base::server,
                                  asio::redirect_error(asio::use_awaitable, ec));
  held.Busy();
  Metrics().CountHandshake(!ec);
  if (ec)
    co_return;
  beast::flat_buffer buffer;
  while (!stopping) {
    RequestParser parser;
    LimitRequest(parser);
    beast::get_lowest_layer(stream).expires_after(kIdleTimeout);
    held.Idle();
    co_await http::async_read_header(stream, buffer, parser,
                                     asio::redirect_error(asio::use_awaitable, ec));
    held.Busy();
    std::optional<HttpAnswer> refusal;
    if (!ec)
      refusal = RefusalOfHead(parser);
    if (!ec && !refusal)
      co_await http::async_read(stream, buffer, parser,
                                asio::redirect_error(asio::use_awaitable, ec));
    if (ec)
      refusal = RefusalOfReadError(ec, parser);
    if (refusal) {
      // Said before closing, as the client cannot tell where this request ended.
      auto res = ToResponse(std::move(*refusal), 11, false, false);
      beast::get_lowest_layer(stream).expires_after(kWriteTimeout);
      co_await http::async_write(stream, res, asio::redirect_error(asio::use_awaitable, ec));
      if (!ec)
        co_await DrainBriefly(stream);
      break;
    }
    if (ec)
      break;
    auto& req = parser.get();
    HttpQuery query = QueryOf(req);
    query.peer = peer;
    HttpAnswer answer;
    switch (classify(query)) {
      case HttpsServer::RunOn::networkThread:
        answer = RunHandler(handler, query);
        break;
      case HttpsServer::RunOn::readPool:
        answer = co_await OnPool(pools.reads, handler, query);
        break;
      case HttpsServer::RunOn::writePool:
        answer = co_await OnPool(pools.writes, handler, query);
        break;
      case HttpsServer::RunOn::answeredLater:
        answer = co_await AnsweredLater(later, query);
        break;
    }
    ++Totals().requests;
    if (answer.status == 500)
      ++Totals().failures;
    auto res = ToResponse(std::move(answer), req.version(), req.keep_alive() && !stopping,
                          req.method() == http::verb::head);
    beast::get_lowest_layer(stream).expires_after(kWriteTimeout);
    co_await http::async_write(stream, res, asio::redirect_error(asio::use_awaitable, ec));
    if (ec || !res.keep_alive())
      break;
  }
  beast::get_lowest_layer(stream).expires_after(kHandshakeTimeout);
  co_await stream.async_shutdown(asio::redirect_error(asio::use_awaitable, ec));
}

}  // namespace

struct HttpsServer::Impl {
  // The first network thread's context; it also takes the connections, the signals and the
  // timers. Each further network thread has one of its own (`more`, made by Run): a connection
  // lives on one thread, so its handlers never run side by side and need no strand, and no two
  // network threads contend for one queue of handlers.
  // First, so that it outlives every connection, whichever context ends it.
  OpenConnections connections;
  asio::io_context io{1};
  // Read and replaced on `io` alone (by Listen and on SIGHUP), so it needs no lock.
  std::shared_ptr<ssl::context> tls;
  std::filesystem::path certFile, keyFile;
  tcp::acceptor acceptor{io};
  asio::signal_set signals{io, SIGINT, SIGTERM};
  asio::signal_set reloads{io, SIGHUP};
  Handler handler;
  Classifier classify;
  LaterHandler later;
  AddressRanges proxies;
  // Made by Run, before any connection is taken; destroyed before `io`, whose work they hold.
  std::optional<BlockingPools> pools;
  std::vector<std::unique_ptr<asio::steady_timer>> timers;
  // Destroyed first: the connections on them refer to everything above.
  std::vector<std::unique_ptr<asio::io_context>> more;
  std::size_t taken = 0;
  asio::steady_timer acceptPause{io};
  std::atomic<bool> stopping{false};
  asio::steady_timer stopCheck{io};

  // Connections are dealt to the network threads in turn.
  asio::io_context& NextContext() {
    const std::size_t i = taken++ % (more.size() + 1);
    return i == 0 ? io : *more[i - 1];
  }

  asio::awaitable<void> Listen() {
    for (;;) {
      beast::error_code ec;
      tcp::socket socket = co_await acceptor.async_accept(
          NextContext(), asio::redirect_error(asio::use_awaitable, ec));
      if (ec == asio::error::operation_aborted)
        co_return;
      if (OutOfResources(ec)) {
        // At the limit: the clients that wait idle the longest make room for the new ones.
        const std::size_t closed = connections.CloseOldestIdle(kClosedAtLimit);
        Log().Error(
            "out of descriptors",
            "accepting: " + ec.message() + "; closing the connections idle the longest and pausing",
            {{"error", ec.message()}, {"closed", closed}, {"open", connections.open()}});
        acceptPause.expires_after(kAcceptPause);
        co_await acceptPause.async_wait(asio::redirect_error(asio::use_awaitable, ec));
        if (ec)
          co_return;
        continue;
      }
      if (ec)
        continue;  // a connection that failed before it was taken
      socket.set_option(tcp::no_delay(true), ec);
      auto executor = socket.get_executor();
      asio::co_spawn(executor,
                     Session(std::move(socket), tls, *pools, connections, handler, classify, later,
                             proxies, stopping),
                     asio::detached);
    }
  }

  // SIGHUP: the certificate and key again, for new connections; a pair that cannot be loaded
  // leaves the one in use.
  void AwaitReload() {
    reloads.async_wait([this](const beast::error_code& error, int) {
      if (error)
        return;
      try {
        tls = LoadServerCertificate(certFile, keyFile);
        Log().Info("certificate reloaded", "reloaded the certificate " + certFile.string(),
                   {{"file", certFile.string()}});
      } catch (const CertificateError& e) {
        Log().Error("certificate kept", std::string("kept the certificate in use: ") + e.what());
      }
      AwaitReload();
    });
  }

  static bool OutOfResources(const beast::error_code& ec) {
    return ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space ||
           ec == asio::error::no_memory ||
           ec == beast::error_code(ENFILE, asio::error::get_system_category());
  }

  // After a flood of connections closes, the allocator keeps what they freed unless asked.
  void GiveBackMemoryAfterDrop() {
    const std::size_t open = connections.open();
    if (connections.TakePeak() >= open + kDropBeforeTrim)
      ::malloc_trim(0);
  }

  // Stops taking connections, closes the idle ones and lets those under way answer their
  // request (and so its write commit) before the threads end; after kStopGrace they end anyway.
  void Stop() {
    asio::post(io, [this] {
      if (stopping.exchange(true))
        return;
      beast::error_code ec;
      acceptor.close(ec);
      acceptPause.cancel();
      signals.cancel(ec);
      reloads.cancel(ec);
      for (auto& t : timers)
        t->cancel();
      AwaitConnectionsEnded(std::chrono::steady_clock::now() + kStopGrace);
    });
  }

  // A connection may turn idle after a look, so each look closes the idle ones again.
  void AwaitConnectionsEnded(std::chrono::steady_clock::time_point deadline) {
    connections.CloseOldestIdle(std::numeric_limits<std::size_t>::max());
    if (connections.open() == 0 || std::chrono::steady_clock::now() >= deadline) {
      if (connections.open() > 0)
        Log().Error("stop", "stopping with " + std::to_string(connections.open()) +
                                " connections still under way after the grace period");
      for (auto& context : more)
        context->stop();
      io.stop();
      return;
    }
    stopCheck.expires_after(kStopCheck);
    stopCheck.async_wait(
        [this, deadline](const beast::error_code&) { AwaitConnectionsEnded(deadline); });
  }
};

HttpsServer::HttpsServer(const std::string& address, unsigned short port,
                         const std::filesystem::path& certFile,
                         const std::filesystem::path& keyFile, Handler handler, Classifier classify,
                         LaterHandler later, AddressRanges proxies)
    : impl_(std::make_unique<Impl>()) {
  impl_->proxies = std::move(proxies);
  impl_->handler = std::move(handler);
  impl_->classify = std::move(classify);
  impl_->later = std::move(later);
  impl_->certFile = certFile;
  impl_->keyFile = keyFile;
  impl_->tls = LoadServerCertificate(certFile, keyFile);
  ListenOn(impl_->acceptor, address, port);
  impl_->signals.async_wait([this](const beast::error_code& error, int) {
    if (!error)
      impl_->Stop();
  });
  impl_->AwaitReload();
  asio::co_spawn(impl_->io, impl_->Listen(), asio::detached);
  Every(std::chrono::seconds(1), [impl = impl_.get()] {
    impl->GiveBackMemoryAfterDrop();
    Log().FlushRepeats();
  });
}

HttpsServer::~HttpsServer() = default;

unsigned short HttpsServer::port() const {
  return impl_->acceptor.local_endpoint().port();
}

std::size_t HttpsServer::openConnections() const {
  return impl_->connections.open();
}

void HttpsServer::Every(std::chrono::seconds period, std::function<void()> task) {
  asio::steady_timer* timer =
      impl_->timers.emplace_back(std::make_unique<asio::steady_timer>(impl_->io)).get();
  asio::co_spawn(
      impl_->io,
      [this, timer, period, task = std::move(task)]() -> asio::awaitable<void> {
        for (;;) {
          timer->expires_after(period);
          beast::error_code ec;
          co_await timer->async_wait(asio::redirect_error(asio::use_awaitable, ec));
          if (ec)
            co_return;
          co_await asio::co_spawn(
              impl_->pools->writes,
              [&]() -> asio::awaitable<void> {
                try {
                  task();
                } catch (const std::exception& e) {
                  Log().Error("scheduled task", std::string("scheduled task: ") + e.what());
                }
                co_return;
              },
              asio::use_awaitable);
        }
      },
      asio::detached);
}

void HttpsServer::Run(unsigned threads, unsigned readThreads, unsigned writeThreads) {
  impl_->pools.emplace(readThreads, writeThreads);
  using WorkGuard = asio::executor_work_guard<asio::io_context::executor_type>;
  std::vector<WorkGuard> idle;  // a thread with no connection yet waits for one, until Stop
  for (unsigned i = 1; i < std::max(1u, threads); ++i) {
    auto& context = *impl_->more.emplace_back(std::make_unique<asio::io_context>(1));
    idle.push_back(asio::make_work_guard(context));
  }
  std::vector<std::thread> pool;
  for (auto& context : impl_->more)
    pool.emplace_back([&context = *context] { context.run(); });
  impl_->io.run();
  for (auto& t : pool)
    t.join();
  // A write under way finishes, and is committed, before Run returns.
  impl_->pools->reads.join();
  impl_->pools->writes.join();
}

void HttpsServer::Stop() {
  impl_->Stop();
}

}  // namespace pursuit
