#include "platform/debug_log.h"

#include <cstdio>
#include <string>

#include "protocol/utf8_text.h"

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

namespace {

void CutToBound(std::string& text) {
  if (text.size() <= DebugLog::kMaxEntryBytes)
    return;
  const std::size_t end = Utf8Prefix(text, DebugLog::kMaxEntryBytes).size();
  // A new string: resizing would keep the long one's memory.
  std::string kept(text, 0, end);
  kept += "… (" + std::to_string(text.size() - end) + " more bytes)";
  text = std::move(kept);
}

}  // namespace

void DebugLog::Write(LogLevel level, std::string text) {
  // The console and the runner's dump show entries as text: bytes that are no UTF-8 (a cut
  // character in an error, a library's message) become U+FFFD here.
  if (!IsValidUtf8(text))
    text = ToUtf8Text(text);
  CutToBound(text);
  if (toStandardError_)
    std::fprintf(stderr, "[%s] %s\n", LogLevelName(level), text.c_str());
  entries_.push_back({level, std::move(text)});
  if (entries_.size() > capacity_)
    entries_.pop_front();
  written.Invoke(entries_.back());
}

std::string LogText(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (std::string_view part : parts)
    size += part.size();
  std::string text;
  text.reserve(size);
  for (std::string_view part : parts)
    text += part;
  return text;
}

// A case-sensitive search of the entries still held: a dropped one is not found, and an empty text
// matches any entry.
bool DebugLog::Contains(const std::string& text) const {
  for (const auto& e : entries_) {
    if (e.text.find(text) != std::string::npos)
      return true;
  }
  return false;
}

}  // namespace pursuit
