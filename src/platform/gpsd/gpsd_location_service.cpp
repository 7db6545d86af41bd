/*
 * Turns gpsd's line-based JSON reports into a status, a fix and a heading, driven by Poll. Start
 * only arms the source; each Poll takes the link from closed through connecting to watching as far
 * as it can get, reads what has arrived and then ages out an old fix. Failures of the connection
 * go through Fail, which closes the socket and schedules the next attempt, so the remaining steps
 * of that Poll find nothing to do. Link state and reported status are separate: the link can stay
 * up while the status falls back to initializing.
 */
#include "platform/gpsd/gpsd_location_service.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>

#include "protocol/date_time.h"

namespace pursuit {
namespace {

// Bytes taken in one frame at most, so that a flood never holds up the frame.
constexpr std::size_t kReadBytesPerFrame = 64 * 1024;
// gpsd's own reports stay far below this; a longer line is skipped whole, not kept growing.
constexpr std::size_t kMaxReportBytes = 64 * 1024;
constexpr const char* kWatch = "?WATCH={\"enable\":true,\"json\":true};\n";

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A member as a finite number, if it is one.
bool Finite(const nlohmann::json& report, const char* key, double& out) {
  // A missing or non-numeric member leaves the output untouched, so callers set their default
  // beforehand.
  const auto it = report.find(key);
  if (it == report.end() || !it->is_number())
    return false;
  out = it->get<double>();
  return std::isfinite(out);
}

// Heights, accuracies and courses a receiver can report; anything else reads as unknown (0).
float Bounded(const nlohmann::json& report, const char* key, double low, double high) {
  double v = 0;
  return Finite(report, key, v) && v >= low && v <= high ? static_cast<float>(v) : 0.0f;
}

std::string Number(double v) {
  // Stream formatting keeps log text short: 10.0 prints as "10", where std::to_string would give
  // "10.000000".
  std::ostringstream text;
  text << v;
  return text.str();
}

}  // namespace

GpsdLocationService::GpsdLocationService(std::string host, std::string port, DebugLog& log)
    : GpsdLocationService(std::move(host), std::move(port), log, Timing{}) {}

GpsdLocationService::GpsdLocationService(std::string host, std::string port, DebugLog& log,
                                         Timing timing)
    : host_(std::move(host)), port_(std::move(port)), log_(log), timing_(timing) {}

GpsdLocationService::~GpsdLocationService() {
  Close();
}

void GpsdLocationService::Start() {
  if (started_)
    return;
  started_ = true;
  status_ = LocationStatus::Initializing;
  // Lets the next Poll connect at once instead of waiting out a pause left from an earlier run.
  retryAt_ = 0;
  retryDelay_ = timing_.firstRetry;
}

void GpsdLocationService::Stop() {
  if (link_ == Link::Watching) {
    const char* off = "?WATCH={\"enable\":false};\n";
    // The result is ignored because the socket is closed next anyway. MSG_NOSIGNAL turns a write
    // to a closed peer into an error instead of a SIGPIPE that would end the process.
    [[maybe_unused]] const auto sent = ::send(fd_, off, std::strlen(off), MSG_NOSIGNAL);
  }
  Close();
  started_ = false;
  status_ = LocationStatus::Stopped;
}

void GpsdLocationService::Close() {
  // Can be called repeatedly: the descriptor is reset after closing, so it is not closed twice.
  // Clearing the partial line keeps half a report from being joined to the first bytes of the next
  // connection.
  if (fd_ >= 0)
    ::close(fd_);
  fd_ = -1;
  link_ = Link::Closed;
  partial_.clear();
  skipping_ = false;
}

void GpsdLocationService::Poll() {
  if (!started_)
    return;
  const double now = SteadySeconds();
  // The link is tested again before each step, so a connection that succeeds immediately is also
  // read in this same call.
  if (link_ == Link::Closed && now >= retryAt_)
    Connect(now);
  if (link_ == Link::Connecting)
    FinishConnect(now);
  if (link_ == Link::Watching)
    Read(now);
  // Only the status changes here: the connection stays open and the last fix keeps its values, and
  // the next good report sets the status back to running.
  if (status_ == LocationStatus::Running && now - fixAt_ > timing_.fixMaxAge) {
    status_ = LocationStatus::Initializing;
    log_.Warning(Where() + " sent no fix for " + Number(timing_.fixMaxAge) +
                 " s; the last one is too old to use");
  }
}

void GpsdLocationService::Connect(double now) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (const int e = ::getaddrinfo(host_.c_str(), port_.c_str(), &hints, &found); e != 0) {
    Fail(std::string("cannot be reached: ") + ::gai_strerror(e), now);
    return;
  }
  fd_ = ::socket(found->ai_family, found->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                 found->ai_protocol);
  const int result = fd_ < 0 ? -1 : ::connect(fd_, found->ai_addr, found->ai_addrlen);
  // Saved at once, since freeaddrinfo may overwrite errno before it is examined; it covers a
  // failed socket call as well as a failed connect.
  const int error = errno;
  ::freeaddrinfo(found);
  if (result == 0) {
    Watch(now);
  } else if (fd_ >= 0 && error == EINPROGRESS) {
    link_ = Link::Connecting;
  } else {
    Fail(std::string("cannot be reached: ") + std::strerror(error), now);
  }
}

void GpsdLocationService::FinishConnect(double now) {
  pollfd p{fd_, POLLOUT, 0};
  // A timeout of zero only asks for the current state, so an unfinished connection is looked at
  // again on the next Poll.
  if (::poll(&p, 1, 0) == 0)
    return;  // still connecting
  // Readiness alone does not mean success, because a refused connection also ends the wait;
  // SO_ERROR holds the actual outcome.
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
    error = errno;
  if (error != 0) {
    Fail(std::string("cannot be reached: ") + std::strerror(error), now);
    return;
  }
  Watch(now);
}

