// How the SQLite store keeps a player's path. Every report adds a point, and a row of its own
// for each point, in a table indexed by game, changed a page of every game in play with every
// report: most of what the log and the file had to write. So the newest points are packed into
// the player's own row, which the report rewrites anyway, and each time a chunk of them is full
// it goes into one table in the order the chunks fill, each chunk naming the one before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/store_records.h"

namespace pursuit {

// x, y, latitude and longitude as IEEE doubles, then the time in microseconds, each eight bytes
// little-endian, whatever the machine, like the rest of the file.
constexpr std::size_t kPackedPointBytes = 40;
// A chunk's points: the row of a player, read with every poll, stays small.
constexpr std::size_t kPointsPerChunk = 8;

void AppendPackedPoint(std::string& packed, const TracePoint& point);
// Throws StoreError when `packed` is not whole points.
std::vector<TracePoint> UnpackPoints(std::string_view packed);

// A stored chunk: its points and the chunk before it, if any.
struct PathChunk {
  std::string points;
  std::optional<std::int64_t> previous;
};
// `previous`, the chunk named before `chunk`, checked to lie further back: chunk ids only grow,
// so a walk back that does not go down would never end. Throws StoreError.
std::optional<std::int64_t> ChunkBefore(std::int64_t chunk, std::optional<std::int64_t> previous);
// The whole path in time order (in the order added for equal times), from the packed points of
// the player's row and its newest chunk; `readChunk` reads one chunk by its id.
std::vector<TracePoint> AssemblePath(std::string_view tail, std::optional<std::int64_t> newestChunk,
                                     const std::function<PathChunk(std::int64_t)>& readChunk);

}  // namespace pursuit
