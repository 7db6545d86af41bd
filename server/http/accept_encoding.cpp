/*
 * Walks the header once, entry by entry, and notes the quality of the coding's own entry apart
 * from that of "*". The choice between them comes after the loop, so the order of entries does not
 * matter.
 */
#include "http/accept_encoding.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

namespace pursuit {
namespace {

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}

// Compares without regard to case; the casts are needed because tolower is undefined for negative
// char values.
bool SameToken(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The q parameter of one entry's parameters ("q=0.5"); 1 without one, 0 for a malformed one.
double Quality(std::string_view params) {
  // For "level=1;q=0.5" the first round skips `level` and the second returns 0.5.
  while (!params.empty()) {
    const auto semi = params.find(';');
    const auto param = Trimmed(params.substr(0, semi));
    params = semi == std::string_view::npos ? std::string_view() : params.substr(semi + 1);
    if (param.size() < 2 || (param[0] != 'q' && param[0] != 'Q') || param[1] != '=')
      continue;
    const auto value = Trimmed(param.substr(2));
    double q = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), q);
    // The number must fill the whole value, so "0.5x" and an empty value both give 0.
    if (ec != std::errc() || end != value.data() + value.size() || q < 0 || q > 1)
      return 0;
    return q;
  }
  return 1;
}

}  // namespace

double AcceptedQuality(std::string_view acceptEncoding, std::string_view coding) {
  std::optional<double> own, any;
  while (!acceptEncoding.empty()) {
    const auto comma = acceptEncoding.find(',');
    const auto entry = acceptEncoding.substr(0, comma);
    acceptEncoding =
        comma == std::string_view::npos ? std::string_view() : acceptEncoding.substr(comma + 1);
    const auto semi = entry.find(';');
    const auto name = Trimmed(entry.substr(0, semi));
    const double q = semi == std::string_view::npos ? 1 : Quality(entry.substr(semi + 1));
    if (SameToken(name, coding))
      own = q;
    else if (name == "*")
      any = q;
  }
  // An own entry of 0 is still set, so "gzip;q=0, *" refuses gzip although "*" gives 1. Of
  // repeated entries the last counts.
  if (own)
    return *own;
  if (any)
    return *any;
  return SameToken(coding, "identity") ? 1 : 0;
}

}  // namespace pursuit
