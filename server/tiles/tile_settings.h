// The operator's choice of tile source, from the "tiles" object of config/server.json: an
// MBTiles file, else an upstream tile service, else none.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace pursuit {

struct UpstreamSettings {
  // http:// or https://, with {z}, {x} and {y}, and {key} where the API key goes; empty: none.
  std::string urlTemplate;
  std::string apiKey;   // a secret: never sent to a client, never logged
  std::string contact;  // the operator's address for the User-Agent, as usage policies ask
  std::string attribution;
  int minZoom = 0;
  int maxZoom = 19;
  std::uint64_t cacheBytes = 512ULL << 20;  // the disk cache in the data folder
};

struct TileSettings {
  std::filesystem::path mbtiles;  // empty: none
  UpstreamSettings upstream;
};

}  // namespace pursuit
