#include "log/server_log.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace pursuit {
namespace {

constexpr auto kRepeatWindow = std::chrono::seconds(1);

// A line's text with its control characters written as escapes: a new line in an error's text
// would otherwise start a line the reader takes for another.
std::string OneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", u);
      out += escape;
    } else {
      out += c;
    }
  }
  return out;
}

std::string IsoTime(std::chrono::system_clock::time_point at) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return buffer;
}

void ToStandardError(std::string_view line) {
  // One write for the whole line: lines from other threads and processes never cut into it.
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (n <= 0)
      return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

ServerLog::ServerLog()
    : ServerLog(
          ToStandardError, [] { return std::chrono::steady_clock::now(); },
          [] { return std::chrono::system_clock::now(); }) {}

ServerLog::ServerLog(Sink sink, Clock clock, WallClock wallClock)
    : sink_(std::move(sink)), clock_(std::move(clock)), wallClock_(std::move(wallClock)) {}

void ServerLog::SetFormat(Format format) {
  std::lock_guard lock(mutex_);
  format_ = format;
}

void ServerLog::SetSink(Sink sink) {
  std::lock_guard lock(mutex_);
  sink_ = std::move(sink);
}

void ServerLog::Info(std::string_view event, std::string_view text, const Fields& fields) {
  std::lock_guard lock(mutex_);
  Write("info", event, text, fields);
}

void ServerLog::Error(std::string_view event, std::string_view text, const Fields& fields) {
  std::string key;
  key.append(event).append(1, '\0').append(text);
  const auto now = clock_();
  std::lock_guard lock(mutex_);
  const auto it = repeats_.find(key);
  if (it != repeats_.end()) {
    if (now - it->second.since < kRepeatWindow) {
      ++it->second.count;
      return;
    }
    if (it->second.count > 0)
      WriteRepeats(it->second);
    repeats_.erase(it);
  }
  Write("error", event, text, fields);
  repeats_.emplace(std::move(key), Repeats{now, 0, std::string(event), std::string(text), fields});
}

void ServerLog::FlushRepeats(bool all) {
  const auto now = clock_();
  std::lock_guard lock(mutex_);
  for (auto it = repeats_.begin(); it != repeats_.end();) {
    if (!all && now - it->second.since < kRepeatWindow) {
      ++it;
      continue;
    }
    if (it->second.count > 0)
      WriteRepeats(it->second);
    it = repeats_.erase(it);
  }
}

void ServerLog::WriteRepeats(const Repeats& r) {
  const std::string more = std::to_string(r.count) + " more like this";
  Fields fields = r.fields.is_object() ? r.fields : Fields::object();
  fields["repeats"] = r.count;
  Write("error", r.event, r.text + ": " + more, fields);
}

void ServerLog::Write(std::string_view level, std::string_view event, std::string_view text,
                      const Fields& fields) {
  const std::string time = IsoTime(wallClock_());
  std::string line;
  if (format_ == Format::json) {
    Fields doc = {{"time", time}, {"level", level}, {"event", event}};
    if (fields.is_object())
      for (const auto& [name, value] : fields.items())
        doc[name] = value;
    doc["text"] = text;
    // Bytes that are not UTF-8 (a path an attacker sent) are replaced, never thrown at.
    line = doc.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  } else {
    line = time + " pursuit-server: " + OneLine(text);
  }
  line += '\n';
  sink_(line);
}

ServerLog& Log() {
  static ServerLog log;
  return log;
}

ServerLog::Format ParseLogFormat(const std::string& name) {
  if (name == "text")
    return ServerLog::Format::text;
  if (name == "json")
    return ServerLog::Format::json;
  throw std::invalid_argument("expected \"text\" or \"json\"");
}

}  // namespace pursuit
