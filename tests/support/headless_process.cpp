/*
 * Prepares the files for a run of the binary, starts it through a shell and gathers its exit
 * status and both outputs. RefusingPort and WriteConfigForBackend together give a run a backend
 * address that refuses connections.
 */
#include "headless_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace pursuit::testing {

RefusingPort::RefusingPort() : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  // The port in the address is still 0, so bind picks a free one and getsockname reads it back. If
  // a step fails, port_ stays -1.
  if (socket_ >= 0 && bind(socket_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(socket_, reinterpret_cast<sockaddr*>(&a), &length) == 0)
    port_ = ntohs(a.sin_port);
}

RefusingPort::~RefusingPort() {
  if (socket_ >= 0)
    close(socket_);
}

std::string RefusingPort::HostAndPort() const {
  return "127.0.0.1:" + std::to_string(port_);
}

std::filesystem::path WriteConfigForBackend(const std::filesystem::path& dir,
                                            const std::string& hostAndPort) {
  nlohmann::ordered_json config;
  std::ifstream(PURSUIT_SHIPPED_CONFIG) >> config;
  config["baseUrl"] = "http://" + hostAndPort + "/api";
  config["catchHost"] = hostAndPort;
  const auto file = dir / "client.json";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // path is returned.
  std::ofstream(file) << config.dump(2);
  return file;
}

RunResult RunHeadless(const std::string& binary, const std::filesystem::path& dir,
                      const std::string& script, const std::string& options) {
  const auto scriptFile = dir / "script.txt";
  const auto errFile = dir / "stderr.txt";
  std::ofstream(scriptFile) << script;
  // The pipe carries standard output alone, so errors go to a file. The shell splits `options`,
  // which may thus hold several arguments.
  const std::string command = binary + " " + options + " --prefs " + (dir / "prefs.json").string() +
                              " --script " + scriptFile.string() + " 2>" + errFile.string();
  RunResult r;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return r;
  char buffer[4096];
  std::size_t n = 0;
  // Reads to the end before pclose, or a program with much output could block on a full pipe.
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    r.out.append(buffer, n);
  r.status = WEXITSTATUS(pclose(pipe));
  std::stringstream err;
  err << std::ifstream(errFile).rdbuf();
  r.err = err.str();
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    // Parsing without exceptions: a line that is not JSON is left out of `lines` but stays in
    // `out`.
    auto j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_discarded())
      r.lines.push_back(j);
  }
  return r;
}

}  // namespace pursuit::testing
