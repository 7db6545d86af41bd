// pursuit-bare-server: the yardstick of the saturated load run. It serves through pursuit-server's
// own HTTPS front (the same TLS, HTTP/1.1 keep-alive, accept loop and coroutine per connection, an
// io_context on each network thread, as many threads as the cores it may use) but answers every
// function at once on its network thread with a fixed body read at start, shared by every answer
// as the real server shares a poll's kept answer. The difference to pursuit-server is then the
// cost of the game's rules and its storage alone.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "http/cores_available.h"
#include "http/descriptor_limit.h"
#include "http/https_server.h"

namespace pursuit {
namespace {

// Function name (the target's last path segment) to answer body.
using Bodies = std::map<std::string, std::shared_ptr<const std::string>, std::less<>>;

// The query is cut off first, so a slash inside it can't be taken for a path separator:
// "/api/getItems?next=a/b" gives "getItems". A target that ends in a slash gives an empty name.
std::string_view FunctionOf(std::string_view target) {
  target = target.substr(0, target.find('?'));
  const std::size_t slash = target.rfind('/');
  return slash == std::string_view::npos ? target : target.substr(slash + 1);
}

Bodies ReadBodies(const std::filesystem::path& dir) {
  Bodies bodies;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".body")
      continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    bodies[entry.path().stem().string()] = std::make_shared<const std::string>(text.str());
  }
  return bodies;
}

int Run(int argc, char** argv) {
  std::string listen = "127.0.0.1:8444";
  std::string cert;
  std::string key;
  std::string bodiesDir;
  unsigned threads = CoresAvailable();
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
  const std::size_t colon = listen.rfind(':');
  if (cert.empty() || key.empty() || bodiesDir.empty() || colon == std::string::npos) {
    std::cerr << "pursuit-bare-server: --cert, --key and --bodies are needed, --listen is "
                 "ADDR:PORT\n";
    return 2;
  }
  const Bodies bodies = ReadBodies(bodiesDir);
  RaiseDescriptorLimit();
  const std::string address = listen.substr(0, colon);
  HttpsServer server(
      address, static_cast<unsigned short>(std::stoi(listen.substr(colon + 1))), cert, key,
      [&bodies](const HttpQuery& q) {
        const std::string_view name = FunctionOf(q.target);
        if (const auto it = bodies.find(name); it != bodies.end())
          return HttpAnswer::Json(it->second);
        if (name == "healthz")
          return HttpAnswer::Text(200, "ok");
        return HttpAnswer::Text(404, "no such function");
      },
      [](const HttpQuery&) { return HttpsServer::RunOn::networkThread; });
  std::cout << "pursuit-bare-server: listening on https://" << address << ":" << server.port()
            << " with " << threads << " threads, " << bodies.size() << " bodies" << std::endl;
  // The blocking-work pools of the real server's front, one thread each, stay idle.
  server.Run(threads, 1, 1);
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
