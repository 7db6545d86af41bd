// pursuit-load: simulated phones in games of eight against one or more backends, polling as
// the game scene does, and what it cost: latency from when each request was due, errors,
// throughput, the servers' processor time and memory.
// Asio's awaitable.hpp uses std::exchange without including <utility> (Boost 1.74).
#include <utility>

#include <sys/resource.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <thread>

#include "bench/load/load_client.h"
#include "bench/load/load_options.h"
#include "bench/load/process_usage.h"
#include "protocol/name_codec.h"
#include "sim/random_id.h"
#include "version/build_version.h"

namespace pursuit {
namespace {

namespace asio = boost::asio;
using SteadyClock = std::chrono::steady_clock;

// Everything one load thread owns. Only the thread that RunAll starts for this worker runs its io
// context, hence the concurrency hint of 1, so its coroutines share stats and nextGame without a
// lock. The main thread touches them only while no such thread is running.
struct Worker {
  asio::io_context io{1};
  asio::ssl::context tls;
  LoadStats stats;
  std::vector<std::vector<LoadClient*>> games;
  std::size_t nextGame = 0;

  explicit Worker(const std::string& caFile) : tls(MakeClientTlsContext(caFile)) {}
};

// Each client may hold four sockets, so 1000 clients need about 4000 descriptors, more than the
// usual soft limit of 1024. A refusal is ignored and the run goes on with the limit it has.
void RaiseFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

// Pulls the worker's next game until none is left; several of these run on each thread.
asio::awaitable<void> SetUpGames(Worker& w, bool noSetup) {
  while (w.nextGame < w.games.size()) {
    // The index moves on before the first co_await, so no other coroutine on this thread can take
    // the same game while this one is suspended.
    std::vector<LoadClient*> players = w.games[w.nextGame++];
    if (noSetup) {
      for (LoadClient* p : players)
        co_await OpenConnections(*p, w.stats);
    } else {
      co_await SetUpGame(players, w.stats);
    }
  }
}

void RunAll(std::vector<std::unique_ptr<Worker>>& workers) {
  std::vector<std::thread> threads;
  // One thread per worker. The capture binds to the io context itself, which stays in place
  // because each Worker sits behind a unique_ptr.
  for (auto& w : workers)
    threads.emplace_back([&io = w->io] {
      // run() leaves the context stopped once its work is done. RunAll is called twice, for setup
      // and for polling, and without restart() the second run() would return at once.
      io.restart();
      io.run();
    });
  for (auto& t : threads)
    t.join();
}

// The processor times are running totals, so only the difference of two samples means anything;
// the memory figures are used as they are, from the later sample. serverPeak adds up each
// process's own peak, which need not have fallen at the same moment.
struct UsageSample {
  double serverCpu = 0;
  double serverRss = 0;
  double serverPeak = 0;
  double selfCpu = 0;
  bool serversSeen = true;
};

UsageSample Sample(const std::vector<pid_t>& pids) {
  UsageSample s;
  for (pid_t pid : pids) {
    // A process that can't be read clears serversSeen and adds nothing, and the sums go on with
    // the others.
    const std::optional<ProcessUsage> u = ProcessUsage::Of(pid);
    if (!u) {
      s.serversSeen = false;
      continue;
    }
    s.serverCpu += u->cpuSeconds;
    s.serverRss += u->rssMiB;
    s.serverPeak += u->peakRssMiB;
  }
  if (const std::optional<ProcessUsage> self = ProcessUsage::Of(getpid()))
    s.selfCpu = self->cpuSeconds;
  return s;
}

// The one-minute load average: on a shared machine, how much else wanted the cores.
double MachineLoad() {
  // The first field is the one-minute average. If the file can't be read, load stays 0.
  std::ifstream in("/proc/loadavg");
  double load = 0;
  in >> load;
  return load;
}

// The histograms count in microseconds and the report shows milliseconds: 2500 becomes 2.5.
double Ms(std::uint64_t micros) {
  return static_cast<double>(micros) / 1000.0;
}

// Runs in two phases on the same workers: all games are set up, then all ready clients poll while
// a separate thread samples the processes. Returns 0 for a clean run, 1 if any request or setup
// failed, and 2 if there are too few clients for one game.
int Run(const LoadOptions& o) {
  RaiseFileLimit();
  ClientConfig config = LoadClientConfig(o.config);
  // Must come before the BackendApi objects and the workers are built, as both are given the
  // configuration's values.
  if (!o.caFile.empty())
    config.caFile = std::filesystem::absolute(o.caFile).string();
  std::vector<std::unique_ptr<BackendApi>> apis;
  std::vector<std::vector<asio::ip::tcp::endpoint>> endpoints;
  // Without --base-url the loop still runs once, so apis is never empty and the modulo by its size
  // below is defined.
  for (const std::string& url : o.baseUrls.empty() ? std::vector<std::string>{""} : o.baseUrls) {
    apis.push_back(std::make_unique<BackendApi>(config, url));
    endpoints.push_back(ResolveBackend(apis.back()->Address()));
  }

  // Integer division drops an incomplete last game: with games of 8, 1003 clients become 1000, and
  // 7 become 0, which is refused.
  const int clients = o.clients / o.gameSize * o.gameSize;
  if (clients == 0) {
    std::cerr << "pursuit-load: --clients must be at least --game-size\n";
    return 2;
  }
  std::vector<std::unique_ptr<Worker>> workers;
  for (int t = 0; t < o.threads; ++t)
    workers.push_back(std::make_unique<Worker>(config.caFile));

  std::mt19937_64 random(std::random_device{}());
  std::uniform_real_distribution<double> unit(0, 1);
  // Sized once and never grown, since the workers' games and the coroutines hold pointers and
  // references to its elements. Declared after workers, it is destroyed first, so the connections
  // go before the io contexts they were made with.
  std::vector<LoadClient> everyone(static_cast<std::size_t>(clients));
  for (int i = 0; i < clients; ++i) {
    const int game = i / o.gameSize;
    // Games are dealt to the threads in turn: with 4 threads, game 5 goes to worker 1. All players
    // of a game share one worker, so setting it up never crosses threads.
    Worker& w = *workers[static_cast<std::size_t>(game % o.threads)];
    if (i % o.gameSize == 0)
      w.games.emplace_back();
    LoadClient& c = everyone[static_cast<std::size_t>(i)];
    c.id = RandomClientId(random);
    c.name = Base64Encode("load " + std::to_string(i));
    c.gameId = RandomClientId(random);
    // Games 3 km apart on a grid, each a neighbourhood of its own.
    c.centreLatitude = static_cast<float>(52.0 + 0.027 * (game % 100));
    // A hundred games to a column: game 205 lies at latitude 52.0 + 0.027 * 5 = 52.135 and
    // longitude 5.0 + 0.044 * 2 = 5.088. The longitude step is larger because a degree of
    // longitude is shorter than one of latitude this far north.
    c.centreLongitude = static_cast<float>(5.0 + 0.044 * (game / 100));
    // A random point in the period, so that the clients' polls are spread out instead of all
    // falling due together.
    c.phaseSeconds = unit(random) * config.intervals.ClientScript;
    c.walkAngle = unit(random) * 6.283185307179586;
    c.keepSample = !o.saveBodies.empty();
    // Clients, not games, alternate over the backends: with two of them, players 0, 2, 4 and 6 of
    // a game of eight use the first and the others the second.
    const std::size_t instance = static_cast<std::size_t>(i) % apis.size();
    c.api = apis[instance].get();
    c.connections.resize(static_cast<std::size_t>(o.connectionsPerClient));
    for (std::size_t k = 0; k < c.connections.size(); ++k) {
      auto& connection = c.connections[k];
      connection = std::make_unique<HttpConnection>(w.io.get_executor(), w.tls, c.api->Address(),
                                                    endpoints[instance]);
      // Spread loopback connections over 127.0.0.1 to 127.0.0.64.
      if (endpoints[instance].front().address().is_loopback() &&
          endpoints[instance].front().address().is_v4()) {
        // Each source address has a limited range of local ports towards one server, so many
        // addresses allow more connections. The factor 4 is the most connections a client can
        // have, which keeps n unique: client 3, connection 2 gives 14, hence 127.0.0.15.
        const auto n = static_cast<unsigned>(i) * 4 + static_cast<unsigned>(k);
        connection->BindTo(asio::ip::address_v4(0x7f000001u + n % 64));
      }
    }
    w.games.back().push_back(&c);
  }

  const auto setupStart = SteadyClock::now();
  for (auto& w : workers) {
    // Nothing runs until RunAll. Coroutines beyond the number of games find none left and end.
    for (int k = 0; k < o.setupParallel; ++k)
      asio::co_spawn(w->io, SetUpGames(*w, o.noSetup), asio::detached);
  }
  RunAll(workers);
  const double setupSeconds =
      std::chrono::duration<double>(SteadyClock::now() - setupStart).count();
  std::size_t ready = 0;
  for (const LoadClient& c : everyone)
    ready += c.ready;

  // Poll takes this by reference, so it must live until the second RunAll has returned.
  Schedule schedule;
  schedule.saturate = o.saturate;
  // The second of delay lets all polls be spawned before the first is due. With the default times,
  // measuring starts 11 s from now and ends at 41 s.
  schedule.start = SteadyClock::now() + std::chrono::seconds(1);
  schedule.measureFrom = schedule.start + std::chrono::duration_cast<SteadyClock::duration>(
                                              std::chrono::duration<double>(o.warmupSeconds));
  schedule.end = schedule.measureFrom + std::chrono::duration_cast<SteadyClock::duration>(
                                            std::chrono::duration<double>(o.durationSeconds));
  for (std::size_t t = 0; t < workers.size(); ++t) {
    Worker& w = *workers[t];
    for (auto& game : w.games) {
      for (LoadClient* c : game) {
        if (!c->ready)
          continue;
        // One connection a request, or all of them one after another on one.
        std::vector<std::vector<Lane>> lanes(c->connections.size());
        // Request k goes to lane k modulo the number of connections. With two, lane 0 asks for
        // Report and Items and lane 1 for GameState and Pings. The cast needs PollKind and
        // kPollRequests to keep the same order.
        for (std::size_t k = 0; k < kPollRequests.size(); ++k) {
          const auto kind = static_cast<PollKind>(k);
          const double period = kind == PollKind::Pings ? config.intervals.PingManager
                                                        : config.intervals.ClientScript;
          lanes[k % lanes.size()].push_back({kind, period});
        }
        // The lane number is also the connection's index, so no two coroutines use one connection.
        for (std::size_t lane = 0; lane < lanes.size(); ++lane)
          asio::co_spawn(w.io, Poll(*c, lanes[lane], lane, schedule, w.stats.polls),
                         asio::detached);
      }
    }
  }
  UsageSample before;
  UsageSample after;
  // A thread of its own, because the main thread is blocked in RunAll. It samples at both ends of
  // the measured time, which keeps setup and warm-up out of the processor figures; before and
  // after may be read only after the join.
  std::thread sampler([&] {
    std::this_thread::sleep_until(schedule.measureFrom);
    before = Sample(o.serverPids);
    std::this_thread::sleep_until(schedule.end);
    after = Sample(o.serverPids);
  });
  RunAll(workers);
  sampler.join();

  LoadStats total;
  for (auto& w : workers)
    total.Merge(w->stats);
  LatencyHistogram all;
  std::uint64_t requests = 0;
  std::uint64_t errors = 0;
  std::uint64_t unsent = 0;
  for (const PollStats& p : total.polls) {
    // Merging the histograms gives true percentiles over all requests, which averaging the four
    // rows' percentiles would not.
    all.Merge(p.latency);
    requests += p.requests;
    errors += p.errors;
    unsent += p.unsent;
  }
  // Answers (of any kind) a second: what the server got through.
  const double throughput = static_cast<double>(requests - unsent) / o.durationSeconds;
  const double seconds = o.durationSeconds;
  // Processor seconds gained per second of measuring: 45 s gained in 30 s is 1.5 cores.
  const double serverCores = (after.serverCpu - before.serverCpu) / seconds;
  const double selfCores = (after.selfCpu - before.selfCpu) / seconds;

  std::printf(
      "pursuit-load %s: %s, %d clients in games of %d, %d connection(s) each, over %zu "
      "backend(s), %d threads\n",
      o.label.c_str(), o.saturate ? "saturated" : "at the client's pace", clients, o.gameSize,
      o.connectionsPerClient, apis.size(), o.threads);
  std::printf("setup %.1f s, %zu clients ready, %llu left out; measured %.0f s after %.0f s\n",
              setupSeconds, ready, static_cast<unsigned long long>(total.setupFailures), seconds,
              o.warmupSeconds);
  for (const auto& [why, n] : total.setupErrors)
    std::printf("  setup error x%llu: %s\n", static_cast<unsigned long long>(n), why.c_str());
  std::printf("%-16s %10s %8s %8s %8s %9s %9s %10s\n", "request", "count", "errors", "p50 ms",
              "p99 ms", "p99.9 ms", "max ms", "body B");
  auto row = [](const char* name, std::uint64_t count, std::uint64_t errs,
                const LatencyHistogram& h, double body) {
    std::printf("%-16s %10llu %8llu %8.2f %8.2f %9.2f %9.2f %10.0f\n", name,
                static_cast<unsigned long long>(count), static_cast<unsigned long long>(errs),
                Ms(h.Percentile(0.5)), Ms(h.Percentile(0.99)), Ms(h.Percentile(0.999)), Ms(h.Max()),
                body);
  };
  for (std::size_t k = 0; k < total.polls.size(); ++k) {
    const PollStats& p = total.polls[k];
    // The temporary string provides the terminating zero that a string_view doesn't promise, and
    // lives until row returns. The test for no requests avoids dividing zero by zero.
    row(std::string(kPollRequests[k]).c_str(), p.requests, p.errors, p.latency,
        p.requests ? static_cast<double>(p.bodyBytes) / static_cast<double>(p.requests) : 0);
  }
  row("all", requests, errors, all, 0);
  // The share of each request among the answers: a saturated run keeps the paced run's.
  std::string mix;
  for (std::size_t k = 0; k < total.polls.size(); ++k) {
    const double share = requests ? 100.0 * static_cast<double>(total.polls[k].requests) /
                                        static_cast<double>(requests)
                                  : 0;
    char part[64];
    std::snprintf(part, sizeof part, "%s%s %.0f%%", k ? ", " : "",
                  std::string(kPollRequests[k]).c_str(), share);
    mix += part;
  }
  std::printf("mix: %s\n", mix.c_str());
  std::printf(
      "throughput %.0f requests/s; %llu requests never sent, the server being too far "
      "behind\n",
      throughput, static_cast<unsigned long long>(unsent));
  if (!o.serverPids.empty())
    std::printf("server%s: %.2f cores, %.0f MiB resident, %.0f MiB peak\n",
                after.serversSeen ? "" : " (gone before the end)", serverCores, after.serverRss,
                after.serverPeak);
  std::printf("generator: %.2f cores; machine load average %.1f\n", selfCores, MachineLoad());
  for (std::size_t k = 0; k < total.polls.size(); ++k) {
    for (const auto& [why, n] : total.polls[k].errorReasons)
      std::printf("  %s error x%llu: %s\n", std::string(kPollRequests[k]).c_str(),
                  static_cast<unsigned long long>(n), why.c_str());
  }

  if (!o.saveBodies.empty()) {
    std::filesystem::create_directories(o.saveBodies);
    for (std::size_t k = 0; k < total.polls.size(); ++k) {
      const std::string name = config.Function(kPollRequests[k]).function.name;
      std::ofstream(std::filesystem::path(o.saveBodies) / (name + ".body"), std::ios::binary)
          << total.polls[k].sampleBody;
    }
  }
  if (!o.savePlayers.empty()) {
    std::ofstream out(o.savePlayers);
    // Nine significant digits are enough to read a float back exactly; the default of six would
    // round the coordinates.
    out.precision(9);
    for (const auto& w : workers)
      for (const auto& game : w->games)
        for (const LoadClient* c : game)
          if (c->ready)
            out << c->gameId << ' ' << c->id << ' ' << c->centreLatitude << ' '
                << c->centreLongitude << '\n';
  }
  if (!o.results.empty()) {
    // Appends, so successive runs collect in one file. No header is written, so readers depend on
    // the column order. Without --server-pid the server columns are 0.
    std::ofstream out(o.results, std::ios::app);
    out << o.label << '\t' << (o.saturate ? "saturated" : "paced") << '\t' << clients << '\t'
        << o.connectionsPerClient << '\t' << static_cast<long long>(throughput) << '\t'
        << Ms(all.Percentile(0.5)) << '\t' << Ms(all.Percentile(0.99)) << '\t'
        << Ms(all.Percentile(0.999)) << '\t' << Ms(all.Max()) << '\t' << errors << '\t'
        << total.setupFailures << '\t' << serverCores << '\t' << after.serverRss << '\t'
        << after.serverPeak << '\t' << selfCores << '\t' << MachineLoad() << '\t' << mix << '\n';
  }
  return errors == 0 && total.setupFailures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace pursuit

int main(int argc, char** argv) {
  if (pursuit::PrintVersionIfAsked(argc, argv, "pursuit-load"))
    return 0;
  const pursuit::ParsedLoadOptions parsed = pursuit::ParseLoadOptions(argc, argv);
  // No options and no error means help was asked for, which exits with 0; a bad command line exits
  // with 2.
  if (!parsed.options) {
    if (!parsed.error.empty())
      std::cerr << "pursuit-load: " << parsed.error << "\n";
    std::cerr << pursuit::LoadUsage();
    return parsed.error.empty() ? 0 : 2;
  }
  try {
    return pursuit::Run(*parsed.options);
  } catch (const std::exception& e) {
    std::cerr << "pursuit-load: " << e.what() << "\n";
    return 2;
  }
}
