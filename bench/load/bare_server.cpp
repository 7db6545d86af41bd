// pursuit-bare-server: the yardstick of the saturated load run. It speaks what pursuit-server
// speaks (HTTP/1.1 keep-alive over TLS, a coroutine per connection, one io_context on a thread
// per core) but answers every function with a fixed body read at start, so the difference to
// pursuit-server is the cost of the game's rules and its storage.
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace pursuit {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::redirect_error;
using asio::use_awaitable;

// Function name (the target's last path segment) to answer body.
using Bodies = std::map<std::string, std::string, std::less<>>;

// The query is cut off first, so a slash inside it can't be taken for a path separator:
// "/api/getItems?next=a/b" gives "getItems". A target that ends in a slash gives an empty name.
std::string_view FunctionOf(std::string_view target) {
  target = target.substr(0, target.find('?'));
  const std::size_t slash = target.rfind('/');
  return slash == std::string_view::npos ? target : target.substr(slash + 1);
}

// Owns one connection from handshake to close: the stream lives in the coroutine's frame, so each
// co_return destroys it and closes the socket. The bodies are only referred to and must outlive
// every connection.
asio::awaitable<void> Serve(beast::ssl_stream<beast::tcp_stream> stream, const Bodies& bodies) {
  beast::error_code ec;
  // This deadline bounds the handshake, so a peer that connects and stays silent is dropped.
  beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(30));
  co_await stream.async_handshake(asio::ssl::stream_base::server,
                                  redirect_error(use_awaitable, ec));
  if (ec)
    co_return;
  // Kept across requests, because a read may take in bytes that already belong to the next request
  // on the connection.
  beast::flat_buffer buffer;
  for (;;) {
    // An idle kept-alive connection is closed after the same time as a phone's would be.
    beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(60));
    // A new message each turn, so no header or body text of the previous request carries over. The
    // deadline set above also covers writing the answer.
    http::request<http::string_body> request;
    co_await http::async_read(stream, buffer, request, redirect_error(use_awaitable, ec));
    if (ec)
      co_return;
    http::response<http::string_body> response;
    response.version(11);
    response.keep_alive(request.keep_alive());
    const std::string_view name =
        FunctionOf(std::string_view(request.target().data(), request.target().size()));
    // The map's transparent comparison looks the view up without building a string. Bodies come
    // before the health check, so a body file named healthz would replace it.
    if (const auto it = bodies.find(name); it != bodies.end()) {
      response.result(http::status::ok);
      response.set(http::field::content_type, "application/json; charset=utf-8");
      response.body() = it->second;
    } else if (name == "healthz") {
      response.result(http::status::ok);
      response.set(http::field::content_type, "text/plain");
      response.body() = "ok\n";
    } else {
      response.result(http::status::not_found);
      response.set(http::field::content_type, "text/plain");
      response.body() = "no such function\n";
    }
    // Derives Content-Length from the body, so it must follow the last change to it.
    response.prepare_payload();
    co_await http::async_write(stream, response, redirect_error(use_awaitable, ec));
    if (ec || !response.keep_alive())
      co_return;
  }
}

// Accepts one connection at a time but hands each to a coroutine of its own, so a slow handshake
// doesn't hold up the next accept.
asio::awaitable<void> Listen(asio::ip::tcp::acceptor& acceptor, asio::ssl::context& tls,
                             const Bodies& bodies) {
  for (;;) {
    beast::error_code ec;
    asio::ip::tcp::socket socket =
        co_await acceptor.async_accept(redirect_error(use_awaitable, ec));
    if (ec) {
      if (ec == asio::error::operation_aborted)
        co_return;
      continue;  // out of descriptors for a moment, or a connection reset before accept
    }
    // Sends small answers at once instead of letting them wait for earlier data to be
    // acknowledged. A failure lands in ec and is ignored.
    socket.set_option(asio::ip::tcp::no_delay(true), ec);
    // Taken before the socket is moved into the stream in the call below.
    auto executor = socket.get_executor();
    asio::co_spawn(
        executor,
        Serve(beast::ssl_stream<beast::tcp_stream>(beast::tcp_stream(std::move(socket)), tls),
              bodies),
        asio::detached);
  }
}

// Returns 2 for unusable arguments and 0 after a signal stopped the server; failures in files, TLS
// or the address are thrown to main.
int Run(int argc, char** argv) {
  std::string listen = "127.0.0.1:8444";
  std::string cert;
  std::string key;
  std::string bodiesDir;
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  // Options come in name and value pairs. The check for a value precedes the check of the name, so
  // a lone unknown option is told that it needs a value.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) {
      std::cerr << "pursuit-bare-server: " << a << " needs a value\n";
      return 2;
    }
    const std::string v = argv[++i];
    if (a == "--listen")
      listen = v;
    else if (a == "--cert")
      cert = v;
    else if (a == "--key")
      key = v;
    else if (a == "--bodies")
      bodiesDir = v;
    else if (a == "--threads")
      threads = static_cast<unsigned>(std::max(1, std::stoi(v)));
    else {
      std::cerr << "usage: pursuit-bare-server --cert FILE --key FILE --bodies DIR"
                   " [--listen ADDR:PORT] [--threads N]\n";
      return 2;
    }
  }
  // The last colon parts address and port, so an IPv6 address without brackets keeps its own:
  // "::1:8444" gives "::1" and 8444.
  const std::size_t colon = listen.rfind(':');
  if (cert.empty() || key.empty() || bodiesDir.empty() || colon == std::string::npos) {
    std::cerr << "pursuit-bare-server: --cert, --key and --bodies are needed, --listen is "
                 "ADDR:PORT\n";
    return 2;
  }
  // Filled before any thread starts and only read afterwards, so no lock is needed. Declared
  // before io, it also outlives the suspended coroutines that io destroys.
  Bodies bodies;
  for (const auto& entry : std::filesystem::directory_iterator(bodiesDir)) {
    if (entry.path().extension() != ".body")
      continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // The stem is the function name: getItems.body answers getItems.
    bodies[entry.path().stem().string()] = text.str();
  }

  asio::io_context io(static_cast<int>(threads));
  asio::ssl::context tls(asio::ssl::context::tls_server);
  tls.use_certificate_chain_file(cert);
  tls.use_private_key_file(key, asio::ssl::context::pem);
  const asio::ip::tcp::endpoint endpoint(
      asio::ip::make_address(listen.substr(0, colon)),
      static_cast<unsigned short>(std::stoi(listen.substr(colon + 1))));
  asio::ip::tcp::acceptor acceptor(io, endpoint);
  acceptor.listen(asio::socket_base::max_listen_connections);
  asio::co_spawn(io, Listen(acceptor, tls, bodies), asio::detached);
  asio::signal_set signals(io, SIGINT, SIGTERM);
  // Makes every run() return without waiting for requests in progress.
  signals.async_wait([&](const beast::error_code&, int) { io.stop(); });
  std::cout << "pursuit-bare-server: listening on https://" << listen.substr(0, colon) << ":"
            << acceptor.local_endpoint().port() << " with " << threads << " threads, "
            << bodies.size() << " bodies" << std::endl;
  std::vector<std::thread> pool;
  // Counts from 1 because the main thread also runs io: 8 threads mean 7 in the pool.
  for (unsigned t = 1; t < threads; ++t)
    pool.emplace_back([&] { io.run(); });
  io.run();
  for (auto& t : pool)
    t.join();
  return 0;
}

}  // namespace
}  // namespace pursuit

int main(int argc, char** argv) {
  try {
    return pursuit::Run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "pursuit-bare-server: " << e.what() << "\n";
    return 2;
  }
}
