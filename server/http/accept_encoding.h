// How much a request's Accept-Encoding header takes each content coding, so that the static
// files and the large answers pick the best one the client decodes.
#pragma once

#include <string_view>

namespace pursuit {

// The quality (0 to 1) the header gives the coding ("gzip", "br", "identity"), by its own
// entry or else by "*". Without a header, or without either entry, only identity is taken.
double AcceptedQuality(std::string_view acceptEncoding, std::string_view coding);

}  // namespace pursuit