void GpsdLocationService::Watch(double now) {
  const std::size_t length = std::strlen(kWatch);
  // A partial send counts as a failure too, since gpsd would be left with an incomplete command.
  if (::send(fd_, kWatch, length, MSG_NOSIGNAL) != static_cast<ssize_t>(length)) {
    Fail("refused to send reports", now);
    return;
  }
  link_ = Link::Watching;
  // Only a link that took the command resets the pause, so failed attempts in a row keep
  // lengthening it.
  retryDelay_ = timing_.firstRetry;
  if (status_ == LocationStatus::Failed)
    status_ = LocationStatus::Initializing;
}

void GpsdLocationService::Read(double now) {
  char buffer[4096];
  // The limit equals 16 full buffers; whatever remains stays in the socket for the next frame.
  for (std::size_t taken = 0; taken < kReadBytesPerFrame;) {
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n == 0) {
      Fail("closed the connection", now);
      return;
    }
    if (n < 0) {
      // Nothing more to read now, or an interrupted call: neither is a loss, and the next Poll
      // continues.
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return;
      Fail(std::string("closed the connection: ") + std::strerror(errno), now);
      return;
    }
    taken += static_cast<std::size_t>(n);
    std::string_view chunk(buffer, static_cast<std::size_t>(n));
    for (std::size_t end; (end = chunk.find('\n')) != std::string_view::npos;) {
      // One read may hold several reports or a fragment of one, so the text before a newline
      // completes whatever earlier reads left in partial_. While skipping, that text is the tail
      // of an oversized report; its newline ends the skipping and the following line is read
      // normally.
      if (!skipping_) {
        partial_.append(chunk.substr(0, end));
        TakeLine(partial_, now);
      }
      partial_.clear();
      skipping_ = false;
      chunk.remove_prefix(end + 1);
    }
    if (!skipping_)
      partial_.append(chunk);
    // Checked after complete lines are removed, so only the unfinished one counts towards the
    // limit.
    if (partial_.size() > kMaxReportBytes) {
      log_.Warning(Where() + " sent a report longer than " + std::to_string(kMaxReportBytes) +
                   " bytes; skipped it");
      partial_.clear();
      skipping_ = true;
    }
  }
}

void GpsdLocationService::TakeLine(std::string_view line, double now) {
  // With exceptions turned off, malformed text yields a discarded value, which is dropped like
  // reports of other classes.
  const auto report = nlohmann::json::parse(line, nullptr, false);
  if (report.is_discarded() || !report.is_object() || report.value("class", "") != "TPV")
    return;
  const auto mode = report.find("mode");
  if (mode == report.end() || !mode->is_number_integer())
    return;
  double latitude = 0, longitude = 0;
  const bool located =
      mode->get<int>() >= 2 && Finite(report, "lat", latitude) && Finite(report, "lon", longitude);
  if (!located) {
    // One report without a position does not end a running fix; the age check in Poll does that if
    // no good one follows.
    if (status_ != LocationStatus::Running)
      status_ = LocationStatus::Initializing;
    return;
  }
  // A position off the globe would reach the backend as is, and as NaN in plane coordinates.
  if (std::fabs(latitude) > 90 || std::fabs(longitude) > 180) {
    // Warns once per run of bad positions; a good one rearms it. Returning before fixAt_ is set
    // lets the last fix age out meanwhile.
    if (!warnedRange_)
      log_.Warning(Where() + " sent a position off the globe (latitude " + Number(latitude) +
                   ", longitude " + Number(longitude) + "); ignoring such reports");
    warnedRange_ = true;
    return;
  }
  warnedRange_ = false;
  status_ = LocationStatus::Running;
  // Age is measured from arrival on the steady clock, not from the report's own time, so a
  // difference between the clocks cannot make a fix look old.
  fixAt_ = now;
  if (const auto time = report.find("time"); time != report.end() && time->is_string()) {
    if (const auto at = ParseIsoDateTime(time->get<std::string>()))
      fix_.timestamp = std::chrono::duration<double>(at->time_since_epoch()).count();
  }
  fix_.latitude = static_cast<float>(latitude);
  fix_.longitude = static_cast<float>(longitude);
  fix_.altitude = report.contains("altMSL") ? Bounded(report, "altMSL", -1e5, 1e6)
                                            : Bounded(report, "alt", -1e5, 1e6);
  fix_.horizontalAccuracy = Bounded(report, "eph", 0, 1e7);
  fix_.verticalAccuracy = Bounded(report, "epv", 0, 1e7);
  double track = 0;
  if (Finite(report, "track", track) && track >= 0 && track <= 360) {
    // Wraps 360 to 0, keeping headings below 360. Without a usable track both headings keep their
    // last values; without a usable magnetic course, the true one stands in.
    heading_ = static_cast<float>(std::fmod(track, 360.0));
    double magnetic = 0;
    magneticHeading_ = Finite(report, "magtrack", magnetic) && magnetic >= 0 && magnetic <= 360
                           ? static_cast<float>(std::fmod(magnetic, 360.0))
                           : heading_;
  }
}

void GpsdLocationService::Fail(const std::string& what, double now) {
  Close();
  status_ = LocationStatus::Failed;
  // The current pause is used before it is doubled: with the default timing, successive failures
  // wait 1, 2, 4, 8, 16 and then 30 s, as 32 is capped.
  retryAt_ = now + retryDelay_;
  log_.Error(Where() + " " + what + "; trying again in " + Number(retryDelay_) + " s");
  retryDelay_ = std::min(retryDelay_ * 2, timing_.maxRetry);
}

}  // namespace pursuit
