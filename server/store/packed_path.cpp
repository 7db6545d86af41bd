#include "store/packed_path.h"

#include <algorithm>
#include <bit>
#include <chrono>

#include "store/store.h"

namespace pursuit {
namespace {

void AppendWord(std::string& out, std::uint64_t word) {
  for (int i = 0; i < 8; ++i)
    out.push_back(static_cast<char>((word >> (8 * i)) & 0xff));
}

std::uint64_t ReadWord(const char* in) {
  std::uint64_t word = 0;
  for (int i = 0; i < 8; ++i)
    word |= std::uint64_t{static_cast<unsigned char>(in[i])} << (8 * i);
  return word;
}

}  // namespace

void AppendPackedPoint(std::string& packed, const TracePoint& p) {
  for (double value : {p.x, p.y, p.latitude, p.longitude})
    AppendWord(packed, std::bit_cast<std::uint64_t>(value));
  AppendWord(packed, static_cast<std::uint64_t>(p.time.time_since_epoch().count()));
}

std::vector<TracePoint> UnpackPoints(std::string_view packed) {
  if (packed.size() % kPackedPointBytes != 0)
    throw StoreError("a stored path holds " + std::to_string(packed.size()) +
                     " bytes, not whole points");
  std::vector<TracePoint> points;
  points.reserve(packed.size() / kPackedPointBytes);
  for (std::size_t at = 0; at < packed.size(); at += kPackedPointBytes) {
    const char* in = packed.data() + at;
    const auto real = [&](int i) { return std::bit_cast<double>(ReadWord(in + 8 * i)); };
    const auto micros = static_cast<std::int64_t>(ReadWord(in + 32));
    points.push_back(
        {real(0), real(1), real(2), real(3), UtcInstant(std::chrono::microseconds(micros))});
  }
  return points;
}

std::optional<std::int64_t> ChunkBefore(std::int64_t chunk, std::optional<std::int64_t> previous) {
  if (previous && *previous >= chunk)
    throw StoreError("a stored path's chunks do not run back in time");
  return previous;
}

std::vector<TracePoint> AssemblePath(std::string_view tail, std::optional<std::int64_t> newestChunk,
                                     const std::function<PathChunk(std::int64_t)>& readChunk) {
  std::vector<std::string> chunks;
  for (std::optional<std::int64_t> id = newestChunk; id;) {
    PathChunk chunk = readChunk(*id);
    chunks.push_back(std::move(chunk.points));
    id = ChunkBefore(*id, chunk.previous);
  }
  std::vector<TracePoint> path;
  for (auto it = chunks.rbegin(); it != chunks.rend(); ++it) {
    const auto points = UnpackPoints(*it);
    path.insert(path.end(), points.begin(), points.end());
  }
  const auto newest = UnpackPoints(tail);
  path.insert(path.end(), newest.begin(), newest.end());
  // A clock set back between two reports must not reorder what the end of the game draws.
  std::stable_sort(path.begin(), path.end(),
                   [](const TracePoint& a, const TracePoint& b) { return a.time < b.time; });
  return path;
}

}  // namespace pursuit
