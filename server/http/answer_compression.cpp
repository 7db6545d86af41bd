/*
 * Checks the conditions that cost little first, then gzips the whole body in memory and keeps the
 * result only when it is smaller.
 */
#include "http/answer_compression.h"

#include <zlib.h>

#include <stdexcept>

#include "http/accept_encoding.h"

namespace pursuit {
namespace {

// Level 1 takes most of what level 9 would from these answers' repeated keys and figures, at
// a fraction of the time (bench/answer_compression_bench).
constexpr int kLevel = 1;
constexpr int kGzipWindowBits = 15 + 16;  // 32 KiB window, gzip framing

std::string Gzipped(std::string_view body) {
  z_stream z{};
  if (deflateInit2(&z, kLevel, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2 failed");
  // deflateBound is the most the output can take, so one deflate call with Z_FINISH has room to
  // end the stream.
  std::string out(deflateBound(&z, static_cast<uLong>(body.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
  z.avail_in = static_cast<uInt>(body.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  // The state is freed before the result is judged, so the throw below does not leak it.
  deflateEnd(&z);
  if (result != Z_STREAM_END)
    throw std::runtime_error("deflate did not finish");
  return out;
}

}  // namespace

HttpAnswer CompressedFor(std::string_view acceptEncoding, HttpAnswer answer) {
  if (answer.status != 200 || answer.Body().size() < kCompressFromBytes ||
      AcceptedQuality(acceptEncoding, "gzip") <= 0)
    return answer;
  // A body that already has a coding is left alone, since a second one would make its header
  // untrue.
  for (const auto& [name, value] : answer.headers)
    if (name == "Content-Encoding")
      return answer;
  std::string gzipped = Gzipped(answer.Body());
  if (gzipped.size() >= answer.Body().size())
    return answer;
  answer.body = std::move(gzipped);
  // Only this answer's hold on the shared bytes is dropped; other answers keep theirs.
  answer.sharedBody.reset();
  answer.headers.emplace_back("Content-Encoding", "gzip");
  answer.headers.emplace_back("Vary", "Accept-Encoding");
  return answer;
}

}  // namespace pursuit
