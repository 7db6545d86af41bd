// libFuzzer target: arbitrary bytes as what a trusted proxy opens its connection with. The parser
// may not crash, says a size it can keep to, and reads nothing past the header.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "http/proxy_header.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using pursuit::ProxyHeader;
  const std::span<const unsigned char> bytes(data, size);
  const ProxyHeader header = pursuit::ParseProxyHeader(bytes);
  switch (header.status) {
    case ProxyHeader::Status::incomplete:
      if (header.size <= size || header.size > 16 + pursuit::kMaxProxyHeaderBody)
        std::abort();
      break;
    case ProxyHeader::Status::complete: {
      if (header.size < 16 || header.size > size)
        std::abort();
      const ProxyHeader alone = pursuit::ParseProxyHeader(bytes.first(header.size));
      if (alone.status != header.status || alone.size != header.size ||
          alone.source != header.source)
        std::abort();
      break;
    }
    case ProxyHeader::Status::malformed:
      break;
  }
  return 0;
}
