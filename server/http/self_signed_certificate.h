// A certificate for a server on this machine: localhost and 127.0.0.1, self-signed, so that a
// client told to trust exactly this file (caFile) can check the server it talks to.
#pragma once

#include <filesystem>

namespace pursuit {

// Writes a new P-256 key (readable by the owner alone) and a certificate valid for ten years
// to the two files, each written durably (durable_file.h). Throws std::runtime_error.
void WriteSelfSignedCertificate(const std::filesystem::path& certFile,
                                const std::filesystem::path& keyFile);

}  // namespace pursuit
