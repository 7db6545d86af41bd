// The one debug log: three levels, written to standard error and kept in a ring buffer that the
// on-screen console and the headless runner read.
#pragma once

#include <cstddef>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/event.h"

namespace pursuit {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
  LogLevel level;
  std::string text;
};

class DebugLog {
 public:
  // Longer entries are cut (at a character boundary) and say how much was left out, so that
  // the ring's memory stays bounded whatever an answer holds.
  static constexpr std::size_t kMaxEntryBytes = 2000;

  explicit DebugLog(std::size_t capacity = 1000, bool toStandardError = true);

  void Info(std::string text) { Write(LogLevel::Info, std::move(text)); }
  void Warning(std::string text) { Write(LogLevel::Warning, std::move(text)); }
  void Error(std::string text) { Write(LogLevel::Error, std::move(text)); }
  void Write(LogLevel level, std::string text);

  // The newest entries, oldest first; older ones are dropped beyond the capacity.
  const std::deque<LogEntry>& Entries() const { return entries_; }
  bool Contains(const std::string& text) const;

  // Raised for every entry as it is written (the on-screen console listens).
  Event<const LogEntry&> written;

 private:
  std::size_t capacity_;
  bool toStandardError_;
  std::deque<LogEntry> entries_;
};

const char* LogLevelName(LogLevel level);

// The text of one entry from its parts, in one allocation: for lines written often.
std::string LogText(std::initializer_list<std::string_view> parts);

}  // namespace pursuit
