#include "platform/debug_log.h"

#include <cstdio>

namespace pursuit {

DebugLog::DebugLog(std::size_t capacity, bool toStandardError)
    : capacity_(capacity), toStandardError_(toStandardError) {}

const char* LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "info";
}

void DebugLog::Write(LogLevel level, std::string text) {
  if (toStandardError_)
    std::fprintf(stderr, "[%s] %s\n", LogLevelName(level), text.c_str());
  entries_.push_back({level, std::move(text)});
  if (entries_.size() > capacity_)
    entries_.pop_front();
  written.Invoke(entries_.back());
}

bool DebugLog::Contains(const std::string& text) const {
  for (const auto& e : entries_) {
    if (e.text.find(text) != std::string::npos)
      return true;
  }
  return false;
}

}  // namespace pursuit
