/*
 * Reads a GPX stream into a list of points in one forward pass over the text held in memory. Run
 * jumps from one '<' to the next and takes the lat and lon of trkpt and rtept tags, without
 * checking how elements nest. The first problem ends the read, and ReadGpxTrack then returns
 * nullopt with the reason in error instead of a partial track.
 */
#include "platform/track/gpx_track.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <locale>
#include <sstream>

namespace pursuit {
namespace {

// Enough XML for GPX: tags with attributes, comments, declarations and character data, which
// is skipped. Element names may carry a namespace prefix.
class GpxScanner {
 public:
  explicit GpxScanner(std::string text) : text_(std::move(text)) {}

  // Good for one run per scanner, as at_ and failed_ are not reset.
  bool Run(GpxTrack& track, std::string& error) {
    std::vector<GeoPoint> routePoints;
    bool sawGpx = false;
    while (true) {
      const auto open = text_.find('<', at_);
      if (open == std::string::npos)
        break;
      at_ = open;
      // The order matters: "<!" also matches the start of a comment or CDATA block and would end
      // it at the first '>' inside.
      if (Skip("<!--", "-->") || Skip("<![CDATA[", "]]>") || Skip("<?", "?>") || Skip("<!", ">")) {
        if (failed_)
          return Fail("an unclosed comment or declaration", error);
        continue;
      }
      const auto close = FindTagEnd(open);
      if (close == std::string::npos)
        return Fail("an unclosed tag", error);
      const std::string tag = text_.substr(open + 1, close - open - 1);
      at_ = close + 1;
      if (tag.empty() || tag[0] == '/')
        continue;
      const std::string name = LocalName(tag);
      if (name == "gpx")
        sawGpx = true;
      if (name != "trkpt" && name != "rtept")
        continue;
      GeoPoint point;
      if (!Coordinate(tag, "lat", 90, point.latitude, error) ||
          !Coordinate(tag, "lon", 180, point.longitude, error)) {
        // at_ is already past the tag, so open is passed to report the line the tag starts on.
        return Fail(error, error, open);
      }
      (name == "trkpt" ? track.points : routePoints).push_back(point);
    }
    if (!sawGpx)
      return Fail("not a GPX file (no <gpx> element)", error);
    // Route points are used only when the file has no track points; the two are never mixed.
    if (track.points.empty())
      track.points = std::move(routePoints);
    if (track.points.empty())
      return Fail("the GPX file has no track or route points", error);
    return true;
  }

 private:
  bool Skip(const char* start, const char* end) {
    if (text_.compare(at_, std::char_traits<char>::length(start), start) != 0)
      return false;
    const auto stop = text_.find(end, at_);
    if (stop == std::string::npos) {
      // An unclosed block still returns true, which stops the chain of Skip calls in Run; failed_
      // then tells it apart from a block that was skipped.
      failed_ = true;
      at_ = text_.size();
      return true;
    }
    at_ = stop + std::char_traits<char>::length(end);
    return true;
  }

  // The '>' that ends the tag at `open`, outside quoted attribute values.
  std::size_t FindTagEnd(std::size_t open) const {
    char quote = 0;
    for (std::size_t i = open + 1; i < text_.size(); ++i) {
      const char c = text_[i];
      if (quote) {
        if (c == quote)
          quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        return i;
      }
    }
    return std::string::npos;
  }

  static std::string LocalName(const std::string& tag) {
    // The tag gpx:trkpt lat="1" gives trkpt. Stopping at '/' lets a self-closed tag without
    // attributes keep its plain name.
    const auto end = tag.find_first_of(" \t\r\n/");
    std::string name = tag.substr(0, end);
    const auto colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
  }

  // Steps over whole name and value pairs, so a key is not found inside another attribute's name
  // or value. A malformed pair ends the search, and the attribute counts as absent.
  static std::optional<std::string> Attribute(const std::string& tag, const std::string& key) {
    std::size_t i = tag.find_first_of(" \t\r\n");
    while (i != std::string::npos && i < tag.size()) {
      i = tag.find_first_not_of(" \t\r\n", i);
      if (i == std::string::npos)
        break;
      const auto eq = tag.find('=', i);
      if (eq == std::string::npos)
        break;
      std::string name = tag.substr(i, eq - i);
      // Drops spaces between the name and '='. For an empty name the search gives npos, and adding
      // 1 wraps to 0.
      name.erase(name.find_last_not_of(" \t\r\n") + 1);
      auto q = tag.find_first_not_of(" \t\r\n", eq + 1);
      if (q == std::string::npos || (tag[q] != '"' && tag[q] != '\''))
        break;
      const auto end = tag.find(tag[q], q + 1);
      if (end == std::string::npos)
        break;
      if (name == key)
        return tag.substr(q + 1, end - q - 1);
      i = end + 1;
    }
    return std::nullopt;
  }

  static bool Coordinate(const std::string& tag, const char* key, double limit, double& out,
                         std::string& error) {
    const auto text = Attribute(tag, key);
    if (!text) {
      error = std::string("a point without a ") + key + " attribute";
      return false;
    }
    std::istringstream in(*text);
    // Keeps the dot as decimal separator even if the program's global locale uses a comma.
    in.imbue(std::locale::classic());
    in >> out;
    // Only spaces may follow the number: "51.5 " passes and "51.5x" does not. NaN needs the
    // isfinite test, since it compares false against the limit.
    if (in.fail() || !(in >> std::ws).eof() || !std::isfinite(out) || std::fabs(out) > limit) {
      error = std::string("a point's ") + key + " \"" + *text + "\" is not a number within ±" +
              (limit == 90 ? "90" : "180");
      return false;
    }
    return true;
  }

  bool Fail(const std::string& why, std::string& error, std::size_t where = std::string::npos) {
    const std::size_t at = where == std::string::npos ? std::min(at_, text_.size()) : where;
    const auto line = 1 + std::count(text_.begin(), text_.begin() + static_cast<long>(at), '\n');
    error = why + (where == std::string::npos ? "" : " (line " + std::to_string(line) + ")");
    return false;
  }

  std::string text_;
  std::size_t at_ = 0;
  bool failed_ = false;
};

}  // namespace

std::optional<GpxTrack> ReadGpxTrack(std::istream& in, std::string& error) {
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  GpxTrack track;
  if (!GpxScanner(std::move(text)).Run(track, error))
    return std::nullopt;
  return track;
}

}  // namespace pursuit
