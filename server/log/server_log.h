// The server's log for its operator: whole lines (one write each, so that threads never run into
// each other), as text or as one JSON object a line for log collectors. The same error within a
// second is written once, and the repeats are summarised as "N more like this". Callers pass only
// what an operator needs: never a player's id, name or position.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace pursuit {

class ServerLog {
 public:
  enum class Format { text, json };
  using Fields = nlohmann::ordered_json;  // an object; its values go into the JSON lines
  using Sink = std::function<void(std::string_view line)>;  // one whole line, new line included
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using WallClock = std::function<std::chrono::system_clock::time_point()>;

  // Standard error and the real clocks.
  ServerLog();
  ServerLog(Sink sink, Clock clock, WallClock wallClock);

  void SetFormat(Format format);
  // Where the lines go from now on; tests read the process's log through it.
  void SetSink(Sink sink);

  // `event` names the kind of line for collectors ("game created"); `text` is the line an
  // operator reads. Control characters in either are escaped, so a line stays one line.
  void Info(std::string_view event, std::string_view text, const Fields& fields = {});
  // Written at once unless the same event and text came within the last second; then only
  // counted, and the count written as "N more like this" once the second is over.
  void Error(std::string_view event, std::string_view text, const Fields& fields = {});
  // Writes the counts of repeats whose second is over (all of them at a stop); the server calls
  // it every second.
  void FlushRepeats(bool all = false);

 private:
  struct Repeats {
    std::chrono::steady_clock::time_point since;
    long count = 0;
    std::string event;
    std::string text;
    Fields fields;
  };
  void Write(std::string_view level, std::string_view event, std::string_view text,
             const Fields& fields);
  void WriteRepeats(const Repeats& r);

  Sink sink_;
  Clock clock_;
  WallClock wallClock_;
  std::mutex mutex_;
  Format format_ = Format::text;
  std::map<std::string, Repeats, std::less<>> repeats_;  // by event and text
};

// The process's log: every part of the server writes through it.
ServerLog& Log();

// "text" or "json"; throws std::invalid_argument for anything else.
ServerLog::Format ParseLogFormat(const std::string& name);

}  // namespace pursuit
